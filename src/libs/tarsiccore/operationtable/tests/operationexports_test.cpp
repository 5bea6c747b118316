// The terminal-command operations of the device modules through their exported functions, with
// the SDK started under a temporary root and the terminal simulator on loopback: the frame and
// the reply of every operation through its asynchronous C function, the log-in gate and bad
// requests at the export, range checks and store side effects, the blocking forms with their
// callback types and time-out, and which exported names exist.
#include "gatechecks.h"
#include "operationcases.h"
#include "sdkterminaltest.h"

#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"
#include "exporttarsiccoreasyncunicode.h"

#include "datamanager/datamanager.h"
#include "exportframe/exportframe.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccore/tarsiccore.h"
#include "tarsiccoreasync/tarsiccoreasync.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"

#include "callbackrecorder.h"
#include "coreexport.h"
#include "terminalsimulator.h"
#include "testhooks.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <sstream>

using namespace std::chrono_literals;
using opcases::Case;
using testsupport::CallbackRecorder;
using testsupport::SimAnswer;
using testsupport::SimFrame;
using testsupport::TerminalSimulator;

namespace {

using optests::AsyncExport;
using optests::AsyncExportW;
using optests::g_host;
using optests::hostCallback;
using optests::hostCallbackW;
using optests::sdkRoot;
using testsupport::exported;

// Flushes first, because lines still in the logger's buffer are not in the file yet. Returns the
// whole file and not just the current test's lines; if it cannot be opened the result is an empty
// string.
std::string logText()
{
    if (auto logger = SpdLogger::getSpdLog())
        logger->flush();
    std::ifstream in(sdkRoot() + "/log/tarsiccore.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class OperationExports : public optests::SdkTerminalTest {
protected:
    OperationExports()
        : SdkTerminalTest("EXP")
    {
    }

    void TearDown() override
    {
        // Clears the limit that the time-out test sets. TearDown also runs after a failed ASSERT,
        // so the 300 ms cannot carry over into later tests.
        testhooks::setTimeoutOverride(0);
        SdkTerminalTest::TearDown();
    }

    // Calls the case's exported function (C, W twin or, for "static:" names, the static).
    void callExport(const Case& c, const std::string& request)
    {
        const std::string json = opcases::withSn(request, m_sn);
        // A class static and not an exported symbol, so the lookup below would return null for it.
        if (c.asyncExport == "static:zlRebootAsync") {
            TarsicCoreAsync::zlRebootAsync(json.c_str(), m_host.callback());
            return;
        }
        // Looked up at run time, so a missing export is a test failure and not a link error.
        // ASSERT_NE leaves only this helper; the calling test goes on to its own checks.
        void* symbol = exported(c.asyncExport);
        ASSERT_NE(symbol, nullptr) << c.asyncExport;
        // Nothing checks the cast, so the name's ending has to agree with the function's real
        // callback type.
        if (c.asyncExport.back() == 'W')
            reinterpret_cast<AsyncExportW>(symbol)(json.c_str(), &hostCallbackW);
        else
            reinterpret_cast<AsyncExport>(symbol)(json.c_str(), &hostCallback);
    }

    std::vector<Case> m_cases = opcases::allCases();
};

TEST_F(OperationExports, EveryOperationsAsynchronousExportSendsItsFrameAndPassesTheReplyOn)
{
    // Tells the script which row is in flight. It is atomic because the script may run on another
    // thread than the loop.
    std::atomic<int> index {0};
    m_sim.setScript([&](const SimFrame& req) {
        const int i = index.load();
        // Even rows answer 0 and odd rows a code made from the index, so row 3 gives 2003. A reply
        // that belongs to another row shows up in the code or in the text.
        const std::uint16_t code = i % 2 == 0 ? 0 : static_cast<std::uint16_t>(2000 + i);
        // Non-ASCII text comes back unchanged through the narrow and the wide forms.
        return SimAnswer::reply(req, code, R"({"answer":)" + std::to_string(i) + R"(,"t":"é屏"})");
    });
    // One row at a time: the answer must be in before the next row starts, so the newest frame
    // belongs to this row and index does not move under a pending reply.
    for (std::size_t i = 0; i < m_cases.size(); ++i) {
        const Case& c = m_cases[i];
        SCOPED_TRACE(c.operation + " via " + c.asyncExport);
        index = static_cast<int>(i);
        const std::size_t before = m_host.count();
        const std::size_t frames = m_sim.requests().size();
        callExport(c, c.request);
        ASSERT_TRUE(m_host.waitFor(before + 1, 3s));
        const std::vector<SimFrame> sent = m_sim.requests();
        // Fails if the operation sent nothing and also if it sent twice.
        ASSERT_EQ(sent.size(), frames + 1);
        const SimFrame& f = sent.back();
        EXPECT_EQ(f.what, c.what);
        EXPECT_EQ(f.requestType(), c.type);
        EXPECT_EQ(f.requestAction(), c.action);
        if (c.payload.empty())
            EXPECT_EQ(f.payload, "");
        else if (c.payload == "@REQUEST@")
            EXPECT_EQ(f.payload, opcases::withSn(c.request, m_sn));
        else
            EXPECT_EQ(nlohmann::json::parse(f.payload), nlohmann::json::parse(c.payload));
        const testsupport::RecordedAnswer answer = m_host.at(before);
        EXPECT_EQ(answer.code, i % 2 == 0 ? 0 : 2000 + i);
        EXPECT_EQ(answer.text, R"({"answer":)" + std::to_string(i) + R"(,"t":"é屏"})");
    }
    // Catches a callback that is called a second time after its row was done.
    EXPECT_TRUE(m_host.staysAt(m_cases.size(), 100ms));
}

TEST_F(OperationExports, BeforeLogInEveryExportAnswers65350BeforeItReturns)
{
    // Sets the state back to before log-in, so the refusal has to come from the SDK itself and no
    // frame may reach the simulator.
    TarsicCoreCommon::setTerminalStates(m_sn, TCP_MODE_COMMAND, IsConnectedButUnLogined);
    expectEachAnsweredAtOnce(
        m_cases, [&](const Case& c) { callExport(c, c.request); }, 65350, "not logined");
    optests::expectNothingSent(m_sim);
}

TEST_F(OperationExports, RequestsThatAreNotJsonOrLackTheSerialNumberAnswer16)
{
    // The key has no quotes, so parsing fails. The expected text is taken from the JSON library
    // for the same input, which keeps its wording out of this test.
    const std::string parseText = optests::parseErrorOf("{sn}");
    expectEachAnsweredAtOnce(
        m_cases, [&](const Case& c) { callExport(c, "{sn}"); }, 16, parseText.c_str());
    // The serial-number reads name the missing key.
    for (AsyncExport f : {&zlGetWifiListAsync, &zlGetScreenBrightnessAsync, &zlGetCPUUsageAsync,
             &zlGetSpliceInfoAsync, &zlGetVolumeAsync, &zlGetLoraInfoAsync}) {
        // An empty object does parse, so this call gets as far as reading sn and fails there.
        const std::size_t before = m_host.count();
        f("{}", &hostCallback);
        optests::expectAnsweredAtOnce(optests::answersSince(m_host, before), 16,
            "[json.exception.out_of_range.403] key 'sn' not found");
    }
    optests::expectNothingSent(m_sim);
}

TEST_F(OperationExports, OutOfRangeValuesAnswer65288AtOnceInEveryForm)
{
    // One value lies above the accepted range and the other below it.
    const std::string brightness
        = opcases::withSn(R"({"sn":"@SN@","screenBrightnessInfo":{"ratio":101}})", m_sn);
    const std::string volume = opcases::withSn(R"({"sn":"@SN@","volumeInfo":{"ratio":-1}})", m_sn);
    const auto start = std::chrono::steady_clock::now();
    setScreenBrightness(brightness.c_str(), &hostCallback);
    // There is no wait before this count or the next three: the answer has to arrive inside the
    // call.
    ASSERT_EQ(m_host.count(), 1u);
    zlSetVolumeAsync(volume.c_str(), &hostCallback);
    ASSERT_EQ(m_host.count(), 2u);
    zlSetScreenBrightnessAsyncW(brightness.c_str(), &hostCallbackW);
    ASSERT_EQ(m_host.count(), 3u);
    setVolume(volume.c_str(), &hostCallback);
    ASSERT_EQ(m_host.count(), 4u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s); // the blocking forms did not wait
    for (const testsupport::RecordedAnswer& a : m_host.all()) {
        EXPECT_EQ(a.code, 65288);
        EXPECT_EQ(a.text, "valueRangeError");
        EXPECT_EQ(a.thread, std::this_thread::get_id());
    }
    optests::expectNothingSent(m_sim);
}

TEST_F(OperationExports, TheExportsKeepTheAliasAndTheMosaicInTheStore)
{
    m_sim.setScript([](const SimFrame& req) { return SimAnswer::reply(req, 0, "{}"); });
    // The explicit return type makes the lambda hand out a reference into m_cases and not a copy.
    // The throw fails the test if the row is ever renamed.
    const Case& user = [&]() -> const Case& {
        for (const Case& c : m_cases)
            if (c.operation == "UserManager::setUserInfo")
                return c;
        throw std::runtime_error("no case");
    }();
    callExport(user, user.request);
    ASSERT_TRUE(m_host.waitFor(1, 3s));
    EXPECT_EQ(
        DataManager::getInstance().getStringFromSN(m_sn, TarsicFieldName::aliasName), "Lobby");

    const std::string splice = opcases::withSn(
        R"({"sn":"@SN@","SpliceInfo":{"height":1,"isScale":true,"offsetX":0,"offsetY":0,"order":7,"orderNum":8,"videoSource":3,"width":1}})",
        m_sn);
    // The blocking form, so its answer is already counted when it returns.
    SetSpliceInfo(splice.c_str(), &hostCallback);
    ASSERT_EQ(m_host.count(), 2u);
    EXPECT_EQ(m_host.at(1).code, 0);
    // Of the eight members sent, the store keeps just order and videoSource, here 7 and 3.
    EXPECT_EQ(nlohmann::json::parse(DataManager::getInstance().getStringFromSN(
                  m_sn, TarsicFieldName::screenMosaicInfo)),
        nlohmann::json::parse(R"({"order":7,"videoSource":3})"));
}

using BlockingExport = std::function<void(const char*)>;

// The request still holds the serial-number mark and goes through withSn before call gets it; name
// only labels failures.
struct BlockingCase {
    const char* name;
    std::string request;
    BlockingExport call;
};

// A few blocking forms of each group of operations, both callback types.
std::vector<BlockingCase> blockingCases()
{
    const std::string sn = R"({"sn":"@SN@"})";
    // Wraps an export that takes a plain function pointer. The pointer is captured by value,
    // because the parameter is gone once the wrapper is returned.
    auto narrow = [](void (*f)(const char*, ExportCallback)) {
        return [f](const char* data) { f(data, &hostCallback); };
    };
    // For exports that take a ResultCallback. g_host is read at each call and not when the list is
    // built, so it must be set by then.
    auto result = [](void (*f)(const char*, ResultCallback)) {
        return [f](const char* data) { f(data, g_host->callback()); };
    };
    return {
        {"getWifiList", sn, narrow(&getWifiList)},
        {"get4GNetworkStatus", sn, result(&get4GNetworkStatus)},
        {"zlGetVPNConnectInfo", sn, narrow(&zlGetVPNConnectInfo)},
        {"getBindPlayer", sn, narrow(&getBindPlayer)},
        {"getScreenBrightness", sn, narrow(&getScreenBrightness)},
        {"getHdmiOutputStatus", sn, result(&getHdmiOutputStatus)},
        {"GetReBootTask", sn, narrow(&GetReBootTask)},
        {"setVolume", R"({"sn":"@SN@","volumeInfo":{"ratio":20}})", narrow(&setVolume)},
        {"getCPUUsage", sn, narrow(&getCPUUsage)},
        {"getReceiverCountAndInfo", sn, result(&getReceiverCountAndInfo)},
        {"GetSpliceInfo", sn, narrow(&GetSpliceInfo)},
        {"deleteCollector", R"({"sn":"@SN@","info":{"type":["CPU"]}})", result(&deleteCollector)},
    };
}

TEST_F(OperationExports, BlockingFormsAnswerOnceOnTheCallersThread)
{
    m_sim.setScript([](const SimFrame& req) {
        std::this_thread::sleep_for(30ms); // the answer comes from the transport's thread
        return SimAnswer::reply(req, 0, R"({"blocking":true})");
    });
    for (const BlockingCase& b : blockingCases()) {
        SCOPED_TRACE(b.name);
        const std::size_t before = m_host.count();
        // The temporary string lives until the end of this statement, so its pointer stays valid
        // for the whole blocking call.
        b.call(opcases::withSn(b.request, m_sn).c_str());
        ASSERT_EQ(m_host.count(), before + 1); // delivered before the call returned
        EXPECT_EQ(m_host.at(before).code, 0);
        EXPECT_EQ(m_host.at(before).text, R"({"blocking":true})");
        EXPECT_EQ(m_host.at(before).thread, std::this_thread::get_id());
    }
    EXPECT_TRUE(m_host.staysAt(blockingCases().size(), 200ms));
}

TEST_F(OperationExports, BlockingFormsReportATimeOutWhenTheTerminalStaysSilent)
{
    m_sim.setStalled(true);
    // No reply comes while the simulator is stalled, so each call must end by the time-out. At 300
    // ms the twelve forms take about 3.6 seconds in all.
    testhooks::setTimeoutOverride(300);
    for (const BlockingCase& b : blockingCases()) {
        SCOPED_TRACE(b.name);
        const std::size_t before = m_host.count();
        const auto start = std::chrono::steady_clock::now();
        b.call(opcases::withSn(b.request, m_sn).c_str());
        const auto waited = std::chrono::steady_clock::now() - start;
        ASSERT_EQ(m_host.count(), before + 1);
        EXPECT_EQ(m_host.at(before).code, 65535);
        EXPECT_EQ(m_host.at(before).text, "CALLBACK TIMEOUT");
        EXPECT_EQ(m_host.at(before).thread, std::this_thread::get_id());
        // Shows that the call really waited, with 10 ms allowed for timer rounding. The upper
        // bound is loose for slow machines.
        EXPECT_GE(waited, 290ms);
        EXPECT_LT(waited, 3s);
    }
}

TEST_F(OperationExports, ExportedNamesAreExactlyThoseOfTheCatalogue)
{
    // Spelling and case both count: setCurrentResolutio must exist and setCurrentResolution must
    // not, and the same holds for GetReBootTask and getReBootTask.
    for (const char* present : {"zlGetWifiCurrentStatusAsyncW", "getWifiCurrentStatus",
             "zlGetVPNConnectInfo", "zlSetVPNConnectInfo", "zlGetVPNConnectInfoAsyncW",
             "GetReBootTask", "SetReBootTask", "setCurrentResolutio", "zlSetCurrentResolutioAsync",
             "GetSpliceInfo", "SetSpliceInfo", "zlGetSpliceInfoAsyncW", "zlGetLoraInfoAsync",
             "zlGetLoraInfoAsyncW", "zlGetTimingVolumeAsync", "zlSetTimingVolumeAsyncW",
             "addCollector", "getMonitorInfoByReceiverIndex", "zlStartGetAvailableMemoryDataAsync"})
        EXPECT_NE(exported(present), nullptr) << present;
    // Names that one might expect by analogy, such as the narrow twin of
    // zlGetWifiCurrentStatusAsyncW.
    for (const char* absent : {"zlGetWifiCurrentStatusAsync", "zlRebootAsync", "zlRebootAsyncW",
             "reboot", "getVPNConnectInfo", "setVPNConnectInfo", "getLoraInfo", "getTimingVolume",
             "setTimingVolume", "setCurrentResolution", "zlSetCurrentResolutionAsync",
             "getReBootTask", "setReBootTask", "getSpliceInfo"})
        EXPECT_EQ(exported(absent), nullptr) << absent;
}

TEST_F(OperationExports, TheRemoteCareAndBindingExportsWriteTheirBeginLines)
{
    m_sim.setScript([](const SimFrame& req) { return SimAnswer::reply(req, 0, "{}"); });
    const std::string request
        = opcases::withSn(R"({"sn":"@SN@","requestInfo":{"language":"en"}})", m_sn);
    zlGetTendraConfigInfoAsync(request.c_str(), &hostCallback);
    // Waits for the answer before the log is read, because this call returns early; getBindPlayer
    // blocks and needs no wait.
    ASSERT_TRUE(m_host.waitFor(1, 3s));
    getBindPlayer(opcases::withSn(R"({"sn":"@SN@"})", m_sn).c_str(), &hostCallback);
    ASSERT_EQ(m_host.count(), 2u);
    const std::string log = logText();
    // Only the presence of each piece of text is checked, not the order of the lines.
    EXPECT_NE(log.find("zlGetTendraConfigInfoAsync:"), std::string::npos);
    EXPECT_NE(log.find("getTendraConfigInfo begin"), std::string::npos);
    EXPECT_NE(log.find("getBindPlayer begin"), std::string::npos);
}

} // namespace
