/*
 * Runs command-line tools as child processes, times two ways of doing the same work in turn, and
 * reduces the results to medians. benchMain passes a MedianReporter to the benchmark library,
 * which hands it finished runs through ReportRuns; the summary callback then reads the stored
 * values by function name, so the lookups hold nothing before the run. alternatingRounds keeps its
 * own series of timings and publishes their medians as state counters, which reach the reporter
 * the same way.
 */
#include "benchsupport.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace benchsupport {

// The child reports its own failures through the exit status: 126 when the folder cannot be
// entered, 127 when exec fails, as for a missing tool. -1 is left for an empty argv, a failed fork
// or a child ended by a signal.
int runTool(const std::vector<std::string>& argv, const std::string& folder)
{
    if (argv.empty())
        return -1;
    // Everything the child needs is made before fork: only async-signal-safe calls after it.
    std::vector<char*> args;
    // The pointers refer to argv's own strings, which outlive the call; execvp needs the null
    // entry after the last one.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const char* where = folder.empty() ? nullptr : folder.c_str();
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (where && ::chdir(where) != 0)
            ::_exit(126);
        // Standard error stays connected, so the tool's messages still appear. If /dev/null cannot
        // be opened, the tool runs with the caller's output.
        const int out = ::open("/dev/null", O_WRONLY);
        if (out >= 0) {
            ::dup2(out, 1);
            ::close(out);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Takes a copy because sorting would reorder the caller's series. {10, 1, 3} gives 3; {10, 1, 3,
// 5} gives (3 + 5) / 2 = 4.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string machineLoad()
{
    std::string minute1, minute5, minute15;
    std::ifstream("/proc/loadavg") >> minute1 >> minute5 >> minute15;
    return "load average " + minute1 + " " + minute5 + " " + minute15 + " on "
        + std::to_string(std::thread::hardware_concurrency()) + " processors";
}

void alternatingRounds(
    benchmark::State& state, const std::function<void()>& prepare, const Way& sdk, const Way& tool)
{
    std::vector<double> sdkSeconds;
    std::vector<double> toolSeconds;
    std::vector<double> ratios;
    auto timed = [&](const Way& way, std::vector<double>& into) {
        if (prepare)
            prepare();
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = way(error);
        into.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!ok) {
            // Static, so the text outlives this lambda's local error string.
            static std::string failure;
            failure = error;
            state.SkipWithError(failure.c_str());
        }
        return ok;
    };
    int round = 0;
    for (auto _ : state) {
        // The first round tests 0 and starts with the SDK. The increment happens here, so the
        // progress line below counts from 1. The && skips the second way once the first has
        // failed.
        const bool sdkFirst = round++ % 2 == 0;
        const bool ok = sdkFirst ? timed(sdk, sdkSeconds) && timed(tool, toolSeconds)
                                 : timed(tool, toolSeconds) && timed(sdk, sdkSeconds);
        if (!ok)
            return;
        // Paired within the round: 3 s for the tool and 2 s for the SDK give 1.5, so above 1 the
        // SDK was faster.
        ratios.push_back(toolSeconds.back() / sdkSeconds.back());
        // Each round as it ends, so that a long run shows its figures before the summary.
        std::fprintf(stderr, "  round %d (%s first): SDK %.3f s, tool %.3f s, ratio %.2f\n", round,
            sdkFirst ? "SDK" : "tool", sdkSeconds.back(), toolSeconds.back(), ratios.back());
    }
    state.counters["sdkSeconds"] = median(sdkSeconds);
    state.counters["toolSeconds"] = median(toolSeconds);
    state.counters["ratio"] = median(ratios);
}

void MedianReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
        const std::string name = r.run_name.function_name;
        // With repetitions, the single runs and the other aggregates are passed over and the
        // median row alone is stored; without them, the one run stands for itself.
        const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
        const bool medianRow = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
        if (!single && !medianRow)
            continue;
        // Keyed by the bare function name, without the suffixes for iterations or repetitions.
        // 1500 ms is stored as 1.5; a benchmark set to another time unit would be stored wrongly
        // scaled.
        m_seconds[name] = r.GetAdjustedRealTime() / 1000.0; // the benchmarks report in ms
        const auto rate = r.counters.find("bytes_per_second");
        if (rate != r.counters.end())
            m_rates[name] = rate->second.value;
        for (const auto& [key, value] : r.counters)
            m_counters[name][key] = value.value;
    }
}

double MedianReporter::seconds(const std::string& function) const
{
    const auto it = m_seconds.find(function);
    return it == m_seconds.end() ? 0 : it->second;
}

double MedianReporter::bytesPerSecond(const std::string& function) const
{
    const auto it = m_rates.find(function);
    return it == m_rates.end() ? 0 : it->second;
}

double MedianReporter::counter(const std::string& function, const std::string& name) const
{
    const auto it = m_counters.find(function);
    if (it == m_counters.end())
        return 0;
    const auto value = it->second.find(name);
    return value == it->second.end() ? 0 : value->second;
}

int benchMain(int argc, char** argv, const std::function<void(const MedianReporter&)>& summary)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Read before the benchmarks start, since they raise the load themselves.
    const std::string loadBefore = machineLoad();
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\nMachine: before the run %s; after it %s\n", loadBefore.c_str(), machineLoad().c_str());
    // The exit status stays 0 even when benchmarks were skipped, so a summary has to show missing
    // figures itself.
    if (summary)
        summary(reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace benchsupport
