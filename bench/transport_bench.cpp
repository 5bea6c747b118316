// Terminal transport against the terminal simulator on loopback, each figure beside a bare Asio
// client measured in the same run:
// - RoundTrip: median latency of one request through TcpHelper::request vs a bare asynchronous
//   Asio client (target: within 1.15x, CPU per reply within 1.5x). The SDK's callbacks run off
//   its network thread, so its round trip has the event-loop client's three wake-ups; the
//   blocking bare client, which owns its socket, is printed beside them as the physical
//   reference, with no target of its own;
// - Channels500: 500 channels with 100 requests in flight each (target: every reply arrives,
//   no thread left behind, throughput at least half the bare pipelined client's; thread count
//   and RSS per channel reported);
// - HeartbeatDelay: round trips on one channel while heartbeat passes over 500 channels run
//   every 200 ms (target: a request delayed by at most 1 ms; busy_call_max_us is the longest a
//   request call took to return while passes ran, i.e. the lock's delay; the round trips' tails,
//   busy and quiet, are reported beside it, since on a busy machine the network's own noise
//   alone can exceed that);
// - cpu_us_per_reply beside each round trip and pipelined figure: the CPU time the client side
//   of the process spent per reply over the measured loop (the in-process simulator's threads
//   left out; process_cpu_us_per_reply has them in). Target: the SDK's at most 1.5x the bare
//   asynchronous client's;
// - Idle500: CPU of a process holding 500 logged-in channels with nothing but the default
//   heartbeats for 30 s, in percent of one core (target: under 1%).
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"

#include "callbackrecorder.h"
#include "simframe.h"
#include "terminalsimulator.h"
#include "waiter.h"

#include <asio.hpp>
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <numeric>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kChannels = 500;
constexpr int kInFlight = 100;
constexpr int kRepliesPerChannel = 2000; // per channel and round, 100 of them sent by the caller

std::map<std::string, double> g_figures;

double medianUs(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

long rssKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

std::size_t threadCount()
{
    return testsupport::processThreadNames().size();
}

// ---- CPU time ------------------------------------------------------------------------------

double processCpuSeconds()
{
    timespec ts {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::set<pid_t> threadIds()
{
    std::set<pid_t> ids;
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir)
        return ids;
    while (dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            ids.insert(pid_t(std::atoi(entry->d_name)));
    ::closedir(dir);
    return ids;
}

std::string threadName(pid_t tid)
{
    std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// CPU time of one thread of this process: the scheduler's run time in nanoseconds, or user and
// system ticks where the kernel keeps no scheduler statistics.
double threadCpuSeconds(pid_t tid)
{
    const std::string dir = "/proc/self/task/" + std::to_string(tid);
    std::ifstream schedstat(dir + "/schedstat");
    unsigned long long ns = 0;
    if (schedstat >> ns)
        return double(ns) * 1e-9;
    std::ifstream statFile(dir + "/stat");
    std::string line;
    std::getline(statFile, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

double threadsCpuSeconds(const std::set<pid_t>& tids)
{
    double sum = 0;
    for (pid_t tid : tids)
        sum += threadCpuSeconds(tid);
    return sum;
}

// The threads that a peer started in this process (the simulator's): those that are there now
// and were not before.
std::set<pid_t> threadsSince(const std::set<pid_t>& before)
{
    std::set<pid_t> added;
    for (pid_t tid : threadIds())
        if (!before.count(tid))
            added.insert(tid);
    return added;
}

// CPU over a measured stretch, with the peers' threads (the simulator serving this process)
// taken out, so that the figure is the client's own.
class CpuMeter {
public:
    explicit CpuMeter(std::set<pid_t> peers)
        : m_peers(std::move(peers))
    {
    }
    void start()
    {
        m_process = -processCpuSeconds();
        m_peerCpu = -threadsCpuSeconds(m_peers);
    }
    void stop()
    {
        m_process += processCpuSeconds();
        m_peerCpu += threadsCpuSeconds(m_peers);
    }
    double processSeconds() const { return m_process; }
    double ownSeconds() const { return m_process - m_peerCpu; }

    // Both figures per reply, as counters (and the own one kept under key for later ratios).
    void report(benchmark::State& state, double replies, const std::string& key) const
    {
        if (replies <= 0)
            return;
        g_figures[key] = ownSeconds() * 1e6 / replies;
        state.counters["cpu_us_per_reply"] = g_figures[key];
        state.counters["process_cpu_us_per_reply"] = processSeconds() * 1e6 / replies;
    }

private:
    std::set<pid_t> m_peers;
    double m_process = 0;
    double m_peerCpu = 0;
};

std::string frameBytes(int sequence, const std::string& payload)
{
    testsupport::SimFrame f;
    f.sequence = sequence;
    f.what = 24;
    f.arg2 = 5;
    f.payload = payload;
    return testsupport::simEncode(f);
}

const std::string kPayload = R"({"sn":"BENCH","type":"MANUAL_BRIGHTNESS"})";

TcpHelperOptions options(const testsupport::TerminalSimulator& sim, std::chrono::milliseconds hb,
    const testsupport::TerminalSimulator* probe = nullptr)
{
    TcpHelperOptions o;
    o.heartbeatInterval = hb;
    o.idleTimeoutMs = 600000;
    const std::uint16_t port = sim.port();
    const std::uint16_t probePort = probe ? probe->port() : port;
    o.lookup = [port, probePort](const std::string& sn) {
        StoredTerminal t;
        t.ip = "127.0.0.1";
        t.tcpPort = sn == "PROBE" ? probePort : port;
        return t;
    };
    return o;
}

std::vector<std::string> names(const std::string& prefix, int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(prefix + std::to_string(i));
    return out;
}

bool connectAll(TcpHelper& helper, const std::vector<std::string>& sns)
{
    std::vector<testsupport::CallbackRecorder> recs(sns.size());
    for (std::size_t i = 0; i < sns.size(); ++i)
        helper.request(TarsicRequestData(119, sns[i], ""), recs[i].callback());
    for (auto& r : recs)
        if (!r.waitFor(1, 10s) || r.at(0).code != 65297)
            return false;
    return true;
}

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Warms up with 200 round trips, then times one per iteration: the median goes to the counter
// median_us and to <key>_median_us, the CPU per reply to <key>_cpu_us, for the ratios.
template <typename RoundTrip>
void measureRoundTrips(
    benchmark::State& state, CpuMeter& cpu, const std::string& key, RoundTrip&& once)
{
    for (int i = 0; i < 200; ++i)
        once();
    std::vector<double> samples;
    cpu.start();
    for (auto _ : state)
        samples.push_back(once());
    cpu.stop();
    g_figures[key + "_median_us"] = medianUs(samples);
    state.counters["median_us"] = g_figures[key + "_median_us"];
    cpu.report(state, double(samples.size()), key + "_cpu_us");
}

// One blocking round trip on a plain socket.
double bareRoundTrip(asio::ip::tcp::socket& socket, int sequence, std::string& in)
{
    const auto start = Clock::now();
    const std::string out = frameBytes(sequence, kPayload);
    asio::write(socket, asio::buffer(out));
    in.clear();
    std::size_t used = 0;
    char buffer[4096];
    while (!testsupport::simDecode(in, used)) {
        const std::size_t n = socket.read_some(asio::buffer(buffer));
        in.append(buffer, n);
    }
    return microsecondsSince(start);
}

// ---------------------------------------------------------------------------------------------

void BM_RoundTrip_Bare(benchmark::State& state)
{
    const auto before = threadIds();
    testsupport::TerminalSimulator sim({"127.0.0.1", 0, true, false});
    CpuMeter cpu(threadsSince(before));
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), sim.port()});
    socket.set_option(asio::ip::tcp::no_delay(true));
    std::string in;
    int sequence = 4;
    measureRoundTrips(state, cpu, "bare", [&] { return bareRoundTrip(socket, sequence++, in); });
}
BENCHMARK(BM_RoundTrip_Bare)->Iterations(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same on an asynchronous Asio client: writes posted to its network thread, the reply read
// there and handed to the waiting caller, as a plain Asio program does it.
void BM_RoundTrip_BareAsync(benchmark::State& state)
{
    const auto before = threadIds();
    testsupport::TerminalSimulator sim({"127.0.0.1", 0, true, false});
    CpuMeter cpu(threadsSince(before));
    asio::io_context io;
    auto work = asio::make_work_guard(io);
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), sim.port()});
    socket.set_option(asio::ip::tcp::no_delay(true));
    std::thread thread([&] { io.run(); });
    Waiter reply;
    std::string in;
    std::array<char, 4096> buffer {};
    std::function<void()> read = [&] {
        socket.async_read_some(
            asio::buffer(buffer), [&](const asio::error_code& ec, std::size_t n) {
                if (ec)
                    return;
                in.append(buffer.data(), n);
                std::size_t used = 0;
                while (testsupport::simDecode(in, used)) {
                    in.erase(0, used);
                    reply.signal();
                }
                read();
            });
    };
    asio::post(io, read);
    int sequence = 4;
    measureRoundTrips(state, cpu, "async", [&] {
        const auto start = Clock::now();
        reply.reset();
        auto bytes = std::make_shared<std::string>(frameBytes(sequence++, kPayload));
        asio::post(io, [&, bytes] {
            asio::async_write(socket, asio::buffer(*bytes), [bytes](auto, auto) {});
        });
        reply.wait();
        return microsecondsSince(start);
    });
    work.reset();
    asio::error_code ignored;
    asio::post(io, [&] { socket.close(ignored); });
    thread.join();
}
BENCHMARK(BM_RoundTrip_BareAsync)->Iterations(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_RoundTrip_TcpHelper(benchmark::State& state)
{
    const auto before = threadIds();
    testsupport::TerminalSimulator sim({"127.0.0.1", 0, true, false});
    CpuMeter cpu(threadsSince(before));
    TcpHelper helper(options(sim, 1h));
    if (!connectAll(helper, names("RTT", 1))) {
        state.SkipWithError("connect failed");
        return;
    }
    Waiter reply;
    auto callback = [&](unsigned short, const char*) { reply.signal(); };
    const TarsicRequestData record(24, 5, "RTT0", kPayload);
    measureRoundTrips(state, cpu, "helper", [&] {
        const auto start = Clock::now();
        reply.reset();
        helper.request(record, callback);
        reply.wait();
        return microsecondsSince(start);
    });
    if (g_figures.count("async_cpu_us") && g_figures["async_cpu_us"] > 0)
        state.counters["cpu_ratio_to_async"]
            = g_figures["helper_cpu_us"] / g_figures["async_cpu_us"];
    if (g_figures.count("bare_median_us") && g_figures["bare_median_us"] > 0)
        state.counters["ratio_to_blocking"]
            = g_figures["helper_median_us"] / g_figures["bare_median_us"];
    if (g_figures.count("async_median_us") && g_figures["async_median_us"] > 0)
        state.counters["ratio_to_async"]
            = g_figures["helper_median_us"] / g_figures["async_median_us"];
    // The figures of the target, in one line beside the table.
    if (g_figures["async_median_us"] > 0 && g_figures["async_cpu_us"] > 0
        && g_figures["bare_median_us"] > 0) {
        std::printf("Round trip: SDK %.1f us, asynchronous client %.1f us, ratio %.3f (target <= "
                    "1.15); CPU per reply: SDK %.2f us, asynchronous client %.2f us, ratio %.3f "
                    "(target <= 1.5); blocking client %.1f us (reference, SDK ratio %.3f)\n",
            g_figures["helper_median_us"], g_figures["async_median_us"],
            g_figures["helper_median_us"] / g_figures["async_median_us"],
            g_figures["helper_cpu_us"], g_figures["async_cpu_us"],
            g_figures["helper_cpu_us"] / g_figures["async_cpu_us"], g_figures["bare_median_us"],
            g_figures["helper_median_us"] / g_figures["bare_median_us"]);
    }
}
BENCHMARK(BM_RoundTrip_TcpHelper)->Iterations(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------

// 500 asynchronous sockets on one Asio thread, 100 requests in flight on each.
// Simulators for many channels serve them on several threads, as a fleet of devices would, so
// that the simulator is not what the figure measures.
constexpr int kSimThreads = 1;

void BM_Channels500_Bare(benchmark::State& state)
{
    const auto before = threadIds();
    testsupport::TerminalSimulator sim({"127.0.0.1", 0, true, false, kSimThreads});
    CpuMeter cpu(threadsSince(before));
    struct Channel {
        explicit Channel(asio::io_context& io)
            : socket(io)
        {
        }
        asio::ip::tcp::socket socket;
        std::array<char, 65536> buffer {};
        std::string in;
        int received = 0;
        int sent = 0;
        std::deque<std::string> out;
        bool writing = false;
    };
    asio::io_context io;
    std::vector<std::unique_ptr<Channel>> channels;
    for (int i = 0; i < kChannels; ++i) {
        channels.push_back(std::make_unique<Channel>(io));
        channels.back()->socket.connect({asio::ip::make_address("127.0.0.1"), sim.port()});
        channels.back()->socket.set_option(asio::ip::tcp::no_delay(true));
    }
    std::atomic<long> replies {0};
    int target = 0;
    std::function<void(Channel&)> write = [&](Channel& c) {
        if (c.writing || c.out.empty())
            return;
        c.writing = true;
        auto bytes = std::make_shared<std::string>();
        while (!c.out.empty()) {
            *bytes += c.out.front();
            c.out.pop_front();
        }
        asio::async_write(c.socket, asio::buffer(*bytes), [&, bytes, cp = &c](auto ec, auto) {
            cp->writing = false;
            if (!ec)
                write(*cp);
        });
    };
    std::function<void(Channel&)> read = [&](Channel& c) {
        c.socket.async_read_some(asio::buffer(c.buffer), [&, cp = &c](auto ec, std::size_t n) {
            if (ec)
                return;
            cp->in.append(cp->buffer.data(), n);
            std::size_t at = 0, used = 0;
            while (cp->in.size() - at >= 24) {
                if (!testsupport::simDecode(cp->in.substr(at, std::string::npos), used))
                    break;
                at += used;
                ++cp->received;
                ++replies;
                if (cp->sent < target) {
                    cp->out.push_back(frameBytes(4 + cp->sent, kPayload));
                    ++cp->sent;
                }
            }
            cp->in.erase(0, at);
            write(*cp);
            read(*cp);
        });
    };
    for (auto& c : channels)
        read(*c);
    long total = 0;
    double seconds = 0;
    cpu.start();
    for (auto _ : state) {
        const long before = replies;
        target += kRepliesPerChannel;
        for (auto& c : channels) {
            c->received = 0;
            for (int k = 0; k < kInFlight && c->sent < target; ++k) {
                c->out.push_back(frameBytes(4 + c->sent, kPayload));
                ++c->sent;
            }
            write(*c);
        }
        const auto start = Clock::now();
        while (replies - before < long(kChannels) * kRepliesPerChannel)
            io.run_one();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        total += replies - before;
    }
    cpu.stop();
    g_figures["bare_rps"] = total / seconds;
    state.counters["replies_per_s"] = g_figures["bare_rps"];
    cpu.report(state, double(total), "bare_pipelined_cpu_us");
}
BENCHMARK(BM_Channels500_Bare)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Channels500_TcpHelper(benchmark::State& state)
{
    const std::size_t threadsBefore = threadCount();
    long rssBefore = 0;
    long rssAfter = 0;
    std::size_t threadsDuring = 0;
    double seconds = 0;
    long total = 0;
    bool complete = true;
    double ownCpu = 0;
    double processCpu = 0;
    {
        const auto before = threadIds();
        testsupport::TerminalSimulator sim({"127.0.0.1", 0, true, false, kSimThreads});
        CpuMeter cpu(threadsSince(before));
        rssBefore = rssKiB();
        auto helper = std::make_unique<TcpHelper>(options(sim, 5000ms));
        if (!connectAll(*helper, names("CH", kChannels))) {
            state.SkipWithError("connect failed");
            return;
        }
        threadsDuring = threadCount();
        std::vector<TarsicRequestData> records;
        for (int i = 0; i < kChannels; ++i)
            records.emplace_back(24, 5, "CH" + std::to_string(i), kPayload);
        std::vector<std::atomic<int>> remaining(kChannels);
        std::atomic<long> replies {0};
        std::mutex mutex;
        std::condition_variable cv;
        long roundTarget = 0;
        // Each reply issues the channel's next request from its callback thread, so that every
        // channel keeps kInFlight requests waiting until its share of the round is sent.
        std::function<void(int)> send = [&](int channel) {
            helper->request(records[channel], [&, channel](unsigned short code, const char*) {
                if (code != 0)
                    complete = false;
                if (remaining[channel].fetch_sub(1) > 0)
                    send(channel);
                if (++replies >= roundTarget) {
                    std::lock_guard<std::mutex> lock(mutex);
                    cv.notify_all();
                }
            });
        };
        cpu.start();
        for (auto _ : state) {
            const long before = replies;
            roundTarget = before + long(kChannels) * kRepliesPerChannel;
            const auto start = Clock::now();
            for (int c = 0; c < kChannels; ++c) {
                remaining[c] = kRepliesPerChannel - kInFlight;
                for (int k = 0; k < kInFlight; ++k)
                    send(c);
            }
            std::unique_lock<std::mutex> lock(mutex);
            if (!cv.wait_for(lock, 120s, [&] { return replies >= roundTarget; }))
                complete = false;
            seconds += std::chrono::duration<double>(Clock::now() - start).count();
            total += replies - before;
        }
        cpu.stop();
        ownCpu = cpu.ownSeconds();
        processCpu = cpu.processSeconds();
        rssAfter = rssKiB();
        helper.reset();
    }
    const std::size_t threadsAfter = threadCount();
    g_figures["helper_rps"] = total / seconds;
    state.counters["replies_per_s"] = g_figures["helper_rps"];
    state.counters["all_replies"] = complete ? 1 : 0;
    state.counters["threads_during"] = double(threadsDuring);
    state.counters["threads_left_behind"] = double(threadsAfter) - double(threadsBefore);
    state.counters["rss_KiB_per_channel"] = double(rssAfter - rssBefore) / kChannels;
    if (g_figures.count("bare_rps"))
        state.counters["ratio_to_bare"] = g_figures["helper_rps"] / g_figures["bare_rps"];
    if (total > 0) {
        state.counters["cpu_us_per_reply"] = ownCpu * 1e6 / double(total);
        state.counters["process_cpu_us_per_reply"] = processCpu * 1e6 / double(total);
        if (g_figures.count("bare_pipelined_cpu_us") && g_figures["bare_pipelined_cpu_us"] > 0)
            state.counters["cpu_ratio_to_bare"]
                = ownCpu * 1e6 / double(total) / g_figures["bare_pipelined_cpu_us"];
    }
}
BENCHMARK(BM_Channels500_TcpHelper)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------

// Round trips on one channel for the given time; calls gets how long each request call took
// to return (the connection-table lock and the send: what a heartbeat pass could hold up).
void probeRoundTrips(TcpHelper& helper, const std::string& sn, std::chrono::milliseconds length,
    std::vector<double>& samples, std::vector<double>& calls)
{
    Waiter reply;
    const TarsicRequestData record(24, 5, sn, kPayload);
    const auto end = Clock::now() + length;
    while (Clock::now() < end) {
        const auto start = Clock::now();
        reply.reset();
        helper.request(record, [&](unsigned short, const char*) { reply.signal(); });
        calls.push_back(microsecondsSince(start));
        reply.wait();
        samples.push_back(microsecondsSince(start));
    }
}

void BM_HeartbeatDelay(benchmark::State& state)
{
    // The probe's terminal is a simulator of its own, so that the figure is the SDK's: the 500
    // other terminals answer their heartbeats from a second one.
    testsupport::TerminalSimulator probeSim({"127.0.0.1", 0, true, false});
    testsupport::TerminalSimulator sim({"127.0.0.1", 0, true, false, kSimThreads});
    std::vector<double> quiet, quietCalls;
    std::vector<double> busy, busyCalls;
    for (auto _ : state) {
        for (auto [interval, samples, calls] :
            {std::tuple {std::chrono::milliseconds(1h), &quiet, &quietCalls},
                std::tuple {std::chrono::milliseconds(200ms), &busy, &busyCalls}}) {
            TcpHelper helper(options(sim, interval, &probeSim));
            if (!connectAll(helper, names("HB", kChannels)) || !connectAll(helper, {"PROBE"})) {
                state.SkipWithError("connect failed");
                return;
            }
            probeRoundTrips(helper, "PROBE", 3000ms, *samples, *calls);
        }
    }
    const double median = medianUs(quiet);
    std::vector<double> sortedQuiet = quiet;
    std::vector<double> sortedBusy = busy;
    std::sort(sortedQuiet.begin(), sortedQuiet.end());
    std::sort(sortedBusy.begin(), sortedBusy.end());
    auto pct = [](const std::vector<double>& v, double p) {
        return v.empty() ? 0.0 : v[std::min(v.size() - 1, std::size_t(p * v.size()))];
    };
    state.counters["quiet_median_us"] = median;
    state.counters["quiet_max_us"] = sortedQuiet.empty() ? 0 : sortedQuiet.back();
    state.counters["busy_median_us"] = medianUs(busy);
    state.counters["busy_p999_us"] = pct(sortedBusy, 0.999);
    state.counters["busy_max_us"] = sortedBusy.empty() ? 0 : sortedBusy.back();
    state.counters["worst_delay_us"] = (sortedBusy.empty() ? 0 : sortedBusy.back()) - median;
    state.counters["p999_delay_us"] = pct(sortedBusy, 0.999) - median;
    state.counters["busy_p99_us"] = pct(sortedBusy, 0.99);
    state.counters["quiet_p99_us"] = pct(sortedQuiet, 0.99);
    // What the passes add, with the machine's own noise (the quiet tail) taken out.
    state.counters["p99_added_us"] = pct(sortedBusy, 0.99) - pct(sortedQuiet, 0.99);
    state.counters["quiet_p999_us"] = pct(sortedQuiet, 0.999);
    state.counters["samples_busy"] = double(busy.size());
    // The figure of the target: the longest a request call waited while passes ran (the quiet
    // run's longest beside it).
    state.counters["busy_call_max_us"]
        = busyCalls.empty() ? 0 : *std::max_element(busyCalls.begin(), busyCalls.end());
    state.counters["quiet_call_max_us"]
        = quietCalls.empty() ? 0 : *std::max_element(quietCalls.begin(), quietCalls.end());
    std::sort(busyCalls.begin(), busyCalls.end());
    std::sort(quietCalls.begin(), quietCalls.end());
    state.counters["busy_call_p999_us"] = pct(busyCalls, 0.999);
    state.counters["quiet_call_p999_us"] = pct(quietCalls, 0.999);
}
BENCHMARK(BM_HeartbeatDelay)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------

// A process that holds 500 logged-in channels and does nothing else: the helper's default
// heartbeat period and idle check, heartbeats answered by the simulator, for a fixed stretch.
// idle_cpu_pct is the process's CPU without the simulator's threads, in percent of one core;
// sdk_threads_cpu_pct sums the SDK's own threads (network, heartbeat and callback threads).
constexpr auto kIdleWindow = std::chrono::seconds(30);

void BM_Idle500_TcpHelper(benchmark::State& state)
{
    const auto before = threadIds();
    testsupport::TerminalSimulator sim({"127.0.0.1", 0, true, false, kSimThreads});
    CpuMeter cpu(threadsSince(before));
    TcpHelperOptions o; // the default heartbeat period and idle timeout
    const std::uint16_t port = sim.port();
    o.lookup = [port](const std::string&) {
        StoredTerminal t;
        t.ip = "127.0.0.1";
        t.tcpPort = port;
        return t;
    };
    TcpHelper helper(o);
    const auto sns = names("IDLE", kChannels);
    if (!connectAll(helper, sns)) {
        state.SkipWithError("connect failed");
        return;
    }
    std::vector<testsupport::CallbackRecorder> logins(sns.size());
    for (std::size_t i = 0; i < sns.size(); ++i)
        helper.request(TarsicRequestData(WHAT_LOGIN, 0, sns[i], "{}"), logins[i].callback());
    for (auto& r : logins) {
        if (!r.waitFor(1, 10s) || r.at(0).code != 0) {
            state.SkipWithError("login failed");
            return;
        }
    }
    std::set<pid_t> sdkThreads;
    for (pid_t tid : threadIds())
        if (threadName(tid).rfind("tarsic-", 0) == 0)
            sdkThreads.insert(tid);
    double seconds = 0;
    double sdkCpu = 0;
    std::size_t heartbeats = 0;
    for (auto _ : state) {
        const std::size_t framesBefore = sim.receivedCount();
        sdkCpu -= threadsCpuSeconds(sdkThreads);
        cpu.start();
        const auto start = Clock::now();
        std::this_thread::sleep_for(kIdleWindow); // the stretch measured: nothing to wait for
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        cpu.stop();
        sdkCpu += threadsCpuSeconds(sdkThreads);
        heartbeats += sim.receivedCount() - framesBefore;
    }
    state.counters["idle_cpu_pct"] = cpu.ownSeconds() / seconds * 100;
    state.counters["sdk_threads_cpu_pct"] = sdkCpu / seconds * 100;
    state.counters["process_cpu_pct"] = cpu.processSeconds() / seconds * 100;
    state.counters["sdk_threads"] = double(sdkThreads.size());
    state.counters["heartbeat_period_ms"] = double(o.heartbeatInterval.count());
    state.counters["heartbeats_answered"] = double(heartbeats);
    state.counters["connections_open"] = double(sim.openConnections());
}
BENCHMARK(BM_Idle500_TcpHelper)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
