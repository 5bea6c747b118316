#pragma once

// What the benchmarks that measure the SDK against command-line tools share: running a tool,
// rounds that alternate the two ways so that both see the same machine state, the medians
// that the programs print their ratios from, and the machine's load beside the figures.
//
// The servers come from the test support (testsupport::FtpTestServer, ChildProcess).

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace benchsupport {

// Runs a command-line tool (argv[0] looked up in PATH) with its standard output dropped, in
// folder when one is given. Its exit status, or -1 when it could not run or did not exit.
int runTool(const std::vector<std::string>& argv, const std::string& folder = {});

// The median of the values (the mean of the two middle ones for an even count); 0 for none.
double median(std::vector<double> values);

// The load averages of the last 1, 5 and 15 minutes and the number of processors, as text.
std::string machineLoad();

// A benchmark program's fixture (its members ready and error), or nullptr with the benchmark
// skipped when it could not be made.
template <class Fixture> Fixture* readyOrSkip(benchmark::State& state, Fixture& fixture)
{
    if (fixture.ready)
        return &fixture;
    state.SkipWithError(fixture.error.c_str());
    return nullptr;
}

// One way of doing the work in a round: true when it succeeded, else why in error.
using Way = std::function<bool(std::string& error)>;

// Alternating rounds, one a benchmark iteration: each round runs prepare, then both ways, the
// SDK first in even rounds and the tool first in odd ones, so that neither always runs on the
// caches or the write-back the other left. Counters: the medians of the two ways' seconds
// ("sdkSeconds", "toolSeconds") and the median of the rounds' ratios tool / SDK ("ratio").
// prepare runs before each way, untimed.
void alternatingRounds(
    benchmark::State& state, const std::function<void()>& prepare, const Way& sdk, const Way& tool);

// A console reporter that keeps, per benchmark function, the median of its repetitions (real
// time in seconds and bytes per second) and the last value of each of its counters.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // 0 when the benchmark did not run.
    double seconds(const std::string& function) const;
    double bytesPerSecond(const std::string& function) const;
    double counter(const std::string& function, const std::string& name) const;

private:
    std::map<std::string, double> m_seconds;
    std::map<std::string, double> m_rates;
    std::map<std::string, std::map<std::string, double>> m_counters;
};

// The body of a benchmark program: runs the selected benchmarks through a MedianReporter,
// then prints the machine's load and whatever summary prints from the medians.
int benchMain(int argc, char** argv, const std::function<void(const MedianReporter&)>& summary);

} // namespace benchsupport
