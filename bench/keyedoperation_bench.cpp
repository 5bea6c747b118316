// A keyed-command write of a 200-entry timed-volume schedule through its operation row against
// the same steps written out by hand with nlohmann (request read, body written, frame sent, reply
// mapped), and the row's body writer against a bare nlohmann::json::dump of the same document.
// Targets: the operation within 1.1x of the hand-written one (over the terminal simulator, and
// reported in-process too), the body writer within 2x of the bare dump. Each pair runs
// interleaved over rounds; the ratio of the medians is reported.
#include "operationtable/operationmacros.h"
#include "volumecontroller/volumecontroller.h"

#include "datamanager/datamanager.h"
#include "imodule/imodule.h"
#include "records/keyedcommand/keyedcommandrecords.h"
#include "records/volume/volumerecords.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/itcphelper.h"

#include "pairedruns.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

using benchpair::median;
using benchpair::Waiter;

const std::string kSn = "BENCH-KEYED";
const std::string kReply
    = R"({"currentTime":"2024-05-01 12:00:00","taskArray":[{"action":4,"data":{},"errorCode":0,"orderId":-1,"status":1,"type":"POLICY_VOLUME"}]})";

std::string scheduleRequest()
{
    std::string conditions;
    for (int i = 0; i < 200; ++i)
        conditions += std::string(i ? "," : "") + R"({"cron":["0 )" + std::to_string(i % 60)
            + R"( 8 * * ?"],"value":)" + std::to_string(i % 100)
            + R"(,"enable":true,"startTime":"08:00","endTime":"20:00"})";
    return R"({"sn":")" + kSn + R"(","data":{"enable":true,"conditions":[)" + conditions + "]}}";
}

// The same write by hand: the request and reply read with nlohmann alone, the body built as a
// JSON document.
class HandWrittenVolume : public IModule {
public:
    using IModule::IModule;

    void setTimingVolumeFor0x99(const std::string& json, ResultCallback callback)
    {
        TarsicCoreCommon::request(
            [this](const std::string& data, ResultCallback answer) {
                const nlohmann::json request = nlohmann::json::parse(data);
                const ns::Source& source = TarsicCoreCommon::getSource();
                nlohmann::json body
                    = {{"source", {{"type", source.type}, {"platform", source.platform}}},
                        {"taskArray",
                            nlohmann::json::array({{{"type", "POLICY_VOLUME"}, {"orderId", -1},
                                {"action", 4}, {"data", request.at("data")}}})}};
                TarsicRequestData record(
                    WHAT_KEYED_COMMAND, request.at("sn").get<std::string>(), body.dump());
                m_requester.request(record, [answer](unsigned short, const char* text) {
                    const nlohmann::json reply = nlohmann::json::parse(text);
                    const nlohmann::json& tasks = reply.at("taskArray");
                    if (tasks.empty()) {
                        answer(65379, "callback data is error");
                        return;
                    }
                    answer(
                        static_cast<unsigned short>(tasks[0].at("errorCode").get<int>() & 0xFFFF),
                        "");
                });
            },
            json, std::move(callback));
    }
};

// The same write by hand over the records: the request read into its record, the body record
// filled and written, the reply read as the keyed reply record.
class HandWrittenVolumeRecords : public IModule {
public:
    using IModule::IModule;

    void setTimingVolumeFor0x99(const std::string& json, ResultCallback callback)
    {
        TarsicCoreCommon::request(
            [this](const std::string& data, ResultCallback answer) {
                ns::SetTimingVolumeRequestData request;
                ns::from_json(nlohmann::json::parse(data), request);
                ns::SetTimingVolumeTaskArrayFor0x99 task;
                task.type = "POLICY_VOLUME";
                task.orderId = -1;
                task.action = 4;
                task.data = request.data;
                ns::SetTimingVolumeDataFor0x99 document;
                document.source = TarsicCoreCommon::getSource();
                document.taskArray.push_back(std::move(task));
                nlohmann::json body;
                ns::to_json(body, document);
                TarsicRequestData record(WHAT_KEYED_COMMAND, std::move(request.sn), body.dump());
                m_requester.request(record, [answer](unsigned short, const char* text) {
                    ns::GetResponseData reply;
                    ns::from_json(nlohmann::json::parse(text), reply);
                    if (reply.taskArray.empty()) {
                        answer(65379, "callback data is error");
                        return;
                    }
                    answer(static_cast<unsigned short>(reply.taskArray[0].errorCode & 0xFFFF), "");
                });
            },
            json, std::move(callback));
    }
};

class AnsweringTransport : public ITcpHelper {
public:
    void request(const TarsicRequestData& record, ResultCallback callback) override
    {
        benchmark::DoNotOptimize(record.data.data());
        callback(0, kReply.c_str());
    }
};

using Work = std::function<void(Waiter*)>;

// Nanoseconds per run of work over n runs, waiting for each answer when a waiter is given.
double timeRuns(const Work& work, int n, Waiter* waiter)
{
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        if (waiter)
            waiter->reset();
        work(waiter);
        if (waiter && !waiter->wait())
            std::fprintf(stderr, "keyedoperation_bench: no answer\n");
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / n;
}

void comparePair(benchmark::State& state, const char* name, const Work& ours, const Work& base,
    int runsPerRound, int rounds, Waiter* waiter, double target, const char* baseName)
{
    std::vector<double> oursNs, baseNs;
    for (auto _ : state) {
        timeRuns(ours, runsPerRound / 10 + 1, waiter);
        timeRuns(base, runsPerRound / 10 + 1, waiter);
        for (int r = 0; r < rounds; ++r) {
            if (r % 2 == 0) {
                oursNs.push_back(timeRuns(ours, runsPerRound, waiter));
                baseNs.push_back(timeRuns(base, runsPerRound, waiter));
            } else {
                baseNs.push_back(timeRuns(base, runsPerRound, waiter));
                oursNs.push_back(timeRuns(ours, runsPerRound, waiter));
            }
        }
    }
    const double o = median(oursNs);
    const double b = median(baseNs);
    state.counters["ours_ns"] = o;
    state.counters["base_ns"] = b;
    state.counters["ratio"] = o / b;
    std::printf("%s: row %.0f ns, %s %.0f ns, ratio %.3f (target <= %.1f)\n", name, o, baseName, b,
        o / b, target);
}

Work operation(
    std::function<void(const std::string&, ResultCallback)> op, const std::string& request)
{
    return [op = std::move(op), request](Waiter* waiter) {
        // The answer may come after this returns (over the terminal): it writes to the heap.
        auto code = std::make_shared<unsigned short>(1);
        op(request, [code, waiter](unsigned short c, const char*) {
            *code = c;
            if (waiter)
                waiter->signal();
        });
        if (!waiter && *code != 0)
            std::fprintf(stderr, "keyedoperation_bench: answer %u\n", *code);
    };
}

// The row against a hand-written form of the same write over one requester.
template <class Hand>
void compareWrites(benchmark::State& state, TarsicRequester& requester, const char* name,
    int runsPerRound, int rounds, Waiter* waiter, const char* baseName)
{
    TarsicCoreCommon::setTerminalStates(kSn, TCP_MODE_COMMAND, LoginedBySelf);
    VolumeController table(requester, DataManager::getInstance());
    Hand hand(requester, DataManager::getInstance());
    const std::string request = scheduleRequest();
    comparePair(state, name,
        operation(
            [&](const std::string& j, ResultCallback cb) { table.setTimingVolumeFor0x99(j, cb); },
            request),
        operation(
            [&](const std::string& j, ResultCallback cb) { hand.setTimingVolumeFor0x99(j, cb); },
            request),
        runsPerRound, rounds, waiter, 1.1, baseName);
}

template <class Hand> void inProcess(benchmark::State& state, const char* baseName)
{
    TarsicRequester requester(std::make_unique<AnsweringTransport>());
    compareWrites<Hand>(state, requester, "InProcess/setTimingVolumeFor0x99 (200 entries)", 200, 15,
        nullptr, baseName);
}

template <class Hand> void overTerminal(benchmark::State& state, const char* baseName)
{
    benchpair::SimulatedTerminal terminal(kSn, kReply);
    Waiter waiter;
    compareWrites<Hand>(state, terminal.requester(),
        "Terminal/setTimingVolumeFor0x99 (200 entries)", 50, 21, &waiter, baseName);
}

// Each road against each hand-written form.
const bool kRegistered = [] {
    using Run = void (*)(benchmark::State&, const char*);
    const struct {
        const char* name;
        Run run;
        const char* baseName;
    } rows[] = {
        {"BM_InProcess_SetTimingVolumeFor0x99_NlohmannOnly", &inProcess<HandWrittenVolume>,
            "hand-written (nlohmann only)"},
        {"BM_InProcess_SetTimingVolumeFor0x99", &inProcess<HandWrittenVolumeRecords>,
            "hand-written (records)"},
        {"BM_Terminal_SetTimingVolumeFor0x99_NlohmannOnly", &overTerminal<HandWrittenVolume>,
            "hand-written (nlohmann only)"},
        {"BM_Terminal_SetTimingVolumeFor0x99", &overTerminal<HandWrittenVolumeRecords>,
            "hand-written (records)"},
    };
    for (const auto& row : rows)
        benchmark::RegisterBenchmark(row.name, row.run, row.baseName)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

// The row's writer (the written record, from the request record, into the one string the row
// reserves) against a bare dump of the same document already held as JSON.
void BM_BodyWriter_TimedVolumeSchedule(benchmark::State& state)
{
    const std::string requestText = scheduleRequest();
    ns::SetTimingVolumeRequestData request;
    ns::from_json(nlohmann::json::parse(requestText), request);
    const auto writeBody = [&] {
        std::string text;
        text.reserve(keyedrow::bodyCapacity(requestText));
        keyedrow::writeBody<ns::SetTimingVolumeRequestData, ns::SetTimingVolumeDataFor0x99,
            &ns::SetTimingVolumeRequestData::data>(request, "POLICY_VOLUME", text);
        return text;
    };
    const nlohmann::json document = nlohmann::json::parse(writeBody());
    comparePair(
        state, "BodyWriter/timed-volume schedule (200 entries)",
        [&](Waiter*) {
            const std::string text = writeBody();
            benchmark::DoNotOptimize(text.data());
        },
        [&](Waiter*) {
            const std::string text = document.dump();
            benchmark::DoNotOptimize(text.data());
        },
        200, 15, nullptr, 2.0, "bare dump");
}
BENCHMARK(BM_BodyWriter_TimedVolumeSchedule)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
