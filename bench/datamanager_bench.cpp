// Cost of one terminal-field write as the terminal table grows. The store finds a terminal's
// row by its serial number; with 10,000 stored terminals a write must cost no more than twice
// what it costs with 100. A write must not wait for the disk's flush either (a commit that
// syncs the file costs a millisecond or more): at most 100 us at either size. The program
// fails when either limit is passed.

#include "datamanager/datamanager.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using F = TarsicFieldName;

std::string serial(long i)
{
    return "SN" + std::to_string(100000000 + i);
}

// A store file holding `terminals` terminal rows in the layout the store itself writes: the
// first terminal goes through the store, the rest are added in one transaction (filling
// 10,000 rows one write at a time would only make the run longer).
std::string prepareStore(const std::filesystem::path& dir, long terminals)
{
    auto& store = DataManager::getInstance();
    store.init(dir.string() + "/", "tarsiccore.db");
    store.setMapValueFromSN(serial(0),
        {{F::sn, serial(0)}, {F::productName, "Player"}, {F::width, "1920"}, {F::height, "1080"},
            {F::tcpPort, "16603"}, {F::syssetTcpPort, "16605"}, {F::ip, "10.0.0.1"}});
    SQLite::Database db((dir / "tarsiccore.db").string(), SQLite::OPEN_READWRITE);
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db,
        "INSERT INTO terminalinfo(sn,productName,width,height,tcpPort,syssetTcpPort,ip) "
        "VALUES(?,?,?,?,?,?,?)");
    for (long i = 1; i < terminals; ++i) {
        insert.bind(1, serial(i));
        insert.bind(2, "Player");
        insert.bind(3, "1920");
        insert.bind(4, "1080");
        insert.bind(5, "16603");
        insert.bind(6, "16605");
        insert.bind(7, "10.0." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256));
        insert.exec();
        insert.reset();
    }
    transaction.commit();
    return (dir / "tarsiccore.db").string();
}

void BM_TerminalFieldWrite(benchmark::State& state)
{
    const long terminals = state.range(0);
    const auto dir = std::filesystem::temp_directory_path()
        / ("datamanager_bench_" + std::to_string(terminals) + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    prepareStore(dir, terminals);

    auto& store = DataManager::getInstance();
    long i = 0;
    for (auto _ : state) {
        // Spread over the whole table, not one hot row.
        store.setStringWithSN(serial((i * 7919) % terminals), F::tcpPort, std::to_string(i));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["terminals"] = static_cast<double>(terminals);
    if (store.getIntFromSN(serial(((i - 1) * 7919) % terminals), F::tcpPort) != i - 1)
        state.SkipWithError("the last write did not land");
    store.close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TerminalFieldWrite)
    ->Arg(100)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Keeps the median per-write time of each table size for the checks (the median of five runs,
// since the disk and the processors are shared with other programs).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"
                && !run.error_occurred)
                m_perWrite[static_cast<long>(run.counters.at("terminals").value)]
                    = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<long, double> m_perWrite;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto small = reporter.m_perWrite.find(100);
    const auto large = reporter.m_perWrite.find(10000);
    if (small == reporter.m_perWrite.end() || large == reporter.m_perWrite.end())
        return 0; // filtered run: nothing to compare
    const double ratio = large->second / small->second;
    constexpr double perWriteLimitUs = 100.0;
    std::printf("per-write time: %.1f us at 100 terminals, %.1f us at 10000 (limit %.0f us); "
                "ratio %.2f (limit 2.00)\n",
        small->second, large->second, perWriteLimitUs, ratio);
    const bool fast = small->second <= perWriteLimitUs && large->second <= perWriteLimitUs;
    return fast && ratio <= 2.0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
