// Reading a 200-entry keyed-command reply into records and writing it back, against a bare
// parse and dump of the same text. Target: the record round trip costs at most three times
// the bare one.

#include "records/keyedcommand/keyedcommandrecords.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

using json = nlohmann::json;

namespace {

// The time-synchronisation reply shape: 200 tasks, alternately NTP and LoRa settings, each
// with its nested data, plus a source.
std::string replyText()
{
    json reply;
    reply["source"] = {{"type", 0}, {"platform", 2}};
    json tasks = json::array();
    for (int i = 0; i < 200; ++i) {
        json task = {{"action", 5}, {"status", 1}, {"errorCode", i % 3}};
        if (i % 2 == 0) {
            task["type"] = "NTP_CONFIG";
            task["data"] = {{"enable", true}, {"server", "ntp" + std::to_string(i) + ".invalid"}};
        } else {
            task["type"] = "LORA_SYNC";
            task["data"] = {{"address", i}, {"channel", i % 16}, {"enable", i % 4 == 1},
                {"groupId", "group-" + std::to_string(i)}, {"mode", i % 3 ? "MASTER" : "SLAVE"},
                {"regulation",
                    {{"timeEnable", true}, {"brightnessEnable", false}, {"volumeEnable", true},
                        {"environmentalMonitoring", false}}}};
        }
        tasks.push_back(std::move(task));
    }
    reply["taskArray"] = std::move(tasks);
    return reply.dump();
}

const std::string& text()
{
    static const std::string t = replyText();
    return t;
}

std::string bareRoundTrip(const std::string& in)
{
    return json::parse(in).dump();
}

std::string recordRoundTrip(const std::string& in)
{
    ns::GetTimingVertify record;
    ns::from_json(json::parse(in), record);
    json out;
    ns::to_json(out, record);
    return out.dump();
}

void BM_BareParseDump(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bareRoundTrip(text()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text().size()));
}
BENCHMARK(BM_BareParseDump);

void BM_RecordsReadWrite(benchmark::State& state)
{
    if (recordRoundTrip(text()) != bareRoundTrip(text()))
        state.SkipWithError("the record round trip does not reproduce the text");
    for (auto _ : state)
        benchmark::DoNotOptimize(recordRoundTrip(text()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text().size()));
}
BENCHMARK(BM_RecordsReadWrite);

// Both round trips interleaved in one loop; "ratio" is the record cost over the bare cost and
// must stay at or below 3.
void BM_RecordsOverBareRatio(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration bare {}, records {};
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(bareRoundTrip(text()));
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(recordRoundTrip(text()));
        auto t2 = Clock::now();
        bare += t1 - t0;
        records += t2 - t1;
    }
    const double bareUs = std::chrono::duration<double, std::micro>(bare).count();
    const double recordsUs = std::chrono::duration<double, std::micro>(records).count();
    const double n = static_cast<double>(state.iterations());
    state.counters["bare_us"] = bareUs / n;
    state.counters["records_us"] = recordsUs / n;
    state.counters["ratio"] = bareUs > 0 ? recordsUs / bareUs : 0;
    if (bareUs > 0 && recordsUs / bareUs > 3.0)
        state.SkipWithError("record round trip costs more than 3x the bare parse and dump");
}
BENCHMARK(BM_RecordsOverBareRatio);

} // namespace

BENCHMARK_MAIN();
