// Two host processes writing one store at once, each from eight threads: every thread writes a
// terminal field of terminals of its own, one write after another. Reports the throughput of
// the two processes together and the time of one write (median, 99th percentile, longest) over
// every write of both. It shows how the writers of two programs pass the file's write lock to
// one another; the store's own cost of a write is datamanager_bench's.

#include "datamanager/datamanager.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using F = TarsicFieldName;
using Clock = std::chrono::steady_clock;

constexpr int kProcesses = 2;
constexpr int kThreads = 8;
constexpr int kTerminalsPerThread = 4;

std::string serial(int process, int thread, int k)
{
    return "SN" + std::to_string(process) + "-" + std::to_string(thread) + "-" + std::to_string(k);
}

// One writer process: its threads' write times, in microseconds, go to latencyFile.
[[noreturn]] void writeFromThreads(const std::string& dir, int process, int writes,
    const std::string& latencyFile, int ready, int gate)
{
    auto& store = DataManager::getInstance();
    if (!store.init(dir + "/", "tarsiccore.db"))
        std::_Exit(2);
    char byte = 1;
    if (::write(ready, &byte, 1) != 1)
        std::_Exit(2);
    while (::read(gate, &byte, 1) > 0) { } // both processes start at once
    std::vector<std::vector<double>> times(kThreads);
    std::vector<std::thread> threads;
    std::atomic<bool> failed {false};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            auto& mine = times[static_cast<std::size_t>(t)];
            mine.reserve(static_cast<std::size_t>(writes));
            for (int i = 0; i < writes; ++i) {
                const auto start = Clock::now();
                if (!store.setStringWithSN(
                        serial(process, t, i % kTerminalsPerThread), F::tcpPort, std::to_string(i)))
                    failed = true;
                mine.push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::ofstream out(latencyFile, std::ios::trunc);
    for (const auto& mine : times)
        for (double us : mine)
            out << us << "\n";
    out.close();
    std::_Exit(failed ? 3 : 0);
}

double percentile(std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    const auto at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
    return sorted[at];
}

void BM_TwoProcessesWriting(benchmark::State& state)
{
    const int writes = static_cast<int>(state.range(0));
    const auto dir = std::filesystem::temp_directory_path()
        / ("datamanagerprocesses_bench_" + std::to_string(::getpid()));
    std::vector<double> all;
    double seconds = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // Every terminal's row is there before the run (the writes change rows, as replies do).
        const pid_t maker = ::fork();
        if (maker == 0) {
            auto& store = DataManager::getInstance();
            bool made = store.init(dir.string() + "/", "tarsiccore.db");
            for (int p = 0; p < kProcesses; ++p)
                for (int t = 0; t < kThreads; ++t)
                    for (int k = 0; k < kTerminalsPerThread; ++k)
                        made = made
                            && store.setMapValueFromSN(serial(p, t, k),
                                {{F::sn, serial(p, t, k)}, {F::ip, "10.0.0.1"}, {F::tcpPort, "0"}});
            store.close();
            std::_Exit(made ? 0 : 1);
        }
        int status = 0;
        ::waitpid(maker, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the store was not prepared");
            return;
        }
        int gate[2];
        int ready[2];
        if (::pipe(gate) != 0 || ::pipe(ready) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        std::vector<pid_t> writers;
        for (int p = 0; p < kProcesses; ++p) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(gate[1]);
                ::close(ready[0]);
                writeFromThreads(dir.string(), p, writes,
                    (dir / ("latency" + std::to_string(p) + ".txt")).string(), ready[1], gate[0]);
            }
            writers.push_back(pid);
        }
        ::close(gate[0]);
        ::close(ready[1]);
        // Both have opened the store and wait on the gate.
        char byte = 0;
        for (int p = 0; p < kProcesses; ++p)
            if (::read(ready[0], &byte, 1) != 1)
                break;
        ::close(ready[0]);
        const auto start = Clock::now();
        ::close(gate[1]);
        bool clean = true;
        for (pid_t pid : writers) {
            ::waitpid(pid, &status, 0);
            clean = clean && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        if (!clean) {
            state.SkipWithError("a writer failed");
            return;
        }
        for (int p = 0; p < kProcesses; ++p) {
            std::ifstream in(dir / ("latency" + std::to_string(p) + ".txt"));
            for (double us; in >> us;)
                all.push_back(us);
        }
    }
    std::filesystem::remove_all(dir);
    std::sort(all.begin(), all.end());
    state.counters["writes_per_s"] = static_cast<double>(all.size()) / seconds;
    state.counters["p50_us"] = percentile(all, 0.50);
    state.counters["p99_us"] = percentile(all, 0.99);
    state.counters["max_us"] = all.empty() ? 0 : all.back();
}
BENCHMARK(BM_TwoProcessesWriting)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5);

} // namespace

BENCHMARK_MAIN();
