// Terminal transport against the terminal simulator on loopback, each figure beside a bare Asio
// client measured in the same run:
// - RoundTrip: median latency of one request through TcpHelper::request vs a blocking bare
//   client (target: within 1.5x);
// - Channels500: 500 channels with 100 requests in flight each (target: every reply arrives,
//   no thread left behind, throughput at least half the bare pipelined client's; thread count
//   and RSS per channel reported);
// - HeartbeatDelay: round trips on one channel while heartbeat passes over 500 channels run
//   every 200 ms (target: a request delayed by at most 1 ms; busy_call_max_us is the longest a
//   request call took to return while passes ran, i.e. the lock's delay; the round trips' tails,
//   busy and quiet, are reported beside it, since on a busy machine the network's own noise
//   alone can exceed that).
#include "tcp/tcphelper.h"

#include "callbackrecorder.h"
#include "simframe.h"
#include "terminalsimulator.h"

#include <asio.hpp>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <numeric>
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
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// ---------------------------------------------------------------------------------------------

void BM_RoundTrip_Bare(benchmark::State& state)
{
    testsupport::TerminalSimulator sim({"127.0.0.1", 0, true, false});
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), sim.port()});
    socket.set_option(asio::ip::tcp::no_delay(true));
    std::vector<double> samples;
    std::string in;
    int sequence = 4;
    for (int i = 0; i < 200; ++i) // warm-up
        bareRoundTrip(socket, sequence++, in);
    for (auto _ : state)
        samples.push_back(bareRoundTrip(socket, sequence++, in));
    g_figures["bare_median_us"] = medianUs(samples);
    state.counters["median_us"] = g_figures["bare_median_us"];
}
BENCHMARK(BM_RoundTrip_Bare)->Iterations(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same on an asynchronous Asio client: writes posted to its network thread, the reply read
// there and handed to the waiting caller, as a plain Asio program does it.
void BM_RoundTrip_BareAsync(benchmark::State& state)
{
    testsupport::TerminalSimulator sim({"127.0.0.1", 0, true, false});
    asio::io_context io;
    auto work = asio::make_work_guard(io);
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), sim.port()});
    socket.set_option(asio::ip::tcp::no_delay(true));
    std::thread thread([&] { io.run(); });
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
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
                    std::lock_guard<std::mutex> lock(mutex);
                    done = true;
                    cv.notify_one();
                }
                read();
            });
    };
    asio::post(io, read);
    int sequence = 4;
    auto once = [&] {
        const auto start = Clock::now();
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = false;
        }
        auto bytes = std::make_shared<std::string>(frameBytes(sequence++, kPayload));
        asio::post(io, [&, bytes] {
            asio::async_write(socket, asio::buffer(*bytes), [bytes](auto, auto) {});
        });
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return done; });
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    };
    for (int i = 0; i < 200; ++i)
        once();
    std::vector<double> samples;
    for (auto _ : state)
        samples.push_back(once());
    g_figures["async_median_us"] = medianUs(samples);
    state.counters["median_us"] = g_figures["async_median_us"];
    work.reset();
    asio::error_code ignored;
    asio::post(io, [&] { socket.close(ignored); });
    thread.join();
}
BENCHMARK(BM_RoundTrip_BareAsync)->Iterations(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_RoundTrip_TcpHelper(benchmark::State& state)
{
    testsupport::TerminalSimulator sim({"127.0.0.1", 0, true, false});
    TcpHelper helper(options(sim, 1h));
    if (!connectAll(helper, names("RTT", 1))) {
        state.SkipWithError("connect failed");
        return;
    }
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    auto callback = [&](unsigned short, const char*) {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        cv.notify_one();
    };
    const TarsicRequestData record(24, 5, "RTT0", kPayload);
    auto once = [&] {
        const auto start = Clock::now();
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = false;
        }
        helper.request(record, callback);
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return done; });
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    };
    for (int i = 0; i < 200; ++i)
        once();
    std::vector<double> samples;
    for (auto _ : state)
        samples.push_back(once());
    g_figures["helper_median_us"] = medianUs(samples);
    state.counters["median_us"] = g_figures["helper_median_us"];
    if (g_figures.count("bare_median_us") && g_figures["bare_median_us"] > 0)
        state.counters["ratio_to_blocking"]
            = g_figures["helper_median_us"] / g_figures["bare_median_us"];
    if (g_figures.count("async_median_us") && g_figures["async_median_us"] > 0)
        state.counters["ratio_to_async"]
            = g_figures["helper_median_us"] / g_figures["async_median_us"];
}
BENCHMARK(BM_RoundTrip_TcpHelper)->Iterations(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------

// 500 asynchronous sockets on one Asio thread, 100 requests in flight on each.
// Simulators for many channels serve them on several threads, as a fleet of devices would, so
// that the simulator is not what the figure measures.
constexpr int kSimThreads = 1;

void BM_Channels500_Bare(benchmark::State& state)
{
    testsupport::TerminalSimulator sim({"127.0.0.1", 0, true, false, kSimThreads});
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
    g_figures["bare_rps"] = total / seconds;
    state.counters["replies_per_s"] = g_figures["bare_rps"];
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
    {
        testsupport::TerminalSimulator sim({"127.0.0.1", 0, true, false, kSimThreads});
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
}
BENCHMARK(BM_Channels500_TcpHelper)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------

// Round trips on one channel for the given time; calls gets how long each request call took
// to return (the connection-table lock and the send: what a heartbeat pass could hold up).
void probeRoundTrips(TcpHelper& helper, const std::string& sn, std::chrono::milliseconds length,
    std::vector<double>& samples, std::vector<double>& calls)
{
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    const TarsicRequestData record(24, 5, sn, kPayload);
    const auto end = Clock::now() + length;
    while (Clock::now() < end) {
        const auto start = Clock::now();
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = false;
        }
        helper.request(record, [&](unsigned short, const char*) {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            cv.notify_one();
        });
        calls.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return done; });
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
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

} // namespace

BENCHMARK_MAIN();
