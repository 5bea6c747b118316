// A terminal that closes in the middle of a reply, seen through an exported operation after
// log-in: the asynchronous and the blocking form each answer the host once with the close, a
// call before the channel is open again is refused at once, and after reconnecting the next
// call works, with no thread left behind.
#include "sdkterminaltest.h"

#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"

#include "tarsiccore/tarsiccore.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"

#include "callbackrecorder.h"
#include "simframe.h"
#include "terminalsimulator.h"
#include "waituntil.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;
using testsupport::SimAnswer;
using testsupport::SimFrame;
using testsupport::SimReply;

namespace {

class TransportFaultExports : public optests::SdkTerminalTest {
protected:
    TransportFaultExports()
        : SdkTerminalTest("TFX")
    {
    }

    void reconnect()
    {
        const std::size_t accepted = m_sim.acceptedConnections();
        CallbackRecorder connect;
        TarsicCore::getInstance().requester().request(
            TarsicRequestData(WHAT_CONNECT, m_sn, ""), connect.callback());
        ASSERT_TRUE(connect.waitFor(1, 3s));
        ASSERT_EQ(connect.at(0).code, 65297);
        ASSERT_TRUE(m_sim.waitForAccepted(accepted + 1, 3s));
        TarsicCoreCommon::setTerminalStates(m_sn, TCP_MODE_COMMAND, LoginedBySelf);
    }
};

TEST_F(TransportFaultExports, AReplyCutByTheTerminalsCloseIsAnsweredOnceAndTheNextCallWorks)
{
    const std::string request = R"({"sn":")" + m_sn + R"("})";
    const std::string reply = R"({"volumeInfo":{"ratio":40}})";
    std::atomic<bool> cut {true};
    m_sim.setScript([&](const SimFrame& req) {
        if (!cut)
            return SimAnswer::reply(req, 0, reply);
        // The header and half the payload, then the close.
        SimReply half;
        half.raw = testsupport::simEncode(SimAnswer::replyFrame(req, 0, reply).frame);
        half.raw.resize(24 + reply.size() / 2);
        SimAnswer answer;
        answer.replies.push_back(half);
        answer.closeAfter = true;
        return answer;
    });
    const std::vector<std::string> threads = testsupport::processThreadNames();
    using Form = void (*)(const char*, ExportCallback);
    const std::pair<const char*, Form> forms[]
        = {{"zlGetVolumeAsync", &zlGetVolumeAsync}, {"getVolume", &getVolume}};
    for (const auto& [name, form] : forms) {
        SCOPED_TRACE(name);
        const std::size_t before = m_host.count();
        cut = true;
        form(request.c_str(), &optests::hostCallback);
        ASSERT_TRUE(m_host.waitFor(before + 1, 3s));
        EXPECT_EQ(m_host.at(before).code, 65300);
        EXPECT_EQ(m_host.at(before).text, "RemoteHostClosedError");
        EXPECT_TRUE(m_host.staysAt(before + 1, 200ms));

        zlGetVolumeAsync(request.c_str(), &optests::hostCallback);
        ASSERT_EQ(m_host.count(), before + 2);
        EXPECT_EQ(m_host.at(before + 1).code, 65349);

        cut = false;
        ASSERT_NO_FATAL_FAILURE(reconnect());
        form(request.c_str(), &optests::hostCallback);
        ASSERT_TRUE(m_host.waitFor(before + 3, 3s));
        EXPECT_EQ(m_host.at(before + 2).code, 0);
        EXPECT_EQ(m_host.at(before + 2).text, reply);
        EXPECT_TRUE(m_host.staysAt(before + 3, 100ms));
    }
    // At most the threads of before: the SDK's own short-lived threads of its start may have
    // ended meanwhile.
    EXPECT_TRUE(testsupport::waitUntil(
        [&threads] { return testsupport::processThreadNames().size() <= threads.size(); }, 3s))
        << ::testing::PrintToString(threads) << " became "
        << ::testing::PrintToString(testsupport::processThreadNames());
}

} // namespace
