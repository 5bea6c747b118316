/*
 * Checks the log-in gate of TarsicRequester, first against a fake transport that records what
 * reaches it, then against a TcpHelper talking to a simulated terminal on a loopback address. The
 * gate reads its states from TarsicCoreCommon, which is shared by the tests of one process, so
 * each test takes an sn of its own from uniqueSn and sets the state it needs by hand. Refusals are
 * read right after the call, while answers from the simulated terminal are waited for.
 */
#include "tarsicrequester/tarsicrequester.h"

#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"
#include "tcp/itcphelper.h"
#include "tcp/tcphelper.h"

#include "callbackrecorder.h"
#include "terminalsimulator.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;

namespace {

// Records what reaches the transport and answers (0, "sent") at once.
class FakeTransport : public ITcpHelper {
public:
    // Held apart from the transport, because the requester takes the transport over by unique_ptr
    // and the test still has to read what arrived.
    struct Shared {
        std::vector<TarsicRequestData> sent;
        std::vector<bool> hadCallback;
    };
    explicit FakeTransport(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
    }
    void request(const TarsicRequestData& record, ResultCallback callback) override
    {
        m_shared->sent.push_back(record);
        m_shared->hadCallback.push_back(static_cast<bool>(callback));
        // Called without a test for empty: the requester hands on its own wrapper even when its
        // caller gave nullptr.
        callback(0, "sent");
    }

private:
    std::shared_ptr<Shared> m_shared;
};

std::string uniqueSn(const std::string& base)
{
    // One counter serves every base, so with process id 4711 the first two calls for GATE give
    // GATE-4711-1 and GATE-4711-2. The process id keeps test processes running side by side apart.
    static int n = 0;
    return base + "-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

class Gate : public ::testing::Test {
protected:
    // Must stay above requester, whose initializer passes this pointer to the transport.
    std::shared_ptr<FakeTransport::Shared> shared = std::make_shared<FakeTransport::Shared>();
    TarsicRequester requester {std::make_unique<FakeTransport>(shared)};
};

TEST_F(Gate, OnlyLoginedBySelfLetsOrdinaryCommandsThrough)
{
    for (TerminalState state :
        {NotConnected, IsConnectedButUnLogined, LoginedByOther, PasswordError, PasswordChanged}) {
        const std::string sn = uniqueSn("GATE");
        TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_COMMAND, state);
        CallbackRecorder rec;
        requester.request(TarsicRequestData(24, 5, sn, "{}"), rec.callback());
        // No wait is needed, since a refusal is answered before request returns. The assertion
        // ends the test here if there is none, before at(0) is read.
        ASSERT_EQ(rec.count(), 1u) << state;
        EXPECT_EQ(rec.at(0).code, 65350);
        EXPECT_EQ(rec.at(0).text, "not logined");
        // The refusal must come on the calling thread, not on one of the transport.
        EXPECT_EQ(rec.at(0).thread, std::this_thread::get_id());
    }
    EXPECT_TRUE(shared->sent.empty());

    const std::string sn = uniqueSn("GATE");
    TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_COMMAND, LoginedBySelf);
    CallbackRecorder rec;
    requester.request(TarsicRequestData(24, 5, sn, "{}"), rec.callback());
    ASSERT_EQ(shared->sent.size(), 1u);
    EXPECT_EQ(rec.at(0).text, "sent");

    // The same read on channel 1, which has no entry: refused, and the entry is made.
    TarsicRequestData other(24, 5, sn, "{}");
    // The log-in set above counts for the command channel alone, as the gate looks up the pair of
    // sn and channel.
    other.tcpMode = TCP_MODE_SYSSET;
    CallbackRecorder refused;
    requester.request(other, refused.callback());
    EXPECT_EQ(refused.at(0).code, 65350);
    // Still the one command sent on the command channel.
    EXPECT_EQ(shared->sent.size(), 1u);
    EXPECT_EQ(TarsicCoreCommon::copyTerminalStates()[sn][TCP_MODE_SYSSET], NotConnected);
}

TEST_F(Gate, LoginConnectAndDisconnectPassWhateverTheState)
{
    const std::string sn = uniqueSn("NEVER-SEEN");
    // No state is ever set for this sn, so only the exemption of the three commands can let them
    // through. The disconnect goes last and is therefore sent[2] below.
    for (unsigned short what : {WHAT_LOGIN, WHAT_CONNECT, WHAT_DISCONNECT}) {
        CallbackRecorder rec;
        requester.request(TarsicRequestData(what, sn, "{}"), rec.callback());
        EXPECT_EQ(rec.at(0).text, "sent") << what;
    }
    ASSERT_EQ(shared->sent.size(), 3u);
    EXPECT_EQ(shared->sent[2].what, WHAT_DISCONNECT);
}

TEST_F(Gate, EmptyCallbacksNeitherThrowNorStopTheRequest)
{
    const std::string sn = uniqueSn("EMPTY");
    // Refused with nobody to tell: the gate tests the callback before calling it.
    EXPECT_NO_THROW(requester.request(TarsicRequestData(24, 5, sn, "{}"), nullptr));
    EXPECT_TRUE(shared->sent.empty());
    TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_COMMAND, LoginedBySelf);
    EXPECT_NO_THROW(requester.request(TarsicRequestData(24, 5, sn, "{}"), nullptr));
    ASSERT_EQ(shared->sent.size(), 1u);
    EXPECT_TRUE(shared->hadCallback[0]); // the forwarding wrapper, which drops the answer
}

TEST(TarsicRequesterOverTheTransport, RefusedCommandsNeverReachTheTerminal)
{
    // Port 0 lets the system pick a free port, which the lookup below reads back through
    // sim.port().
    testsupport::TerminalSimulator sim({"127.0.0.1", 0});
    TcpHelperOptions options;
    // Far longer than the test, so that no periodic heartbeat disturbs the counts of requests.
    options.heartbeatInterval = 1h;
    options.lookup = [&](const std::string&) {
        StoredTerminal t;
        t.ip = "127.0.0.1";
        t.tcpPort = sim.port();
        return t;
    };
    TarsicRequester requester(std::make_unique<TcpHelper>(options));
    const std::string sn = uniqueSn("LIVE");
    CallbackRecorder conn;
    requester.request(TarsicRequestData(WHAT_CONNECT, sn, ""), conn.callback());
    ASSERT_TRUE(conn.waitFor(1, 3s));
    EXPECT_EQ(conn.at(0).code, 65297);

    CallbackRecorder login;
    requester.request(TarsicRequestData(WHAT_LOGIN, 0, sn, "{}"), login.callback());
    ASSERT_TRUE(login.waitFor(1, 3s));
    // The answered log-in has not made the state LoginedBySelf here, so an ordinary command is
    // still refused; the test sets that state itself further down.
    CallbackRecorder refused;
    requester.request(TarsicRequestData(24, 5, sn, "{}"), refused.callback());
    ASSERT_EQ(refused.count(), 1u);
    EXPECT_EQ(refused.at(0).code, 65350);
    // Gives a command that slipped through the gate time to arrive before the count is taken.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sim.requests().size(), 1u); // the log-in only

    TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_COMMAND, LoginedBySelf);
    CallbackRecorder read;
    requester.request(TarsicRequestData(24, 5, sn, "{}"), read.callback());
    ASSERT_TRUE(read.waitFor(1, 3s));
    EXPECT_EQ(read.at(0).code, 0);
    // The log-in and this read; the refused command in between adds nothing.
    EXPECT_EQ(sim.requests().size(), 2u);
}

TEST(TarsicRequesterOverTheTransport, DefaultTransportConnectsToTheNamedAddressOnPort16603)
{
    // Port 16603 on an address of its own, so that parallel tests do not collide; the store
    // (not opened here) is asked for the stored fields and answers empty.
    testsupport::TerminalSimulator sim({"127.61.9.4", 16603});
    TarsicRequester requester;
    TarsicRequestData connect(WHAT_CONNECT, uniqueSn("DEFAULT"), "");
    // The address comes with the request, the port from the default transport, so the simulator
    // has to listen on exactly this pair.
    connect.ip = "127.61.9.4";
    CallbackRecorder conn;
    requester.request(connect, conn.callback());
    ASSERT_TRUE(conn.waitFor(1, 3s));
    EXPECT_EQ(conn.at(0).code, 65297);
    EXPECT_TRUE(sim.waitForAccepted(1, 3s));
}

} // namespace
