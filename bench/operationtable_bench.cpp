// Table-driven terminal operations against hand-written equivalents of the same operations,
// measured in the same run (target: within 1.1x, i.e. a row costs no per-call search):
// - InProcess: request read, range check, payload written, request record built, the gated
//   requester's log-in check, and the reply passed through; the transport answers at once, so
//   only the operation's own work is timed;
// - Terminal: the same operations with a real frame sent over loopback to the terminal simulator
//   and its reply passed back (one request in flight).
// Each pair is run interleaved, several rounds, and the ratio of the medians is reported.
#include "lightcontroller/lightcontroller.h"
#include "operationtable/operationmacros.h"

#include "datamanager/datamanager.h"
#include "errortext/errortext.h"
#include "imodule/imodule.h"
#include "records/screenbrightness/screenbrightnessrecords.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/itcphelper.h"

#include "pairedruns.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

using benchpair::median;
using benchpair::Waiter;

const std::string kSn = "BENCH-OPS";
const std::string kSetRequest
    = R"({"sn":"BENCH-OPS","screenBrightnessInfo":{"ratio":55.5,"source":{"type":0,"platform":2}}})";
const std::string kGetRequest = R"({"sn":"BENCH-OPS"})";

// The same two operations written out by hand, as a module would without the table.
class HandWrittenLight : public IModule {
public:
    using IModule::IModule;

    void setScreenBrightness(const std::string& json, ResultCallback callback)
    {
        if (!callback)
            return;
        TarsicCoreCommon::request(
            [this](const std::string& data, ResultCallback answer) {
                ns::ScreenBrightness request;
                ns::from_json(nlohmann::json::parse(data), request);
                const float ratio = std::trunc(request.screenBrightnessInfo.ratio);
                if (!(ratio >= 0.0f && ratio <= 100.0f)) {
                    answer(65288, descriptionWithError(65288).c_str());
                    return;
                }
                nlohmann::json payload;
                ns::to_json(payload, request.screenBrightnessInfo);
                TarsicRequestData record(
                    WHAT_SCREEN_BRIGHTNESS, ACTION_SET, std::move(request.sn), payload.dump());
                record.type = 1;
                m_requester.request(record, std::move(answer));
            },
            json, std::move(callback));
    }

    void getScreenBrightness(const std::string& json, ResultCallback callback)
    {
        if (!callback)
            return;
        TarsicCoreCommon::request(
            [this](const std::string& data, ResultCallback answer) {
                std::string sn;
                ns::from_json(nlohmann::json::parse(data), sn);
                TarsicRequestData record(WHAT_SCREEN_BRIGHTNESS, ACTION_GET, std::move(sn), "");
                record.type = 1;
                m_requester.request(record, std::move(answer));
            },
            json, std::move(callback));
    }
};

// The same rows as LightController's, compiled into this program like the hand-written class,
// to tell the table's own cost from that of code placed in a shared library.
class LocalTableLight : public IModule {
public:
    using IModule::IModule;
    TARSIC_DECLARE_TERMINAL_OPERATION(getScreenBrightness)
};
#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(LocalTableLight, __VA_ARGS__)
TERMINAL_OPERATION(getScreenBrightness, WHAT_SCREEN_BRIGHTNESS, 1, ACTION_GET, std::string,
    NoPayload, NoCheck, NoEffect)
#undef TERMINAL_OPERATION

// A transport that answers every request at once with a short reply.
class AnsweringTransport : public ITcpHelper {
public:
    void request(const TarsicRequestData& record, ResultCallback callback) override
    {
        benchmark::DoNotOptimize(record.data.data());
        callback(0, R"({"ratio":55.5})");
    }
};

using Op = std::function<void(const std::string&, ResultCallback)>;

// Nanoseconds per call of op over n calls; waits for each answer when wait is set.
double timeCalls(const Op& op, const std::string& request, int n, Waiter* waiter)
{
    unsigned short last = 1;
    ResultCallback callback = [&last, waiter](unsigned short code, const char*) {
        last = code;
        if (waiter)
            waiter->signal();
    };
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        if (waiter)
            waiter->reset();
        op(request, callback);
        if (waiter && !waiter->wait())
            std::fprintf(stderr, "operationtable_bench: no answer\n");
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / n;
    if (last != 0)
        std::fprintf(stderr, "operationtable_bench: answer %u\n", last);
    return ns;
}

// Table and hand-written form of one operation, interleaved over rounds (in-process) or call by
// call (over the terminal, where the network's noise would swamp round-to-round differences);
// the medians and their ratio go to the state's counters.
void comparePair(benchmark::State& state, const char* name, const Op& table, const Op& hand,
    const std::string& request, int callsPerRound, int rounds, Waiter* waiter)
{
    std::vector<double> tableNs, handNs;
    for (auto _ : state) {
        tableNs.clear();
        handNs.clear();
        // Warm-up of both paths.
        timeCalls(table, request, callsPerRound / 10 + 1, waiter);
        timeCalls(hand, request, callsPerRound / 10 + 1, waiter);
        const int calls = waiter ? 1 : callsPerRound;
        const int total = waiter ? callsPerRound * rounds : rounds;
        for (int r = 0; r < total; ++r) {
            if (r % 2 == 0) {
                tableNs.push_back(timeCalls(table, request, calls, waiter));
                handNs.push_back(timeCalls(hand, request, calls, waiter));
            } else {
                handNs.push_back(timeCalls(hand, request, calls, waiter));
                tableNs.push_back(timeCalls(table, request, calls, waiter));
            }
        }
    }
    const double t = median(tableNs);
    const double h = median(handNs);
    state.counters["table_ns"] = t;
    state.counters["hand_ns"] = h;
    state.counters["ratio"] = t / h;
    std::printf(
        "%s: table %.0f ns, hand-written %.0f ns, ratio %.3f (target <= 1.1)\n", name, t, h, t / h);
}

struct InProcess {
    InProcess()
        : requester(std::make_unique<AnsweringTransport>())
        , table(requester, DataManager::getInstance())
        , hand(requester, DataManager::getInstance())
        , localTable(requester, DataManager::getInstance())
    {
        TarsicCoreCommon::setTerminalStates(kSn, TCP_MODE_COMMAND, LoginedBySelf);
    }
    TarsicRequester requester;
    LightController table;
    HandWrittenLight hand;
    LocalTableLight localTable;
};

void BM_InProcess_SetScreenBrightness(benchmark::State& state)
{
    InProcess p;
    comparePair(
        state, "InProcess/setScreenBrightness",
        [&](const std::string& j, ResultCallback cb) { p.table.setScreenBrightness(j, cb); },
        [&](const std::string& j, ResultCallback cb) { p.hand.setScreenBrightness(j, cb); },
        kSetRequest, 20000, 15, nullptr);
}
BENCHMARK(BM_InProcess_SetScreenBrightness)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_InProcess_GetScreenBrightness(benchmark::State& state)
{
    InProcess p;
    comparePair(
        state, "InProcess/getScreenBrightness",
        [&](const std::string& j, ResultCallback cb) { p.table.getScreenBrightness(j, cb); },
        [&](const std::string& j, ResultCallback cb) { p.hand.getScreenBrightness(j, cb); },
        kGetRequest, 20000, 15, nullptr);
}
BENCHMARK(BM_InProcess_GetScreenBrightness)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_InProcess_GetScreenBrightnessRowInThisProgram(benchmark::State& state)
{
    InProcess p;
    comparePair(
        state, "InProcess/getScreenBrightness (row compiled into the program)",
        [&](const std::string& j, ResultCallback cb) { p.localTable.getScreenBrightness(j, cb); },
        [&](const std::string& j, ResultCallback cb) { p.hand.getScreenBrightness(j, cb); },
        kGetRequest, 20000, 15, nullptr);
}
BENCHMARK(BM_InProcess_GetScreenBrightnessRowInThisProgram)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_Terminal_SetScreenBrightness(benchmark::State& state)
{
    benchpair::SimulatedTerminal terminal(kSn, R"({"ratio":55.5})");
    TarsicRequester& requester = terminal.requester();
    LightController table(requester, DataManager::getInstance());
    HandWrittenLight hand(requester, DataManager::getInstance());
    Waiter waiter;
    comparePair(
        state, "Terminal/setScreenBrightness",
        [&](const std::string& j, ResultCallback cb) { table.setScreenBrightness(j, cb); },
        [&](const std::string& j, ResultCallback cb) { hand.setScreenBrightness(j, cb); },
        kSetRequest, 2000, 11, &waiter);
}
BENCHMARK(BM_Terminal_SetScreenBrightness)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
