// Discovery of 250 simulated terminals in one network namespace: one broadcast search through
// the exported function must report every terminal (no answer lost to a full socket buffer);
// the time measured runs from the search call to the last terminal's answer.
//
// The program re-runs itself in a user and network namespace of its own (unshare), where the
// terminals answer from a peer namespace; nothing leaves the machine.

#include "exporttarsiccoreasync.h"

#include "netns.h"
#include "tempdir.h"
#include "terminalfleet.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

constexpr int kTerminals = 250;
// The outer run sets this variable to 1 for the copy it starts, and that is how the inner run
// knows to go on to the benchmark instead of unsharing again.
constexpr const char* kMarker = "TARSIC_DISCOVERY_BENCH_IN_NETNS";

// Shared between the SDK's answer callback and the benchmark loop; every field is read and written
// under the mutex. The set folds repeated answers from one terminal into one, so its size counts
// distinct terminals while calls counts every callback.
struct Answers {
    std::mutex mutex;
    std::condition_variable cv;
    std::set<std::string> serials;
    std::size_t calls = 0;
    std::size_t failures = 0;
    std::chrono::steady_clock::time_point first;
    std::chrono::steady_clock::time_point last;
};
Answers g_answers;

double receiveBufferDrops();

void onAnswer(unsigned short code, const char* data)
{
    std::lock_guard<std::mutex> lock(g_answers.mutex);
    ++g_answers.calls;
    if (code != 0) {
        ++g_answers.failures;
        return;
    }
    // Text that does not parse, or has no string "sn", is counted as a failure here, so no
    // exception leaves the callback.
    try {
        g_answers.serials.insert(nlohmann::json::parse(data).at("sn").get<std::string>());
    } catch (...) {
        ++g_answers.failures;
    }
    g_answers.last = std::chrono::steady_clock::now();
    if (g_answers.serials.size() == 1)
        g_answers.first = g_answers.last;
    g_answers.cv.notify_all();
}

// The index makes each serial distinct, which lets the answer set reach the full count: i = 7
// gives "BENCH-7" and "screen 7".
std::string payload(int i, const std::string& ip)
{
    return R"({"sn":"BENCH-)" + std::to_string(i) + R"(","productName":"Player","ip":")" + ip
        + R"(","width":1920,"height":1080,"tcpPort":16603,"ftpPort":16621,)"
        + R"("syssetTcpPort":16605,"syssetFtpPort":16622,"platform":"android",)"
        + R"("aliasName":"screen )" + std::to_string(i) + R"(","loginedUsernames":["admin"]})";
}

// Member order matters: the fleet is built from the peer namespace, so the peer must be declared
// first, and it is destroyed after the fleet. An early return leaves ok false.
struct Network {
    Network()
        : fleet(peer, "db", "10.210.1", kTerminals, payload, false)
    {
        if (!fleet.ok()) {
            std::fprintf(stderr, "terminal fleet: %s\n", fleet.error().c_str());
            return;
        }
        ::setenv("TARSIC_ADAPTERS", fleet.adapter().c_str(), 1);
        const std::string root = dir.path() + "/sdk";
        ok = zlInit(root.c_str(), "") == 0;
    }
    testsupport::PeerNamespace peer;
    testsupport::TerminalFleet fleet;
    testsupport::TempDir dir;
    bool ok = false;
};

void BM_DiscoverAllTerminals(benchmark::State& state)
{
    // Built on the first call and kept until exit, so a repeated run reuses the same fleet and
    // initialised SDK.
    static Network network;
    if (!network.ok) {
        state.SkipWithError("the namespace network or the SDK could not be set up");
        return;
    }
    std::size_t fewest = kTerminals;
    std::size_t failures = 0;
    double firstMs = 0;
    for (auto _ : state) {
        {
            // The first and last stamps are not reset; they are read only when the set is
            // non-empty, and by then this search has overwritten them.
            std::lock_guard<std::mutex> lock(g_answers.mutex);
            g_answers.serials.clear();
            g_answers.calls = 0;
            g_answers.failures = 0;
        }
        const auto start = std::chrono::steady_clock::now();
        // Called without the mutex held, because onAnswer locks it and may run before this call
        // returns.
        zlSearchTerminalAsync(&onAnswer);
        std::unique_lock<std::mutex> lock(g_answers.mutex);
        // The predicate is tested before sleeping, so answers that came in already count. A lost
        // answer costs the full ten seconds of waiting, and the set's size then shows the
        // shortfall.
        g_answers.cv.wait_for(lock, std::chrono::seconds(10),
            [] { return g_answers.serials.size() >= static_cast<std::size_t>(kTerminals); });
        // Uses the last answer's stamp, not the wake-up time: 249 answers ending at 40 ms are
        // timed as 40 ms, not as the ten-second timeout. No answer gives zero.
        const auto end = g_answers.serials.empty() ? start : g_answers.last;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        fewest = std::min(fewest, g_answers.serials.size());
        if (!g_answers.serials.empty())
            firstMs += std::chrono::duration<double, std::milli>(g_answers.first - start).count();
        failures += g_answers.failures;
        // Released before the pause so that late callbacks can finish; the next round's clear then
        // discards what they added.
        lock.unlock();
        // Late answers of this search must not count for the next one.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    state.counters["terminals"] = kTerminals;
    // Mean time from the search call to the first answer, in milliseconds.
    state.counters["firstAnswerMs"] = firstMs / static_cast<double>(state.iterations());
    state.counters["fewestFound"] = static_cast<double>(fewest);
    state.counters["failedAnswers"] = static_cast<double>(failures);
    // A running total for the namespace, not a figure per search; -1 means the counter could not
    // be read.
    state.counters["rcvbufDrops"] = receiveBufferDrops();
    if (fewest < static_cast<std::size_t>(kTerminals)) {
        static std::string message;
        message = "a search lost answers: fewest found " + std::to_string(fewest) + " of "
            + std::to_string(kTerminals) + ", failed answers " + std::to_string(failures)
            + ", receive-buffer drops " + std::to_string(receiveBufferDrops());
        state.SkipWithError(message.c_str());
    }
}
BENCHMARK(BM_DiscoverAllTerminals)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The kernel's count of datagrams this namespace dropped for a full receive buffer.
double receiveBufferDrops()
{
    std::FILE* f = std::fopen("/proc/net/snmp", "r");
    if (!f)
        return -1;
    char header[1024] = {};
    char values[1024] = {};
    double drops = -1;
    // The file is read as pairs of lines, names then values. The colon in the match keeps
    // "UdpLite:" out.
    while (std::fgets(header, sizeof header, f) && std::fgets(values, sizeof values, f)) {
        if (std::strncmp(header, "Udp:", 4) != 0)
            continue;
        // The columns of the header line name the numbers of the next line.
        char* h = header + 4;
        char* v = values + 4;
        // Walks both lines in step, with %n giving the characters consumed. Names "InErrors
        // RcvbufErrors" over values "5 3" yield 3 on the second pass; the loop ends when either
        // line runs out.
        for (;;) {
            char name[64] = {};
            long long value = 0;
            int hn = 0;
            int vn = 0;
            if (std::sscanf(h, "%63s%n", name, &hn) != 1
                || std::sscanf(v, "%lld%n", &value, &vn) != 1)
                break;
            h += hn;
            v += vn;
            if (std::strcmp(name, "RcvbufErrors") == 0)
                drops = static_cast<double>(value);
        }
    }
    std::fclose(f);
    return drops;
}

// Makes one single-quoted shell word; an inner quote closes the word, adds an escaped quote and
// reopens it, so it's becomes 'it'\''s'.
std::string quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

int main(int argc, char** argv)
{
    const char* marker = std::getenv(kMarker);
    if (!marker || std::string(marker) != "1") {
        char self[4096] = {};
        // readlink writes no terminator; the zeroed buffer and the byte held back supply it.
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0)
            return 1;
        // The path is quoted twice because two shells parse it: the one system() starts and the
        // inner sh. A new network namespace has its loopback down, hence the ip command, which the
        // mapped root user may run. The trailing word becomes $0, leaving "$@" with just the
        // caller's arguments.
        std::string command = std::string(kMarker) + "=1 unshare --net --map-root-user sh -c "
            + quote("ip link set lo up && exec " + quote(self) + " \"$@\"") + " discovery_bench";
        for (int i = 1; i < argc; ++i)
            command += " " + quote(argv[i]);
        const int status = std::system(command.c_str());
        return status == 0 ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
