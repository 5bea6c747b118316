// The running-log path read against the terminal simulator, through the gated requester and the
// transport: the one frame it sends, the reply it passes on unchanged, the log-in gate and
// unreadable requests.
#include "runninglogger/runninglogger.h"

#include "callbackrecorder.h"
#include "datamanager/datamanager.h"
#include "programlog.h"
#include "simulatorlink.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"
#include "tempdir.h"
#include "terminalsimulator.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;
using testsupport::SimAnswer;
using testsupport::SimFrame;
using testsupport::TerminalSimulator;

namespace {

class RunningLoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::programLog("runninglogger.log");
        m_requester = testsupport::loopbackRequester(m_sim.port());
        m_logger = std::make_unique<RunningLogger>(*m_requester, DataManager::getInstance());
        m_sn = "RUNLOG-" + std::to_string(::getpid());
        ASSERT_NO_FATAL_FAILURE(testsupport::logInAt(*m_requester, m_sn));
    }

    void TearDown() override
    {
        m_logger.reset();
        m_requester.reset();
    }

    CallbackRecorder run(const std::string& request)
    {
        CallbackRecorder rec;
        m_logger->getRunningLogPath(request, rec.callback());
        return rec;
    }

    std::string request() const { return R"({"sn":")" + m_sn + R"("})"; }

    TerminalSimulator m_sim {{"127.0.0.1", 0}};
    std::unique_ptr<TarsicRequester> m_requester;
    std::unique_ptr<RunningLogger> m_logger;
    std::string m_sn;
};

// One frame 89/2/5 with an empty payload per request; the terminal's code and text come back
// unchanged, once.
TEST_F(RunningLoggerTest, SendsOneFrameAndPassesTheTerminalsReplyOn)
{
    struct Reply {
        std::uint16_t code;
        std::string text;
    };
    const std::vector<Reply> replies = {
        {0, R"({"path":"/sdcard/quil/tarsic_terminal/running_log"})"},
        {0, ""},
        {1234, "terminal says no"},
        {0, R"({"path":"/日志/运行"})"},
    };
    for (const Reply& reply : replies) {
        SCOPED_TRACE(reply.text);
        m_sim.setScript(
            [&](const SimFrame& req) { return SimAnswer::reply(req, reply.code, reply.text); });
        const std::size_t before = m_sim.requests().size();
        CallbackRecorder rec = run(request());
        ASSERT_TRUE(rec.waitFor(1, 3s));
        EXPECT_EQ(rec.at(0).code, reply.code);
        EXPECT_EQ(rec.at(0).text, reply.text);
        EXPECT_TRUE(rec.staysAt(1, 50ms));
        const std::vector<SimFrame> frames = m_sim.requests();
        ASSERT_EQ(frames.size(), before + 1);
        const SimFrame& f = frames.back();
        EXPECT_EQ(f.what, 89);
        EXPECT_EQ(f.requestType(), 2);
        EXPECT_EQ(f.requestAction(), 5);
        EXPECT_EQ(f.requestParam(), 0);
        EXPECT_EQ(f.payload, "");
    }
}

// A terminal that is not logged in on the command channel: 65350 before the call returns,
// nothing sent.
TEST_F(RunningLoggerTest, WithoutLogInAnswers65350AtOnceAndSendsNothing)
{
    for (TerminalState state :
        {NotConnected, IsConnectedButUnLogined, LoginedByOther, PasswordError, PasswordChanged}) {
        TarsicCoreCommon::setTerminalStates(m_sn, TCP_MODE_COMMAND, state);
        CallbackRecorder rec = run(request());
        ASSERT_EQ(rec.count(), 1u);
        EXPECT_EQ(rec.at(0).code, 65350);
        EXPECT_EQ(rec.at(0).text, "not logined");
        EXPECT_EQ(rec.at(0).thread, std::this_thread::get_id());
    }
    // A serial number the state table has never seen is not logged in either.
    CallbackRecorder unknown = run(R"({"sn":"never-seen"})");
    ASSERT_EQ(unknown.count(), 1u);
    EXPECT_EQ(unknown.at(0).code, 65350);
    EXPECT_TRUE(unknown.staysAt(1, 100ms));
    EXPECT_TRUE(m_sim.requests().empty());
}

TEST_F(RunningLoggerTest, UnreadableRequestsAnswer16AndSendNothing)
{
    for (const char* text : {"", "sn", "{}", R"({"sn":5})", "[]"}) {
        SCOPED_TRACE(text);
        CallbackRecorder rec = run(text);
        ASSERT_EQ(rec.count(), 1u);
        EXPECT_EQ(rec.at(0).code, 16);
        EXPECT_FALSE(rec.at(0).text.empty());
    }
    EXPECT_TRUE(m_sim.requests().empty());
}

} // namespace
