// Cost of the asynchronous export frame. One module operation that answers at once (the
// requester refuses it before sending: no terminal is logged in) is called through its
// exported C function (wrapper, static, binding, dispatcher with its two log lines) and directly
// on the module, in the same run, with the SDK initialised and the logger at its default level.
// The export may cost at most 1.5 times the direct call (the program fails when it does).
//
// The log's console copy goes to /dev/null here (the benchmark's own report is written to
// standard error), so that both sides pay for writing their lines and the terminal stays
// readable.

#include "exportframe/exportmacros.h"
#include "exporttarsiccoreasync.h"
#include "imodule/imodule.h"
#include "records/search/searchrecords.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccore/tarsiccore.h"
#include "tarsiccorecommon/tarsiccorecommon.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A module operation of the usual shape: read the request under the request guard, build the
// record, hand it to the requester.
class BenchModule : public IModule {
public:
    using IModule::IModule;
    void getVolume(const std::string& json, ResultCallback callback)
    {
        TarsicCoreCommon::request(
            [this](const std::string& data, ResultCallback cb) {
                ns::Sn sn;
                ns::from_json(nlohmann::json::parse(data), sn);
                m_requester.request(TarsicRequestData(20, 5, sn.sn, "{}"), cb);
            },
            json, callback);
    }
};

std::shared_ptr<BenchModule> g_module;

std::shared_ptr<BenchModule> benchModule()
{
    return g_module;
}

struct BenchAsync {
    TARSIC_DECLARE_EXPORT_OP(zlBenchGetVolumeAsync)
};
TARSIC_DEFINE_EXPORT_STATIC(
    BenchAsync, zlBenchGetVolumeAsync, benchModule, getVolume, "", C, _, NONE, 0)
TARSIC_DEFINE_EXPORT_C(BenchAsync, zlBenchGetVolumeAsync, benchModule, getVolume, "", C, _, NONE, 0)

const char* const kRequest = R"({"sn":"BENCH-0001","volume":30})";
unsigned g_answers = 0;
unsigned short g_lastCode = 0;

void onAnswer(unsigned short code, const char*)
{
    ++g_answers;
    g_lastCode = code;
}

using Clock = std::chrono::steady_clock;

// Nanoseconds per call over n calls.
template <typename Call> double timeCalls(int n, Call&& call)
{
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i)
        call();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / n;
}

double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

struct PairFigures {
    double directNs = 0;
    double exportNs = 0;
};

// Direct call and export, interleaved in short rounds (the order alternating), so that the
// machine's drift and the log file's growth and rotations fall on both alike; the medians of the
// rounds are compared.
PairFigures comparePair(benchmark::State& state, LogLevel level)
{
    SpdLogger::setLogLevel(level);
    ResultCallback callback = [](unsigned short code, const char* text) { onAnswer(code, text); };
    auto direct = [&] { g_module->getVolume(kRequest, callback); };
    auto exported = [] { zlBenchGetVolumeAsync(kRequest, &onAnswer); };
    constexpr int kCallsPerRound = 2000;
    constexpr int kRounds = 41;
    std::vector<double> directNs, exportNs;
    for (auto _ : state) {
        timeCalls(kCallsPerRound, direct); // warm-up
        timeCalls(kCallsPerRound, exported);
        for (int round = 0; round < kRounds; ++round) {
            if (round % 2 == 0) {
                directNs.push_back(timeCalls(kCallsPerRound, direct));
                exportNs.push_back(timeCalls(kCallsPerRound, exported));
            } else {
                exportNs.push_back(timeCalls(kCallsPerRound, exported));
                directNs.push_back(timeCalls(kCallsPerRound, direct));
            }
        }
    }
    SpdLogger::setLogLevel(LogLevel::Debug);
    if (g_lastCode != 65350)
        state.SkipWithError("the operation did not answer 65350");
    PairFigures figures {median(directNs), median(exportNs)};
    state.counters["direct_ns"] = figures.directNs;
    state.counters["export_ns"] = figures.exportNs;
    state.counters["ratio"] = figures.exportNs / figures.directNs;
    return figures;
}

std::map<std::string, PairFigures> g_figures;

void BM_ExportAgainstDirectCall(benchmark::State& state)
{
    g_figures["default"] = comparePair(state, LogLevel::Debug);
}
BENCHMARK(BM_ExportAgainstDirectCall)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same pair with the logger at warn level: what the frame costs besides its two info lines.
void BM_ExportAgainstDirectCallAtWarn(benchmark::State& state)
{
    g_figures["warn"] = comparePair(state, LogLevel::Warn);
}
BENCHMARK(BM_ExportAgainstDirectCallAtWarn)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    char root[] = "/tmp/tarsic-bench-XXXXXX";
    if (!mkdtemp(root))
        return EXIT_FAILURE;
    // The log's console copy to /dev/null; the report to standard error.
    if (!std::freopen("/dev/null", "w", stdout))
        return EXIT_FAILURE;
    if (zlInit(root, "bench") != 0)
        return EXIT_FAILURE;
    TarsicCore& core = TarsicCore::getInstance();
    g_module = std::make_shared<BenchModule>(core.requester(), core.dataManager());

    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_module.reset();
    std::system((std::string("rm -rf ") + root).c_str());

    const auto warn = g_figures.find("warn");
    if (warn != g_figures.end())
        std::fprintf(stderr,
            "logger at warn level: direct %.2f us, through the export %.2f us; ratio %.2f\n",
            warn->second.directNs / 1000.0, warn->second.exportNs / 1000.0,
            warn->second.exportNs / warn->second.directNs);
    const auto atDefault = g_figures.find("default");
    if (atDefault == g_figures.end())
        return EXIT_SUCCESS; // filtered run: nothing to compare
    const double ratio = atDefault->second.exportNs / atDefault->second.directNs;
    std::fprintf(stderr,
        "logger at its default level: direct %.2f us, through the export %.2f us; ratio %.2f "
        "(limit 1.50)\n",
        atDefault->second.directNs / 1000.0, atDefault->second.exportNs / 1000.0, ratio);
    return ratio <= 1.5 ? EXIT_SUCCESS : EXIT_FAILURE;
}
