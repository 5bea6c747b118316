// TarsicCoreAsync::zlGetTerminalFileMD5Async, the static through which the demo's API test
// window asks a terminal for the MD5 of one of its files: with the SDK started under a temporary
// root and two terminal simulators on loopback (the command port and the system-settings port),
// the request goes on the second channel only, the terminal's answer comes back unchanged, and
// a missing log-in or a request of the wrong shape is answered before anything is sent. The SDK
// tests run in a network namespace of their own: the started SDK also asks its (placeholder)
// cloud hosts, and those look-ups stay there.
#include "callbackrecorder.h"
#include "coreexport.h"
#include "netns.h"
#include "tempdir.h"
#include "terminalsimulator.h"

#include "datamanager/datamanager.h"
#include "tarsiccore/tarsiccore.h"
#include "tarsiccoreasync/tarsiccoreasync.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;
using testsupport::SimAnswer;
using testsupport::SimFrame;
using testsupport::TerminalSimulator;

namespace {

void startSdk()
{
    static testsupport::TempDir dir;
    static const int started
        = TarsicCoreAsync::zlInit((dir.path() + "/sdk").c_str(), "credentials");
    ASSERT_EQ(started, 0);
}

// A terminal on two simulators, connected and logged in on both channels of the started SDK.
class TwoChannelTerminal {
public:
    // Call through ASSERT_NO_FATAL_FAILURE.
    void connect()
    {
        startSdk();
        ASSERT_TRUE(TarsicCore::getInstance().isInitialised());
        TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
        m_sn = "MD5-" + std::to_string(::getpid()) + "-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        DataManager::getInstance().setMapValueFromSN(m_sn,
            {{TarsicFieldName::sn, m_sn}, {TarsicFieldName::ip, "127.0.0.1"},
                {TarsicFieldName::tcpPort, std::to_string(m_command.port())},
                {TarsicFieldName::syssetTcpPort, std::to_string(m_sysset.port())}});
        for (EnTerminalTcpMode mode : {TCP_MODE_COMMAND, TCP_MODE_SYSSET}) {
            TarsicRequestData connect(WHAT_CONNECT, m_sn, "");
            connect.tcpMode = mode;
            CallbackRecorder connected;
            TarsicCore::getInstance().requester().request(connect, connected.callback());
            ASSERT_TRUE(connected.waitFor(1, 3s));
            ASSERT_EQ(connected.at(0).code, 65297);
            TarsicCoreCommon::setTerminalStates(m_sn, mode, LoginedBySelf);
        }
        ASSERT_TRUE(m_sysset.waitForAccepted(1, 3s));
        m_connected = true;
    }

    ~TwoChannelTerminal()
    {
        if (!m_connected)
            return;
        for (EnTerminalTcpMode mode : {TCP_MODE_COMMAND, TCP_MODE_SYSSET}) {
            TarsicRequestData close(WHAT_DISCONNECT, m_sn, "");
            close.tcpMode = mode;
            CallbackRecorder closed;
            TarsicCore::getInstance().requester().request(close, closed.callback());
            closed.waitFor(1, 3s);
        }
    }

    std::string request(const std::string& url) const
    {
        return nlohmann::json {{"sn", m_sn}, {"data", {{"url", url}}}}.dump();
    }

    TerminalSimulator m_command {{"127.0.0.1", 0}};
    TerminalSimulator m_sysset {{"127.0.0.1", 0}};
    std::string m_sn;
    bool m_connected = false;
};

TEST(TerminalFileMD5Static, AsksTheTerminalOnTheSecondChannelAndPassesItsAnswerOn)
{
    TARSIC_RUN_IN_NETNS();
    TwoChannelTerminal t;
    ASSERT_NO_FATAL_FAILURE(t.connect());
    struct Case {
        const char* url;
        std::uint16_t code; // the terminal's
        const char* answer;
    };
    const Case cases[] = {
        {"/sdcard/example.mp4", 0, R"({"md5":"d41d8cd98f00b204e9800998ecf8427e"})"},
        {u8"/sdcard/节目 1/a b.png", 0, u8R"({"md5":"0cc175b9c0f1b6a831c399e269772661","t":"é"})"},
        {"/sdcard/none.mp4", 2004, R"({"message":"file not found"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        t.m_command.clearReceived();
        t.m_sysset.clearReceived();
        t.m_sysset.setScript(
            [&c](const SimFrame& req) { return SimAnswer::reply(req, c.code, c.answer); });
        CallbackRecorder host;
        TarsicCoreAsync::zlGetTerminalFileMD5Async(t.request(c.url).c_str(), host.callback());
        ASSERT_TRUE(host.waitFor(1, 3s));
        const std::vector<SimFrame> sent = t.m_sysset.requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].what, 2);
        EXPECT_EQ(sent[0].requestType(), 1);
        EXPECT_EQ(sent[0].requestAction(), 5);
        EXPECT_EQ(nlohmann::json::parse(sent[0].payload), nlohmann::json({{"url", c.url}}));
        EXPECT_TRUE(t.m_command.requests().empty());
        EXPECT_EQ(host.at(0).code, c.code);
        EXPECT_EQ(host.at(0).text, c.answer);
        EXPECT_TRUE(host.staysAt(1, 50ms));
    }
}

TEST(TerminalFileMD5Static, WithoutALogInOrWithABadRequestItAnswersAtOnceAndSendsNothing)
{
    TARSIC_RUN_IN_NETNS();
    TwoChannelTerminal t;
    ASSERT_NO_FATAL_FAILURE(t.connect());
    struct Case {
        const char* name;
        std::string request;
        bool loggedIn;
        std::uint16_t code;
    };
    const Case cases[] = {
        {"no log-in on the second channel", t.request("/sdcard/a.mp4"), false, 65350},
        {"url not a text", nlohmann::json {{"sn", t.m_sn}, {"data", {{"url", 7}}}}.dump(), true,
            16},
        {"not JSON", "{sn}", true, 16},
        {"empty", "", true, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TarsicCoreCommon::setTerminalStates(
            t.m_sn, TCP_MODE_SYSSET, c.loggedIn ? LoginedBySelf : IsConnectedButUnLogined);
        CallbackRecorder host;
        TarsicCoreAsync::zlGetTerminalFileMD5Async(c.request.c_str(), host.callback());
        ASSERT_EQ(host.count(), 1u); // before the call returned
        EXPECT_EQ(host.at(0).code, c.code);
        EXPECT_EQ(host.at(0).thread, std::this_thread::get_id());
        if (c.code == 65350) {
            EXPECT_EQ(host.at(0).text, "not logined");
        }
    }
    EXPECT_FALSE(t.m_sysset.waitForRequests(1, 100ms));
    EXPECT_TRUE(t.m_command.requests().empty());
}

// Hosts keep the one C function of that name, the MD5 of a local file; the terminal's digest is
// the static's alone.
TEST(TerminalFileMD5Export, OnlyTheStaticReachesTheTerminalsDigest)
{
    EXPECT_EQ(testsupport::exported("zlGetTerminalFileMD5Async"), nullptr);
    EXPECT_EQ(testsupport::exported("zlGetTerminalFileMD5AsyncW"), nullptr);
    EXPECT_NE(testsupport::exported("zlGetFileMD5Async"), nullptr);
}

} // namespace
