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

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>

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

void BM_ModuleOperationDirect(benchmark::State& state)
{
    ResultCallback callback = [](unsigned short code, const char* text) { onAnswer(code, text); };
    for (auto _ : state)
        g_module->getVolume(kRequest, callback);
    if (g_lastCode != 65350)
        state.SkipWithError("the operation did not answer 65350");
}
BENCHMARK(BM_ModuleOperationDirect)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_AsynchronousExport(benchmark::State& state)
{
    for (auto _ : state)
        zlBenchGetVolumeAsync(kRequest, &onAnswer);
    if (g_lastCode != 65350)
        state.SkipWithError("the export did not answer 65350");
}
BENCHMARK(BM_AsynchronousExport)->Repetitions(5)->ReportAggregatesOnly(true);

// The same pair with the logger at warn level: what the frame costs besides its two info lines.
void BM_ModuleOperationDirectAtWarn(benchmark::State& state)
{
    SpdLogger::setLogLevel(LogLevel::Warn);
    BM_ModuleOperationDirect(state);
    SpdLogger::setLogLevel(LogLevel::Debug);
}
BENCHMARK(BM_ModuleOperationDirectAtWarn)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_AsynchronousExportAtWarn(benchmark::State& state)
{
    SpdLogger::setLogLevel(LogLevel::Warn);
    BM_AsynchronousExport(state);
    SpdLogger::setLogLevel(LogLevel::Debug);
}
BENCHMARK(BM_AsynchronousExportAtWarn)->Repetitions(5)->ReportAggregatesOnly(true);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"
                && !run.error_occurred)
                m_median[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> m_median;
};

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

    RatioReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_module.reset();
    std::system((std::string("rm -rf ") + root).c_str());

    const auto directWarn = reporter.m_median.find("BM_ModuleOperationDirectAtWarn");
    const auto exportedWarn = reporter.m_median.find("BM_AsynchronousExportAtWarn");
    if (directWarn != reporter.m_median.end() && exportedWarn != reporter.m_median.end())
        std::fprintf(stderr,
            "logger at warn level: direct %.2f us, through the export %.2f us; ratio %.2f\n",
            directWarn->second / 1000.0, exportedWarn->second / 1000.0,
            exportedWarn->second / directWarn->second);
    const auto direct = reporter.m_median.find("BM_ModuleOperationDirect");
    const auto exported = reporter.m_median.find("BM_AsynchronousExport");
    if (direct == reporter.m_median.end() || exported == reporter.m_median.end())
        return EXIT_SUCCESS; // filtered run: nothing to compare
    const double ratio = exported->second / direct->second;
    std::fprintf(stderr,
        "logger at its default level: direct %.2f us, through the export %.2f us; ratio %.2f "
        "(limit 1.50)\n",
        direct->second / 1000.0, exported->second / 1000.0, ratio);
    return ratio <= 1.5 ? EXIT_SUCCESS : EXIT_FAILURE;
}
