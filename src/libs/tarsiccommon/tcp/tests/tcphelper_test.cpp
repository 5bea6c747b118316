// The connection table against the terminal simulator on loopback: connect answers, exact
// frames, reply matching, reassembly, heartbeats, closes and hostile streams: replies cut by
// the terminal's close, lying length fields and floods of frames nobody asked for.
#include "datamanager/datamanager.h"
#include "tcp/protocolanalysis.h"
#include "tcp/sequencecounter.h"
#include "tcp/tcpclient.h"
#include "tcp/tcphelper.h"

#include "servedwait/servedcondition.h"

#include "callbackrecorder.h"
#include "casename.h"
#include "programlog.h"
#include "spdlogger/spdlogger.h"
#include "tempdir.h"
#include "terminalsimulator.h"
#include "waituntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <optional>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::CallbackRecorder;
using testsupport::SimAnswer;
using testsupport::SimFrame;
using testsupport::SimReply;
using testsupport::TerminalSimulator;

namespace {

const std::string& logFile()
{
    return testsupport::programLog("transport.log");
}

std::string logText()
{
    return testsupport::logTextOf(logFile());
}

TarsicRequestData connectRecord(const std::string& sn, EnTerminalTcpMode mode = TCP_MODE_COMMAND)
{
    TarsicRequestData r(WHAT_CONNECT, sn, "");
    r.tcpMode = mode;
    return r;
}

TarsicRequestData readRecord(const std::string& sn, const std::string& data = "{}")
{
    return TarsicRequestData(24, 5, sn, data);
}

// The process's threads now; after a fault the count must come back to it (or below).
std::size_t threadCount()
{
    return testsupport::processThreadNames().size();
}

bool threadsBackTo(std::size_t count)
{
    return testsupport::waitUntil([count] { return threadCount() <= count; }, 3s);
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A reply to the request of that sequence, as the terminal would write it.
SimFrame replyTo(int sequence, const std::string& payload)
{
    SimFrame reply;
    reply.sequence = sequence;
    reply.what = 24;
    reply.arg2 = SimFrame::replyArg2(0, 0, 2);
    reply.payload = payload;
    return reply;
}

class TcpHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        logFile();
        makeHelper(1h);
    }

    void makeHelper(std::chrono::milliseconds heartbeat, int idleMs = 15000)
    {
        m_helper.reset();
        TcpHelperOptions options;
        options.heartbeatInterval = heartbeat;
        options.idleTimeoutMs = idleMs;
        options.connectTimeoutMs = 2000;
        options.lookup = [this](const std::string& sn) {
            StoredTerminal t;
            t.ip = "127.0.0.1";
            t.tcpPort = sn == "NOWHERE" ? m_deadPort : m_sim.port();
            t.syssetTcpPort = m_sysset.port();
            return t;
        };
        m_helper = std::make_unique<TcpHelper>(options);
    }

    // Connects sn (channel 0), waits for 65297 and for the simulator to have the connection
    // (the client may hear of it before the simulator's accept has run).
    CallbackRecorder connected(const std::string& sn = "SN1")
    {
        const std::size_t before = m_sim.acceptedConnections();
        CallbackRecorder rec;
        m_helper->request(connectRecord(sn), rec.callback());
        EXPECT_TRUE(rec.waitFor(1, 3s));
        EXPECT_EQ(rec.at(0).code, 65297);
        EXPECT_TRUE(m_sim.waitForAccepted(before + 1, 3s));
        return rec;
    }

    // After a close: sn connects again and its next request is answered; that answer.
    testsupport::RecordedAnswer reconnectAndRequest(const std::string& sn = "SN1")
    {
        CallbackRecorder again;
        m_helper->request(connectRecord(sn), again.callback());
        if (!again.waitFor(1, 3s) || again.at(0).code != 65297) {
            ADD_FAILURE() << sn << " did not connect again";
            return {};
        }
        CallbackRecorder next;
        m_helper->request(readRecord(sn), next.callback());
        if (!next.waitFor(1, 3s)) {
            ADD_FAILURE() << sn << " had no answer after connecting again";
            return {};
        }
        return next.at(0);
    }

    TerminalSimulator m_sim {{"127.0.0.1", 0}};
    TerminalSimulator m_sysset {{"127.0.0.1", 0}};
    std::uint16_t m_deadPort = [] {
        // A port that was just free: nothing listens there.
        TerminalSimulator probe({"127.0.0.1", 0});
        return probe.port();
    }();
    std::unique_ptr<TcpHelper> m_helper;
};

TEST_F(TcpHelperTest, ConnectAnswersOnTheChannelThreadAndAlreadyConnectedAtOnce)
{
    CallbackRecorder first;
    m_helper->request(connectRecord("SN1"), first.callback());
    ASSERT_TRUE(first.waitFor(1, 3s));
    EXPECT_EQ(first.at(0).code, 65297);
    EXPECT_EQ(first.at(0).text, "Success");
    EXPECT_EQ(first.at(0).threadName, "tarsic-cb");
    ASSERT_TRUE(m_sim.waitForAccepted(1, 3s));

    CallbackRecorder second;
    m_helper->request(connectRecord("SN1"), second.callback());
    ASSERT_EQ(second.count(), 1u); // before request returned
    EXPECT_EQ(second.at(0).code, 65298);
    EXPECT_EQ(second.at(0).text, "AlreadyConnection");
    EXPECT_EQ(second.at(0).thread, std::this_thread::get_id());

    // The newest connect callback hears the later close.
    m_sim.closeConnections();
    ASSERT_TRUE(second.waitFor(2, 3s));
    EXPECT_EQ(second.at(1).code, 65300);
    EXPECT_EQ(second.at(1).text, "RemoteHostClosedError");
    EXPECT_TRUE(first.staysAt(1, 100ms));
}

TEST_F(TcpHelperTest, ConnectToNothingFailsOnce)
{
    CallbackRecorder rec;
    m_helper->request(connectRecord("NOWHERE"), rec.callback());
    ASSERT_TRUE(rec.waitFor(1, 3s));
    EXPECT_EQ(rec.at(0).code, 65304);
    EXPECT_EQ(rec.at(0).text, "SocketTimeoutError");
    EXPECT_TRUE(rec.staysAt(1, 200ms));
    CallbackRecorder req;
    m_helper->request(readRecord("NOWHERE"), req.callback());
    ASSERT_EQ(req.count(), 1u);
    EXPECT_EQ(req.at(0).code, 65349);
}

TEST_F(TcpHelperTest, AddressInTheRequestUsesPort16603AndChannelOneTheSyssetPort)
{
    // Port 16603 on an address of its own, so that parallel tests do not collide.
    TerminalSimulator fixed({"127.61.3.7", 16603});
    TarsicRequestData r = connectRecord("SN1");
    r.ip = "127.61.3.7";
    CallbackRecorder rec;
    m_helper->request(r, rec.callback());
    ASSERT_TRUE(rec.waitFor(1, 3s));
    EXPECT_EQ(rec.at(0).code, 65297);
    EXPECT_TRUE(fixed.waitForConnections(1, 1s));

    CallbackRecorder sysset;
    m_helper->request(connectRecord("SN1", TCP_MODE_SYSSET), sysset.callback());
    ASSERT_TRUE(sysset.waitFor(1, 3s));
    EXPECT_EQ(sysset.at(0).code, 65297);
    EXPECT_TRUE(m_sysset.waitForConnections(1, 1s));

    // Each channel's requests use that channel's connection.
    TarsicRequestData onOne = readRecord("SN1");
    onOne.tcpMode = TCP_MODE_SYSSET;
    CallbackRecorder reply;
    m_helper->request(onOne, reply.callback());
    ASSERT_TRUE(reply.waitFor(1, 3s));
    EXPECT_EQ(m_sysset.requests().size(), 1u);
    EXPECT_EQ(fixed.requests().size(), 0u);
}

// A request sent without a callback is forgotten once its reply comes: its slot among the waiting
// requests would otherwise stay for the life of the connection.
TEST_F(TcpHelperTest, AReplyFreesTheSlotOfARequestWithoutCallback)
{
    auto conn = connected();
    m_helper->request(readRecord("SN1"), nullptr);
    ASSERT_TRUE(m_sim.waitForRequests(1, 3s));
    EXPECT_TRUE(testsupport::waitUntil([&] { return m_helper->waitingRequests("SN1") == 0; }, 3s));
    CallbackRecorder next;
    m_helper->request(readRecord("SN1"), next.callback());
    ASSERT_TRUE(next.waitFor(1, 3s));
    EXPECT_EQ(next.at(0).code, 0);
}

TEST_F(TcpHelperTest, RequestReachesTheSimulatorAsTheExactFrame)
{
    auto conn = connected();
    m_sim.setScript([](const SimFrame& req) {
        return SimAnswer::reply(req, 7, R"({"echo":)" + std::to_string(req.sequence) + "}");
    });
    TarsicRequestData r(24, 5, "SN1", "{\"brightness\":\"\xE4\xBA\xAE\"}");
    r.type = 0x0105;
    r.param = 0x1234;
    CallbackRecorder rec;
    m_helper->request(r, rec.callback());
    ASSERT_TRUE(rec.waitFor(1, 3s));
    auto frames = m_sim.requests();
    ASSERT_EQ(frames.size(), 1u);
    const SimFrame& f = frames[0];
    EXPECT_EQ(f.magic, 0x5155494Cu);
    EXPECT_GE(f.sequence, 4);
    EXPECT_EQ(f.type, 0x5251);
    EXPECT_EQ(f.what, 24);
    EXPECT_EQ(f.arg2, 0x00340505u); // action 5, type low byte 5, param low byte 0x34
    EXPECT_EQ(f.length, static_cast<std::int32_t>(r.data.size()));
    EXPECT_EQ(f.dataCheckSum, 0);
    EXPECT_EQ(f.payload, r.data);
    const std::string wire = testsupport::simEncode(f);
    EXPECT_EQ(f.headerCheckSum, testsupport::simChecksum(wire.data(), 22));
    EXPECT_EQ(rec.at(0).code, 7);
    EXPECT_EQ(rec.at(0).text, R"({"echo":)" + std::to_string(f.sequence) + "}");
    EXPECT_EQ(rec.at(0).threadName, "tarsic-cb");

    // The next request takes the next number.
    CallbackRecorder next;
    m_helper->request(readRecord("SN1"), next.callback());
    ASSERT_TRUE(next.waitFor(1, 3s));
    EXPECT_EQ(m_sim.requests().at(1).sequence, f.sequence + 1);
}

TEST_F(TcpHelperTest, RepliesOutOfOrderReachTheirOwnRequests)
{
    auto conn = connected();
    constexpr int kCount = 20;
    std::vector<SimFrame> held;
    m_sim.setScript([&held](const SimFrame& req) {
        held.push_back(req);
        SimAnswer a;
        if (held.size() < std::size_t(kCount))
            return a;
        // All at once, newest first, in one segment.
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            a.replies.push_back(SimAnswer::replyFrame(*it, 0, "r" + std::to_string(it->sequence)));
        return a;
    });
    std::vector<CallbackRecorder> recs(kCount);
    for (auto& rec : recs)
        m_helper->request(readRecord("SN1"), rec.callback());
    ASSERT_TRUE(m_sim.waitForRequests(kCount, 3s));
    const auto frames = m_sim.requests();
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(recs[i].waitFor(1, 3s)) << i;
        EXPECT_EQ(recs[i].at(0).text, "r" + std::to_string(frames[i].sequence));
        EXPECT_TRUE(recs[i].staysAt(1, 0ms));
    }
}

struct SplitCase {
    const char* name;
    std::size_t segmentSize;
    bool oneSegment;
    int replies;
};

class TcpHelperSplit : public TcpHelperTest, public ::testing::WithParamInterface<SplitCase> { };

TEST_P(TcpHelperSplit, RepliesAreReassembled)
{
    const SplitCase& c = GetParam();
    auto conn = connected();
    const std::string big(3000, 'x');
    std::vector<SimFrame> held;
    m_sim.setScript([&](const SimFrame& req) {
        held.push_back(req);
        SimAnswer a;
        if (held.size() < std::size_t(c.replies))
            return a;
        for (const auto& h : held)
            a.replies.push_back(SimAnswer::replyFrame(h, 0, big + std::to_string(h.sequence)));
        a.oneSegment = c.oneSegment;
        a.segmentSize = c.segmentSize;
        a.segmentGap = c.segmentSize ? 1ms : 0ms;
        return a;
    });
    std::vector<CallbackRecorder> recs(c.replies);
    for (auto& rec : recs)
        m_helper->request(readRecord("SN1"), rec.callback());
    ASSERT_TRUE(m_sim.waitForRequests(c.replies, 3s));
    const auto frames = m_sim.requests();
    for (int i = 0; i < c.replies; ++i) {
        ASSERT_TRUE(recs[i].waitFor(1, 10s)) << i;
        EXPECT_EQ(recs[i].at(0).text, big + std::to_string(frames[i].sequence));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TcpHelperSplit,
    ::testing::Values(SplitCase {"sevenByteSegments", 7, true, 1},
        SplitCase {"headerCutAt10And30", 10, true, 1}, SplitCase {"threeInOneSegment", 0, true, 3},
        SplitCase {"threeAcrossOddSegments", 1013, true, 3},
        SplitCase {"threeSeparateWrites", 0, false, 3}),
    testsupport::caseName);

TEST_F(TcpHelperTest, ReplyCodeFollowsTheTypeByteAndParameter)
{
    struct Case {
        std::uint8_t type;
        std::uint16_t param;
        unsigned short expected;
    };
    const std::vector<Case> cases = {{2, 0, 0}, {2, 9, 9}, {0, 7, 7}, {0, 0, 0}, {5, 65379, 65379}};
    auto conn = connected();
    std::size_t index = 0;
    m_sim.setScript([&](const SimFrame& req) {
        SimAnswer a = SimAnswer::reply(req, 0, "{}");
        a.replies[0].frame.arg2 = SimFrame::replyArg2(cases[index].param, 0, cases[index].type);
        ++index;
        return a;
    });
    for (const auto& c : cases) {
        CallbackRecorder rec;
        m_helper->request(readRecord("SN1"), rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 3s));
        EXPECT_EQ(rec.at(0).code, c.expected) << int(c.type) << "/" << c.param;
    }
}

TEST_F(TcpHelperTest, HeartbeatsLeaveAtTheInjectedInterval)
{
    makeHelper(100ms);
    auto conn = connected();
    ASSERT_TRUE(m_sim.waitForHeartbeats(4, 3s));
    const auto hbs = m_sim.heartbeats();
    for (std::size_t i = 1; i < hbs.size(); ++i) {
        const auto gap = std::chrono::nanoseconds(hbs[i].receivedAtNs - hbs[i - 1].receivedAtNs);
        EXPECT_GT(gap, 60ms);
        EXPECT_LT(gap, 400ms);
    }
    const std::string wire = testsupport::simEncode(hbs[0]);
    const std::string expected(
        "\x4C\x49\x55\x51\0\0\0\0\x4F\x50\x03\0\0\0\0\0\0\0\0\0\0\0\xDD\x01", 24);
    EXPECT_EQ(wire, expected);
    EXPECT_EQ(hbs[0].payload, "");
}

TEST_F(TcpHelperTest, EveryChannelGetsItsHeartbeatWhenPassesComeInSlices)
{
    makeHelper(200ms);
    std::vector<CallbackRecorder> recs;
    for (int i = 0; i < 70; ++i) // more than one slice of a pass
        recs.push_back(connected("HB" + std::to_string(i)));
    // Passes run while the channels connect, so the first channels have several heartbeats
    // before the last has one: count the channels, not the heartbeats.
    const auto channelsWithHeartbeat = [this] {
        std::set<int> connections;
        for (const auto& hb : m_sim.heartbeats())
            connections.insert(hb.connection);
        return connections.size();
    };
    EXPECT_TRUE(testsupport::waitUntil([&] { return channelsWithHeartbeat() == 70u; }, 3s))
        << channelsWithHeartbeat() << " of 70 channels had a heartbeat";
}

TEST_F(TcpHelperTest, FirstHeartbeatLeavesFiveSecondsAfterStart)
{
    const auto start = std::chrono::steady_clock::now();
    m_helper.reset();
    m_helper = std::make_unique<TcpHelper>([this] {
        TcpHelperOptions o;
        o.lookup = [this](const std::string&) {
            StoredTerminal t;
            t.ip = "127.0.0.1";
            t.tcpPort = m_sim.port();
            return t;
        };
        return o;
    }());
    auto conn = connected();
    ASSERT_TRUE(m_sim.waitForHeartbeats(1, 7s));
    const auto after = std::chrono::nanoseconds(m_sim.heartbeats()[0].receivedAtNs
        - std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count());
    EXPECT_GT(after, 4500ms);
    EXPECT_LT(after, 6500ms);
}

TEST_F(TcpHelperTest, ClosedConnectionAnswersEveryWaitingRequestAndThenRefuses)
{
    auto conn = connected();
    m_sim.setStalled(true);
    std::vector<CallbackRecorder> waiting(5);
    for (auto& rec : waiting)
        m_helper->request(readRecord("SN1"), rec.callback());
    ASSERT_TRUE(m_sim.waitForRequests(5, 3s));
    m_sim.closeConnections();
    ASSERT_TRUE(conn.waitFor(2, 3s));
    EXPECT_EQ(conn.at(1).code, 65300);
    for (auto& rec : waiting) {
        ASSERT_TRUE(rec.waitFor(1, 3s));
        EXPECT_EQ(rec.at(0).code, 65300);
        EXPECT_EQ(rec.at(0).text, "RemoteHostClosedError");
    }
    CallbackRecorder after;
    m_helper->request(readRecord("SN1"), after.callback());
    ASSERT_EQ(after.count(), 1u);
    EXPECT_EQ(after.at(0).code, 65349);
    EXPECT_EQ(after.at(0).text, "tcp not connected");
    EXPECT_EQ(after.at(0).thread, std::this_thread::get_id());
    for (auto& rec : waiting)
        EXPECT_TRUE(rec.staysAt(1, 0ms));

    // A reconnect works, and requests of the new connection are not touched by the old close.
    m_sim.setStalled(false);
    EXPECT_EQ(reconnectAndRequest().code, 0);
}

TEST_F(TcpHelperTest, LocalDisconnectAnswersAtOnceAndReports65346Only)
{
    auto conn = connected();
    m_sim.setStalled(true);
    CallbackRecorder pending;
    m_helper->request(readRecord("SN1"), pending.callback());
    ASSERT_TRUE(m_sim.waitForRequests(1, 3s));
    CallbackRecorder disc;
    m_helper->request(TarsicRequestData(WHAT_DISCONNECT, "SN1", ""), disc.callback());
    ASSERT_EQ(disc.count(), 1u);
    EXPECT_EQ(disc.at(0).code, 0);
    EXPECT_EQ(disc.at(0).text, "DisConnectSuccess");
    ASSERT_TRUE(conn.waitFor(2, 3s));
    EXPECT_EQ(conn.at(1).code, 65346);
    EXPECT_TRUE(conn.staysAt(2, 300ms)); // no 65300 follows
    ASSERT_TRUE(pending.waitFor(1, 3s));
    EXPECT_EQ(pending.at(0).code, 65300);
    EXPECT_TRUE(m_sim.waitForConnections(0, 3s));

    // A channel without a client, and a terminal never seen.
    TarsicRequestData other(WHAT_DISCONNECT, "SN1", "");
    other.tcpMode = TCP_MODE_SYSSET;
    CallbackRecorder none;
    m_helper->request(other, none.callback());
    ASSERT_EQ(none.count(), 1u);
    EXPECT_EQ(none.at(0).code, 65349);
    CallbackRecorder unknown;
    m_helper->request(readRecord("NEVER"), unknown.callback());
    ASSERT_EQ(unknown.count(), 1u);
    EXPECT_EQ(unknown.at(0).code, 65349);
}

TEST_F(TcpHelperTest, IdleConnectionIsClosed)
{
    makeHelper(1h, 300);
    auto conn = connected();
    ASSERT_TRUE(conn.waitFor(2, 3s));
    EXPECT_EQ(conn.at(1).code, 65300);
    EXPECT_GT(conn.at(1).at - conn.at(0).at, 200ms);
}

TEST_F(TcpHelperTest, HeartbeatRepliesReachNoCallbackAndLoginRepliesTriggerAHeartbeat)
{
    auto conn = connected();
    m_sim.setScript([](const SimFrame& req) {
        SimAnswer a;
        SimReply hb = SimAnswer::replyFrame(req, 5, "heartbeat");
        hb.frame.what = 3;
        a.replies.push_back(hb); // same sequence, but a heartbeat: ignored
        a.replies.push_back(SimAnswer::replyFrame(req, 0, "login"));
        return a;
    });
    CallbackRecorder rec;
    m_helper->request(TarsicRequestData(WHAT_LOGIN, 0, "SN1", "{}"), rec.callback());
    ASSERT_TRUE(rec.waitFor(1, 3s));
    EXPECT_EQ(rec.at(0).text, "login");
    ASSERT_TRUE(m_sim.waitForHeartbeats(1, 3s)); // sent because the reply's command is 0
    EXPECT_TRUE(rec.staysAt(1, 100ms));
}

TEST_F(TcpHelperTest, PickerFramesGoToTheRegistrationOfTheirOwnTerminal)
{
    auto a = connected("SN-A");
    auto b = connected("SN-B");
    ASSERT_TRUE(m_sim.waitForConnections(2, 3s));
    m_sim.setScript([](const SimFrame& req) {
        SimAnswer ans = SimAnswer::reply(req, 0, "registered");
        ans.replies[0].frame.arg2 = SimFrame::replyArg2(0, 2, 2);
        return ans;
    });
    TarsicRequestData reg(WHAT_PICKER_RECEIVER, 2, "SN-A", "{}");
    CallbackRecorder picker;
    m_helper->request(reg, picker.callback());
    ASSERT_TRUE(picker.waitFor(1, 3s));
    EXPECT_EQ(picker.at(0).text, "registered");

    auto pushed = [](std::uint16_t what, std::uint8_t action, const std::string& text) {
        SimFrame f;
        f.sequence = 0;
        f.what = what;
        f.arg2 = SimFrame::replyArg2(0, action, 2);
        f.payload = text;
        return f;
    };
    // Terminal B pushes first: it has no registration, so nothing is delivered.
    // The newest connection belongs to SN-B.
    m_sim.sendUnsolicited(pushed(36, 2, "from-b"), true);
    // Terminal A's pushes: all of the same kind reach the registration.
    m_sim.setScript(nullptr);
    // Send to every connection but only A's registration may receive anything.
    m_sim.sendUnsolicited(pushed(36, 2, "p1"), false);
    ASSERT_TRUE(picker.waitFor(2, 3s));
    m_sim.sendUnsolicited(pushed(36, 2, "p2"), false);
    ASSERT_TRUE(picker.waitFor(3, 3s));
    // Another command with sequence 0 reaches it once and removes it.
    m_sim.sendUnsolicited(pushed(24, 0, "last"), false);
    ASSERT_TRUE(picker.waitFor(4, 3s));
    m_sim.sendUnsolicited(pushed(36, 2, "late"), false);
    EXPECT_TRUE(picker.staysAt(4, 300ms));
    std::vector<std::string> texts;
    for (const auto& r : picker.all())
        texts.push_back(r.text);
    EXPECT_EQ(texts, (std::vector<std::string> {"registered", "p1", "p2", "last"}));
}

TEST_F(TcpHelperTest, PickerRemoveFrameEndsTheRegistration)
{
    auto conn = connected();
    m_sim.setScript([](const SimFrame& req) {
        SimAnswer ans = SimAnswer::reply(req, 0, "registered");
        ans.replies[0].frame.arg2 = SimFrame::replyArg2(0, 2, 2);
        return ans;
    });
    CallbackRecorder picker;
    m_helper->request(TarsicRequestData(WHAT_PICKER_RECEIVER, 2, "SN1", "{}"), picker.callback());
    ASSERT_TRUE(picker.waitFor(1, 3s));
    SimFrame remove;
    remove.what = 36;
    remove.arg2 = SimFrame::replyArg2(0, 3, 2);
    remove.payload = "removed";
    m_sim.sendUnsolicited(remove);
    ASSERT_TRUE(picker.waitFor(2, 3s));
    EXPECT_EQ(picker.at(1).text, "removed");
    SimFrame more = remove;
    more.arg2 = SimFrame::replyArg2(0, 2, 2);
    m_sim.sendUnsolicited(more);
    EXPECT_TRUE(picker.staysAt(2, 300ms));
}

TEST_F(TcpHelperTest, UnknownAndRepeatedSequencesAreLoggedAndDropped)
{
    auto conn = connected();
    std::vector<SimFrame> seen;
    m_sim.setScript([&seen](const SimFrame& req) {
        seen.push_back(req);
        SimAnswer a = SimAnswer::reply(req, 0, "once");
        a.replies.push_back(SimAnswer::replyFrame(req, 0, "twice")); // same sequence again
        SimFrame stray = req;
        stray.sequence = 999999; // nobody waits for it
        a.replies.push_back(SimAnswer::replyFrame(stray, 0, "stray"));
        return a;
    });
    CallbackRecorder rec;
    m_helper->request(readRecord("SN1"), rec.callback());
    ASSERT_TRUE(rec.waitFor(1, 3s));
    EXPECT_TRUE(rec.staysAt(1, 300ms));
    EXPECT_EQ(rec.at(0).text, "once");
    const std::string log = logText();
    EXPECT_NE(
        log.find("sequence not fount" + std::to_string(seen.at(0).sequence)), std::string::npos);
    EXPECT_NE(log.find("sequence not fount999999"), std::string::npos);
}

struct HostileCase {
    const char* name;
    std::string bytes; // written just before the real reply, in the same write
    bool closes;
    int idleMs = 15000;
};

std::string header(std::int32_t length, std::uint32_t magic = 0x5155494C, std::int32_t seq = 0)
{
    SimFrame f;
    f.magic = magic;
    f.sequence = seq;
    f.lengthOverride = length;
    return testsupport::simEncode(f);
}

class TcpHelperHostile : public TcpHelperTest,
                         public ::testing::WithParamInterface<HostileCase> { };

TEST_P(TcpHelperHostile, StreamIsDroppedOrClosedNeverTrusted)
{
    const HostileCase& c = GetParam();
    makeHelper(1h, c.idleMs);
    auto conn = connected();
    const std::size_t threads = threadCount();
    m_sim.setStalled(true);
    CallbackRecorder pending;
    m_helper->request(readRecord("SN1"), pending.callback());
    ASSERT_TRUE(m_sim.waitForRequests(1, 3s));
    const int sequence = m_sim.requests().at(0).sequence;
    // What becomes of the real reply behind the bytes shows how far they were trusted.
    m_sim.sendRaw(c.bytes + testsupport::simEncode(replyTo(sequence, "real")));
    if (!c.closes) {
        // The connection survives and the real reply still gets through.
        ASSERT_TRUE(pending.waitFor(1, 3s));
        EXPECT_EQ(pending.at(0).text, "real");
        EXPECT_TRUE(conn.staysAt(1, 0ms));
        return;
    }
    // One close for the log-in callback and one for the waiting request, and no reply.
    ASSERT_TRUE(conn.waitFor(2, 3s));
    EXPECT_EQ(conn.at(1).code, 65300);
    ASSERT_TRUE(pending.waitFor(1, 3s));
    EXPECT_EQ(pending.at(0).code, 65300);
    EXPECT_TRUE(m_sim.waitForConnections(0, 3s));
    EXPECT_TRUE(pending.staysAt(1, 100ms));
    EXPECT_TRUE(conn.staysAt(2, 0ms));
    // The next connection starts with a clean stream.
    m_sim.setStalled(false);
    const testsupport::RecordedAnswer next = reconnectAndRequest();
    EXPECT_EQ(next.code, 0);
    EXPECT_EQ(next.text, "{}");
    EXPECT_TRUE(threadsBackTo(threads));
}

INSTANTIATE_TEST_SUITE_P(Cases, TcpHelperHostile,
    ::testing::Values(HostileCase {"wrongMagic", header(4, 0x41414141, 0) + "abcd", false},
        // A wrong magic carrying a waiting sequence still matches nothing: its header reads as 0.
        HostileCase {"wrongMagicWithSequence", header(0, 0x41414141, 4), false},
        HostileCase {"zeroSequenceNoPicker", header(0), false},
        HostileCase {"negativeLength", header(-1), true},
        HostileCase {"oneByteOverTheReceiveBuffer", header(TcpClient::kMaxPayload + 1), true},
        HostileCase {"sixteenMiB", header(16 * 1024 * 1024), true},
        HostileCase {"hugeLength", header(64 * 1024 * 1024 + 1), true},
        HostileCase {"lengthMinInt", header(std::numeric_limits<std::int32_t>::min()), true},
        // A length that says more than comes: the frame never completes, and with the terminal
        // silent the idle check ends it (the real reply's bytes are taken as its payload).
        HostileCase {
            "lengthSaysMoreThenSilence", header(100, 0x5155494C, 999999) + "only-part", true, 500},
        // A length that says less than comes: the rest is read as the start of the next header,
        // whose length field, the real reply's magic, is out of range.
        HostileCase {"lengthSaysLessAndTheRestBreaksTheStream",
            header(4, 0x5155494C, 999999) + "abcd" + "0123456789abcdef", true},
        // ... or, the real reply's sequence number, is in range: the stream waits for a frame
        // that never completes, and the real reply answers nobody.
        HostileCase {"lengthSaysLessAndTheRestLeavesTheStreamAdrift",
            header(4, 0x5155494C, 999999) + "abcd" + "0123456789ab", true, 500}),
    testsupport::caseName);

struct CutCase {
    const char* name;
    std::size_t bytesBeforeTheClose; // of the 64-byte reply (header 24, payload 40)
};

class TcpHelperCutReply : public TcpHelperTest, public ::testing::WithParamInterface<CutCase> { };

// The terminal closes in the middle of a reply: the waiting request and the log-in callback of
// that channel each hear one close; another terminal's request and the same terminal's other
// channel are not touched; after reconnecting the next request works.
TEST_P(TcpHelperCutReply, EachWaitingPartyOfTheChannelHearsOneClose)
{
    const std::string payload(40, 'p');
    const std::size_t cut = GetParam().bytesBeforeTheClose;
    auto a = connected("SN-A");
    auto b = connected("SN-B");
    CallbackRecorder sysset;
    m_helper->request(connectRecord("SN-A", TCP_MODE_SYSSET), sysset.callback());
    ASSERT_TRUE(sysset.waitFor(1, 3s));
    ASSERT_EQ(sysset.at(0).code, 65297);
    ASSERT_TRUE(m_sysset.waitForAccepted(1, 3s));
    const std::size_t threads = threadCount();
    m_sim.setScript([&](const SimFrame& req) {
        if (req.payload == R"({"held":1})")
            return SimAnswer::none();
        if (req.payload != R"({"cut":1})")
            return SimAnswer::reply(req, 0, "after");
        SimAnswer answer;
        SimReply cutReply;
        cutReply.raw = testsupport::simEncode(SimAnswer::replyFrame(req, 0, payload).frame);
        cutReply.raw.resize(cut);
        answer.replies.push_back(cutReply);
        answer.closeAfter = true;
        return answer;
    });
    m_sysset.setStalled(true);

    CallbackRecorder other;
    m_helper->request(readRecord("SN-B", R"({"held":1})"), other.callback());
    TarsicRequestData onSysset = readRecord("SN-A");
    onSysset.tcpMode = TCP_MODE_SYSSET;
    CallbackRecorder otherChannel;
    m_helper->request(onSysset, otherChannel.callback());
    ASSERT_TRUE(m_sim.waitForRequests(1, 3s));
    ASSERT_TRUE(m_sysset.waitForRequests(1, 3s));
    CallbackRecorder cutOff;
    m_helper->request(readRecord("SN-A", R"({"cut":1})"), cutOff.callback());

    ASSERT_TRUE(cutOff.waitFor(1, 3s));
    EXPECT_EQ(cutOff.at(0).code, 65300);
    EXPECT_EQ(cutOff.at(0).text, "RemoteHostClosedError");
    ASSERT_TRUE(a.waitFor(2, 3s));
    EXPECT_EQ(a.at(1).code, 65300);
    EXPECT_TRUE(cutOff.staysAt(1, 200ms));
    EXPECT_TRUE(a.staysAt(2, 0ms));
    EXPECT_EQ(other.count(), 0u);
    EXPECT_EQ(otherChannel.count(), 0u);
    EXPECT_EQ(b.count(), 1u);
    EXPECT_EQ(sysset.count(), 1u);

    // The requests left waiting still get their own replies (SN-B has the newest connection).
    const std::vector<SimFrame> sent = m_sim.requests();
    const auto held = std::find_if(
        sent.begin(), sent.end(), [](const SimFrame& f) { return f.payload == R"({"held":1})"; });
    ASSERT_NE(held, sent.end());
    m_sim.sendUnsolicited(replyTo(held->sequence, "for-b"));
    ASSERT_TRUE(other.waitFor(1, 3s));
    EXPECT_EQ(other.at(0).text, "for-b");
    m_sysset.sendUnsolicited(replyTo(m_sysset.requests().at(0).sequence, "for-sysset"));
    ASSERT_TRUE(otherChannel.waitFor(1, 3s));
    EXPECT_EQ(otherChannel.at(0).text, "for-sysset");

    const testsupport::RecordedAnswer next = reconnectAndRequest("SN-A");
    EXPECT_EQ(next.code, 0);
    EXPECT_EQ(next.text, "after");
    EXPECT_TRUE(threadsBackTo(threads));
}

INSTANTIATE_TEST_SUITE_P(Cases, TcpHelperCutReply,
    ::testing::Values(CutCase {"inTheHeader", 10}, CutCase {"rightAfterTheHeader", 24},
        CutCase {"halfThePayload", 44}, CutCase {"oneByteShort", 63}),
    testsupport::caseName);

// Tens of thousands of frames nobody asked for, in one burst while a request waits: unknown
// sequences, sequence 0 without a picker registration, heartbeat answers and picker pushes.
// The real reply behind them gets through once, the log hears of a few of them, the
// connection stays and the next request works.
TEST_F(TcpHelperTest, AFloodOfFramesNobodyAskedForLetsTheRealReplyThrough)
{
    auto conn = connected();
    const std::size_t threads = threadCount();
    m_sim.setStalled(true);
    CallbackRecorder pending;
    m_helper->request(readRecord("SN1"), pending.callback());
    ASSERT_TRUE(m_sim.waitForRequests(1, 3s));
    const int sequence = m_sim.requests().at(0).sequence;

    constexpr int kEach = 10000;
    std::string flood;
    for (int i = 0; i < kEach; ++i) {
        flood += testsupport::simEncode(replyTo(2000000 + i, "stray"));
        flood += testsupport::simEncode(replyTo(0, "zero"));
        SimFrame heartbeat;
        heartbeat.type = 0x504F;
        heartbeat.what = 3;
        flood += testsupport::simEncode(heartbeat);
        SimFrame push;
        push.what = WHAT_PICKER_RECEIVER;
        push.arg2 = SimFrame::replyArg2(0, 2, 2);
        push.payload = "pushed";
        flood += testsupport::simEncode(push);
    }
    const std::string line = "sequence not fount";
    const std::size_t linesBefore = occurrences(logText(), line);
    m_sim.sendRaw(flood + testsupport::simEncode(replyTo(sequence, "real")));

    ASSERT_TRUE(pending.waitFor(1, 10s));
    EXPECT_EQ(pending.at(0).code, 0);
    EXPECT_EQ(pending.at(0).text, "real");
    EXPECT_TRUE(conn.staysAt(1, 0ms));
    m_sim.setStalled(false);
    CallbackRecorder next;
    m_helper->request(readRecord("SN1"), next.callback());
    ASSERT_TRUE(next.waitFor(1, 3s));
    EXPECT_EQ(next.at(0).text, "{}");
    EXPECT_TRUE(pending.staysAt(1, 0ms));

    // 30,000 frames matched nothing: a few lines a second tell of them, not one line each.
    const std::size_t lines = occurrences(logText(), line) - linesBefore;
    EXPECT_GE(lines, 1u);
    EXPECT_LT(lines, 1000u);
    EXPECT_TRUE(threadsBackTo(threads));
}

TEST_F(TcpHelperTest, AReplyThatFillsTheReceiveBufferExactlyGetsThrough)
{
    auto conn = connected();
    m_sim.setStalled(true);
    CallbackRecorder pending;
    m_helper->request(readRecord("SN1"), pending.callback());
    ASSERT_TRUE(m_sim.waitForRequests(1, 3s));
    SimFrame reply;
    reply.sequence = m_sim.requests().at(0).sequence;
    reply.what = 24;
    reply.payload = std::string(TcpClient::kMaxPayload, 'x');
    m_sim.sendUnsolicited(reply);
    ASSERT_TRUE(pending.waitFor(1, 5s));
    EXPECT_EQ(pending.at(0).text.size(), std::size_t(TcpClient::kMaxPayload));
    EXPECT_TRUE(conn.staysAt(1, 0ms));
}

TEST_F(TcpHelperTest, TruncatedHeaderWaitsForTheRestAndNeverMakesAFrame)
{
    auto conn = connected();
    m_sim.setStalled(true);
    CallbackRecorder pending;
    m_helper->request(readRecord("SN1"), pending.callback());
    ASSERT_TRUE(m_sim.waitForRequests(1, 3s));
    SimFrame reply;
    reply.sequence = m_sim.requests().at(0).sequence;
    reply.what = 24;
    reply.payload = "joined-reply-text";
    const std::string wire = testsupport::simEncode(reply);
    m_sim.sendRaw(wire.substr(0, 10));
    EXPECT_TRUE(pending.staysAt(0, 200ms));
    m_sim.sendRaw(wire.substr(10, 20));
    EXPECT_TRUE(pending.staysAt(0, 200ms));
    m_sim.sendRaw(wire.substr(30));
    ASSERT_TRUE(pending.waitFor(1, 3s));
    EXPECT_EQ(pending.at(0).text, "joined-reply-text");
}

TEST_F(TcpHelperTest, CallbackExceptionsAreAnsweredOnTheChannelThreadAndItGoesOn)
{
    auto conn = connected();
    CallbackRecorder second;
    auto rec = second.callback();
    std::atomic<int> calls {0};
    m_helper->request(readRecord("SN1"), [&](unsigned short code, const char* text) {
        if (calls++ == 0)
            throw std::runtime_error("module failed");
        rec(code, text);
    });
    ASSERT_TRUE(second.waitFor(1, 3s));
    EXPECT_EQ(second.at(0).code, 1);
    EXPECT_EQ(second.at(0).text, "module failed");
    CallbackRecorder later;
    m_helper->request(readRecord("SN1"), later.callback());
    ASSERT_TRUE(later.waitFor(1, 3s));
    EXPECT_EQ(later.at(0).code, 0);
}

TEST_F(TcpHelperTest, OneNetworkThreadServesEveryConnection)
{
    std::vector<CallbackRecorder> recs;
    for (int i = 0; i < 6; ++i)
        recs.push_back(connected("SN" + std::to_string(i)));
    EXPECT_EQ(testsupport::countThreadsNamed("tarsic-io"), 1u);
    EXPECT_EQ(testsupport::countThreadsNamed("tarsic-hb"), 1u);
    EXPECT_EQ(testsupport::countThreadsNamed("tarsic-cb"), 6u);
    m_helper.reset();
    EXPECT_EQ(testsupport::countThreadsNamed("tarsic-io"), 0u);
    EXPECT_EQ(testsupport::countThreadsNamed("tarsic-cb"), 0u);
    EXPECT_EQ(testsupport::countThreadsNamed("tarsic-hb"), 0u);
}

TEST_F(TcpHelperTest, SecretsAreMaskedInTheLog)
{
    auto conn = connected();
    CallbackRecorder rec;
    m_helper->request(
        readRecord("SN1", R"({"password":"hunter2-secret","sn":"SN1"})"), rec.callback());
    ASSERT_TRUE(rec.waitFor(1, 3s));
    EXPECT_EQ(m_sim.requests().at(0).payload, R"({"password":"hunter2-secret","sn":"SN1"})");
    const std::string log = logText();
    EXPECT_EQ(log.find("hunter2-secret"), std::string::npos);
    // Nor in the hex dump: "hunter2" as hex pairs.
    EXPECT_EQ(log.find("68:75:6e:74:65:72:32"), std::string::npos);
    EXPECT_NE(log.find("******"), std::string::npos);
}

TEST(SequenceCounter, WrapsFromOneMillionBackToFour)
{
    SequenceCounter counter(999999);
    EXPECT_EQ(counter.next(), 999999);
    EXPECT_EQ(counter.next(), 1000000);
    EXPECT_EQ(counter.next(), 4);
    EXPECT_EQ(counter.next(), 5);
    SequenceCounter fresh;
    EXPECT_EQ(fresh.next(), 4);
}

} // namespace

namespace {

// Inside the answer to the first of three replies that came in one segment, a wait (as a
// blocking export makes one) for the answer of a request this answer sends: the channel's
// thread runs the two replies behind it, in order, then its own, and the wait ends with its
// reply; the requests behind the answer leave at once (a held send would wait for the end of
// the batch).
TEST_F(TcpHelperTest, AWaitInsideAnAnswerRunsTheRepliesBehindItInOrder)
{
    connected();
    std::vector<SimFrame> asked;
    std::mutex askedMutex;
    m_sim.setScript([&](const SimFrame& req) {
        std::lock_guard<std::mutex> lock(askedMutex);
        asked.push_back(req);
        if (asked.size() < 3)
            return SimAnswer::none(); // the first two are answered together with the third
        SimAnswer all;
        for (std::size_t i = asked.size() == 3 ? 0 : asked.size() - 1; i < asked.size(); ++i)
            all.replies.push_back(SimAnswer::replyFrame(asked[i], 0, asked[i].payload));
        return all;
    });
    std::mutex orderMutex;
    std::vector<std::string> order;
    const auto note = [&](const std::string& what) {
        std::lock_guard<std::mutex> lock(orderMutex);
        order.push_back(what);
    };
    struct Awaited {
        std::mutex mutex;
        ServedCondition arrived;
        std::string text;
    } awaited;
    std::atomic<bool> waitEnded {false};
    std::atomic<bool> gotIt {false};
    m_helper->request(readRecord("SN1", R"({"n":1})"), [&](unsigned short, const char*) {
        note("1 begins");
        m_helper->request(readRecord("SN1", R"({"n":4})"), [&](unsigned short, const char* text) {
            note("4");
            {
                std::lock_guard<std::mutex> lock(awaited.mutex);
                awaited.text = text;
            }
            awaited.arrived.notifyAll();
        });
        std::unique_lock<std::mutex> lock(awaited.mutex);
        gotIt = awaited.arrived.waitFor(lock, 5s, [&] { return !awaited.text.empty(); });
        lock.unlock();
        note("1 ends");
        waitEnded = true;
    });
    CallbackRecorder second;
    CallbackRecorder third;
    m_helper->request(readRecord("SN1", R"({"n":2})"), [&](unsigned short code, const char* t) {
        note("2");
        second.callback()(code, t);
    });
    m_helper->request(readRecord("SN1", R"({"n":3})"), [&](unsigned short code, const char* t) {
        note("3");
        third.callback()(code, t);
    });
    // The fourth request goes out from inside the first answer; the simulator answers it alone.
    ASSERT_TRUE(testsupport::waitUntil([&] { return waitEnded.load(); }, 6s));
    EXPECT_TRUE(gotIt);
    std::lock_guard<std::mutex> lock(orderMutex);
    EXPECT_EQ(order, (std::vector<std::string> {"1 begins", "2", "3", "4", "1 ends"}));
    EXPECT_EQ(awaited.text, R"({"n":4})");
}

} // namespace

namespace {

constexpr unsigned short kRemoteHostClosed = 65300;

// A request made and waited for as a blocking export does inside an answer: through
// ServedCondition, on the calling thread. Every answer is counted.
// The callbacks share its state, so that one called after the test has let it go is harmless.
class BlockingAnswer {
public:
    ResultCallback callback() const
    {
        return [state = m_state](unsigned short code, const char*) {
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->codes.push_back(code);
            }
            state->arrived.notifyAll();
        };
    }
    // The first code, or none within the bound.
    std::optional<unsigned short> wait(std::chrono::milliseconds bound) const
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        if (!m_state->arrived.waitFor(lock, bound, [&] { return !m_state->codes.empty(); }))
            return std::nullopt;
        return m_state->codes.front();
    }
    std::size_t count() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->codes.size();
    }

private:
    struct State {
        std::mutex mutex;
        ServedCondition arrived;
        std::vector<unsigned short> codes;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Inside an answer on the channel's thread, a wait for a request the terminal never answers:
// the terminal closes the connection meanwhile. The close, queued behind the answer on that
// same thread, answers the waiting request kRemoteHostClosed within the wait, once, and the
// channel's connect callback hears the close once.
TEST_F(TcpHelperTest, AWaitInsideAnAnswerEndsWithTheCloseOfItsConnection)
{
    CallbackRecorder connect = connected();
    m_sim.setScript([](const SimFrame& req) {
        return req.payload == R"({"n":2})" ? SimAnswer::none() : SimAnswer::reply(req, 0, "{}");
    });
    BlockingAnswer inner;
    std::atomic<bool> ended {false};
    std::optional<unsigned short> got;
    Clock::duration took {};
    m_helper->request(readRecord("SN1", R"({"n":1})"), [&](unsigned short, const char*) {
        m_helper->request(readRecord("SN1", R"({"n":2})"), inner.callback());
        const auto start = Clock::now();
        got = inner.wait(5s);
        took = Clock::now() - start;
        ended = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_sim.requests().size() >= 2; }, 3s));
    m_sim.closeConnections();
    ASSERT_TRUE(testsupport::waitUntil([&] { return ended.load(); }, 7s));
    ASSERT_TRUE(got.has_value()) << "the wait ran out";
    EXPECT_EQ(*got, kRemoteHostClosed);
    EXPECT_LT(took, 2s);
    EXPECT_TRUE(inner.count() == 1 && connect.waitFor(2, 2s));
    EXPECT_EQ(connect.at(1).code, kRemoteHostClosed);
    EXPECT_TRUE(connect.staysAt(2, 200ms));
    EXPECT_EQ(inner.count(), 1u);
    EXPECT_EQ(reconnectAndRequest().code, 0);
}

// Inside an answer, the host logs in again on the same channel (disconnect and connect) and
// waits there for the new connection and then for a reply on it: both come within the wait,
// served by the channel's own thread; the request left waiting on the old connection is
// answered kRemoteHostClosed once.
TEST_F(TcpHelperTest, AReconnectInsideAnAnswerIsServedByTheWaitAndTheOldRequestEndsOnce)
{
    connected();
    m_sim.setScript([](const SimFrame& req) {
        return req.payload == R"({"n":2})" ? SimAnswer::none() : SimAnswer::reply(req, 0, "{}");
    });
    BlockingAnswer old;
    BlockingAnswer again;
    BlockingAnswer next;
    std::atomic<bool> ended {false};
    std::optional<unsigned short> connectCode;
    std::optional<unsigned short> nextCode;
    m_helper->request(readRecord("SN1", R"({"n":1})"), [&](unsigned short, const char*) {
        m_helper->request(readRecord("SN1", R"({"n":2})"), old.callback());
        CallbackRecorder disconnect;
        m_helper->request(TarsicRequestData(WHAT_DISCONNECT, "SN1", ""), disconnect.callback());
        m_helper->request(connectRecord("SN1"), again.callback());
        connectCode = again.wait(3s);
        m_helper->request(readRecord("SN1", R"({"n":3})"), next.callback());
        nextCode = next.wait(3s);
        ended = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return ended.load(); }, 8s));
    ASSERT_TRUE(connectCode.has_value());
    EXPECT_EQ(*connectCode, 65297);
    ASSERT_TRUE(nextCode.has_value());
    EXPECT_EQ(*nextCode, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return old.count() >= 1; }, 2s));
    EXPECT_EQ(old.wait(0ms).value_or(0), kRemoteHostClosed);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(old.count(), 1u);
    EXPECT_EQ(again.count(), 1u);
    EXPECT_EQ(next.count(), 1u);
}

} // namespace

namespace {

// A wait inside an answer with a long run of replies queued behind it, each of whose answers
// takes a while (a slow host): the wait runs them, but ends at its time-out all the same, not
// once the run is through; the rest run after it, each once.
TEST_F(TcpHelperTest, AWaitInsideAnAnswerEndsAtItsTimeOutWhileRepliesKeepItBusy)
{
    connected();
    constexpr int kBehind = 100;
    std::atomic<bool> returned {false};
    Clock::duration took {};
    std::atomic<int> ran {0};
    m_helper->request(readRecord("SN1", R"({"n":0})"), [&](unsigned short, const char*) {
        BlockingAnswer never;
        const auto start = Clock::now();
        never.wait(100ms);
        took = Clock::now() - start;
        returned = true;
    });
    for (int i = 1; i <= kBehind; ++i)
        m_helper->request(readRecord("SN1"), [&](unsigned short, const char*) {
            std::this_thread::sleep_for(10ms);
            ++ran;
        });
    ASSERT_TRUE(testsupport::waitUntil([&] { return ran.load() == kBehind; }, 5s));
    EXPECT_TRUE(returned);
    EXPECT_LT(took, 500ms) << "the wait ran on past its time-out";
}

} // namespace

namespace {

// The address a connection is opened to is one version of the terminal's row: while another
// thread stores the terminal's row again and again (as a log-in or a search of another program
// does), each version's address and ports together, no lookup mixes two versions (an old IP
// with a new port would open a connection to a terminal that was never at that address).
TEST(TcpHelperStoredTerminal, TheAddressIsOneVersionOfTheRow)
{
    testsupport::TempDir dir;
    DataManager& store = DataManager::getInstance();
    ASSERT_TRUE(store.init(dir.path() + "/", "tarsiccore.db"));
    struct Version {
        const char* ip;
        std::int64_t tcpPort;
        std::int64_t syssetTcpPort;
        bool privacy;
    };
    const Version versions[]
        = {{"127.0.0.1", 16603, 16605, true}, {"127.0.0.2", 26603, 26605, false}};
    const auto storeVersion = [&store](const Version& v) {
        return store.write("test", [&v](StoreChange& change) {
            return change.storeTerminal("SN1",
                {{TarsicFieldName::ip, v.ip}, {TarsicFieldName::tcpPort, std::to_string(v.tcpPort)},
                    {TarsicFieldName::syssetTcpPort, std::to_string(v.syssetTcpPort)},
                    {TarsicFieldName::privacy, v.privacy ? "1" : "0"}});
        });
    };
    ASSERT_TRUE(storeVersion(versions[0]));
    std::atomic<bool> done {false};
    std::atomic<int> writes {0};
    std::thread writer([&] {
        for (int i = 1; !done; ++i) {
            storeVersion(versions[i % 2]);
            ++writes;
        }
    });
    int mixed = 0;
    const auto until = Clock::now() + 20s;
    int lookups = 0;
    // Enough lookups that the writer has changed the row under many of them (four separate
    // reads mixed two versions in about four lookups of five).
    while ((lookups < 1000 || writes < 100) && Clock::now() < until) {
        const StoredTerminal seen = TcpHelper::storedTerminal("SN1");
        const bool whole
            = std::any_of(std::begin(versions), std::end(versions), [&](const Version& v) {
                  return seen.ip == v.ip && seen.tcpPort == v.tcpPort
                      && seen.syssetTcpPort == v.syssetTcpPort && seen.privacy == v.privacy;
              });
        if (!whole)
            ++mixed;
        ++lookups;
    }
    done = true;
    writer.join();
    store.close();
    EXPECT_GE(writes, 100);
    EXPECT_EQ(mixed, 0) << "of " << lookups << " lookups beside " << writes << " writes";
}

} // namespace
