// Discovery inside network namespaces that the tests create: the SDK side has three veth
// adapters (two of them allowed by TARSIC_ADAPTERS), the "terminals" answer from a second
// namespace. Addresses exist only there.
#include "tcp/protocolanalysis.h"
#include "udp/udphelper.h"
#include "udp/xudp.h"

#include "netns.h"
#include "spdlogger/spdlogger.h"
#include "stdoutcapture.h"
#include "tempdir.h"
#include "terminalsimulator.h"
#include "testfiles.h"
#include "watchdog.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using testsupport::DiscoveryResponder;

namespace {

const std::string kSearchDatagram(
    "\x4C\x49\x55\x51\xFF\xFF\xFF\xFF\x55\x88\x81\x00\0\0\0\0\0\0\0\0\0\0\x95\x00", 24);

// The replies a search callback receives. The helper keeps the latest broadcast callback until
// it is destroyed or another broadcast replaces it, and its receive threads may still call it
// while a test ends: the callback holds the state it records into, so that the state outlives
// the test's Replies, and signals under the lock.
class Replies {
public:
    SearchResultCallback callback() const
    {
        return [state = m_state](std::string data, std::string ip) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->got.emplace_back(std::move(data), std::move(ip));
            state->cv.notify_all();
        };
    }
    bool waitFor(std::size_t n, std::chrono::milliseconds timeout) const
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        return m_state->cv.wait_for(lock, timeout, [&] { return m_state->got.size() >= n; });
    }
    std::vector<std::pair<std::string, std::string>> all() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->got;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::vector<std::pair<std::string, std::string>> got; // (data, ip)
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The namespaces of one test: peer with three links.
class Network {
public:
    Network()
    {
        ok = peer.ok()
            && testsupport::addVethPair("tv0a", "10.201.1.1/24", peer, "tv0b", "10.201.1.2/24")
            && testsupport::addVethPair("tv1a", "10.201.2.1/24", peer, "tv1b", "10.201.2.2/24")
            && testsupport::addVethPair("tv2a", "10.201.3.1/24", peer, "tv2b", "10.201.3.2/24");
        ::setenv("TARSIC_ADAPTERS", "tv0a, tv1a", 1);
    }
    testsupport::PeerNamespace peer;
    bool ok = false;
};

DiscoveryResponder::Options responderOn(
    const Network& net, std::uint16_t port, const std::string& payload)
{
    DiscoveryResponder::Options o;
    o.port = port;
    o.payload = payload;
    o.netnsPath = net.peer.path();
    return o;
}

TEST(UdpDiscovery, AdapterListFollowsTheSettingAndIndexOrder)
{
    TARSIC_RUN_IN_NETNS();
    Network net;
    ASSERT_TRUE(net.ok);
    EXPECT_EQ(UdpSocket::getLocalIps(), (std::vector<std::string> {"10.201.1.1", "10.201.2.1"}));
    ::unsetenv("TARSIC_ADAPTERS");
    EXPECT_EQ(UdpSocket::getLocalIps(),
        (std::vector<std::string> {"10.201.1.1", "10.201.2.1", "10.201.3.1"}));
    // A link that is down takes no part.
    ASSERT_TRUE(testsupport::shell("ip link set tv2a down"));
    EXPECT_EQ(UdpSocket::getLocalIps(), (std::vector<std::string> {"10.201.1.1", "10.201.2.1"}));
}

TEST(UdpDiscovery, BroadcastLeavesOncePerAdapterOnEachChannelAndEveryReplyCallsBack)
{
    TARSIC_RUN_IN_NETNS();
    Network net;
    ASSERT_TRUE(net.ok);
    DiscoveryResponder first(responderOn(net, 16601, R"({"sn":"T1"})"));
    DiscoveryResponder second(responderOn(net, 16611, R"({"sn":"T2"})"));
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(second.ok()) << second.error();

    UdpHelper channel0;
    UdpHelper channel1;
    channel0.init(16600);
    channel1.init(16610);
    Replies replies0;
    Replies replies1;
    EXPECT_EQ(channel0.serchTerminal("255.255.255.255", 16601, replies0.callback()), PORT_OK);
    EXPECT_EQ(channel1.serchTerminal("255.255.255.255", 16611, replies1.callback()), PORT_OK);

    ASSERT_TRUE(first.waitForDatagrams(2, 3s));
    ASSERT_TRUE(second.waitForDatagrams(2, 3s));
    std::this_thread::sleep_for(200ms); // time for a datagram too many to arrive
    for (const auto* responder : {&first, &second}) {
        const auto datagrams = responder->datagrams();
        ASSERT_EQ(datagrams.size(), 2u); // one per allowed adapter, none from tv2a
        std::set<std::string> senders;
        for (const auto& d : datagrams) {
            EXPECT_EQ(d.bytes, kSearchDatagram);
            EXPECT_EQ(d.destinationIp, "255.255.255.255");
            senders.insert(d.senderIp);
        }
        EXPECT_EQ(senders, (std::set<std::string> {"10.201.1.1", "10.201.2.1"}));
        const std::uint16_t local = responder == &first ? 16600 : 16610;
        for (const auto& d : datagrams)
            EXPECT_EQ(d.senderPort, local);
    }
    ASSERT_TRUE(replies0.waitFor(2, 3s));
    ASSERT_TRUE(replies1.waitFor(2, 3s));
    std::this_thread::sleep_for(100ms); // time for a reply too many to arrive
    auto got0 = replies0.all();
    auto got1 = replies1.all();
    ASSERT_EQ(got0.size(), 2u);
    ASSERT_EQ(got1.size(), 2u);
    std::set<std::string> from;
    for (const auto& [data, ip] : got0) {
        EXPECT_EQ(data, R"({"sn":"T1"})");
        from.insert(ip);
    }
    EXPECT_EQ(from, (std::set<std::string> {"10.201.1.2", "10.201.2.2"}));
    for (const auto& [data, ip] : got1)
        EXPECT_EQ(data, R"({"sn":"T2"})");
}

TEST(UdpDiscovery, AddressSearchAnswersItsOwnCallbacksOnceThenTheBroadcastOne)
{
    TARSIC_RUN_IN_NETNS();
    Network net;
    ASSERT_TRUE(net.ok);
    DiscoveryResponder responder(responderOn(net, 16601, R"({"sn":"T1"})"));
    ASSERT_TRUE(responder.ok()) << responder.error();
    UdpHelper helper;
    helper.init(16600);
    Replies broadcast;
    Replies direct1;
    Replies direct2;
    // A broadcast search leaves its callback; the replies to it are awaited first.
    EXPECT_EQ(helper.serchTerminal("255.255.255.255", 16601, broadcast.callback()), PORT_OK);
    ASSERT_TRUE(broadcast.waitFor(2, 3s));
    // Two searches of one address, each sent once per adapter socket: four replies. The first
    // answers both filed callbacks and removes them; the other three go to the broadcast one.
    EXPECT_EQ(helper.serchTerminal("10.201.1.2", 16601, direct1.callback()), PORT_OK);
    EXPECT_EQ(helper.serchTerminal("10.201.1.2", 16601, direct2.callback()), PORT_OK);
    ASSERT_TRUE(direct1.waitFor(1, 3s));
    ASSERT_TRUE(direct2.waitFor(1, 3s));
    ASSERT_TRUE(broadcast.waitFor(5, 3s));
    std::this_thread::sleep_for(200ms); // time for a reply too many to arrive
    EXPECT_EQ(direct1.all().size(), 1u);
    EXPECT_EQ(direct2.all().size(), 1u);
    EXPECT_EQ(direct1.all()[0].second, "10.201.1.2");
    EXPECT_EQ(broadcast.all().size(), 5u);
}

TEST(UdpDiscovery, PortAlreadyBoundGivesAddressInUseAndSendsNothing)
{
    TARSIC_RUN_IN_NETNS();
    Network net;
    ASSERT_TRUE(net.ok);
    DiscoveryResponder responder(responderOn(net, 16601, "{}"));
    ASSERT_TRUE(responder.ok()) << responder.error();
    XUdp holder;
    ASSERT_EQ(holder.CreateSocket(), 0);
    ASSERT_TRUE(holder.Bind("10.201.2.1", 16600));
    UdpHelper helper;
    helper.init(16600);
    Replies replies;
    EXPECT_EQ(helper.serchTerminal("255.255.255.255", 16601, replies.callback()), PORT_ADDRINUSE);
    EXPECT_EQ(helper.serchTerminal("255.255.255.255", 16601, replies.callback()), PORT_ADDRINUSE);
    EXPECT_FALSE(responder.waitForDatagrams(1, 300ms));
    // Once the holder is gone, a new init binds every adapter again.
    holder.Close();
    helper.init(16600);
    EXPECT_EQ(helper.serchTerminal("255.255.255.255", 16601, replies.callback()), PORT_OK);
    EXPECT_TRUE(replies.waitFor(2, 3s));
}

// A search object replaced by zlInit closes its helpers while a search under way on another
// thread still holds them: the port must be free for the successor at once, not when the last
// holder lets go (the successor's search answered 65302 until the next zlInit).
TEST(UdpDiscovery, AClosedHelperFreesItsPortWhileAnotherHolderKeepsIt)
{
    TARSIC_RUN_IN_NETNS();
    Network net;
    ASSERT_TRUE(net.ok);
    DiscoveryResponder responder(responderOn(net, 16601, "{}"));
    ASSERT_TRUE(responder.ok()) << responder.error();
    auto old = std::make_shared<UdpHelper>();
    old->init(16600);
    const std::shared_ptr<UdpHelper> held = old;
    old->close();
    old.reset();
    UdpHelper next;
    next.init(16600);
    Replies replies;
    EXPECT_EQ(next.serchTerminal("255.255.255.255", 16601, replies.callback()), PORT_OK);
    EXPECT_TRUE(replies.waitFor(2, 3s));
    // The closed one sends nothing and answers nobody.
    Replies late;
    const std::size_t sent = responder.datagrams().size();
    EXPECT_EQ(held->serchTerminal("255.255.255.255", 16601, late.callback()), PORT_OK);
    EXPECT_FALSE(late.waitFor(1, 300ms));
    EXPECT_EQ(responder.datagrams().size(), sent);
}

// Two holders close the same helper at once (zlInit's replacement and the old object's own
// end): whichever returns second must also find the port free, not only the one that closed
// the sockets.
TEST(UdpDiscovery, EveryConcurrentCloseReturnsWithThePortFree)
{
    TARSIC_RUN_IN_NETNS();
    Network net;
    ASSERT_TRUE(net.ok);
    int inUse = 0;
    for (int round = 0; round < 200 && inUse == 0; ++round) {
        UdpHelper helper;
        helper.init(16600);
        std::atomic<int> ready {0};
        std::atomic<bool> freed {true};
        std::mutex oneBinderAtATime;
        const auto closeThenBind = [&] {
            ++ready;
            while (ready < 2) { }
            helper.close();
            std::lock_guard<std::mutex> lock(oneBinderAtATime);
            UdpHelper next;
            next.init(16600);
            if (next.serchTerminal("10.201.1.2", 16601, [](std::string, std::string) {}) != PORT_OK)
                freed = false;
        };
        std::thread other(closeThenBind);
        closeThenBind();
        other.join();
        if (!freed)
            ++inUse;
    }
    EXPECT_EQ(inUse, 0) << "a close() returned while the other still held the port";
}

TEST(UdpDiscovery, OnlyDiscoveryRepliesThatFitReachTheCallback)
{
    TARSIC_RUN_IN_NETNS();
    Network net;
    ASSERT_TRUE(net.ok);
    UdpHelper helper;
    helper.init(16600);
    Replies replies;
    EXPECT_EQ(helper.serchTerminal("255.255.255.255", 16601, replies.callback()), PORT_OK);
    // Datagrams from the peer namespace: a request frame, garbage, an oversized reply, an
    // empty discovery reply and a reply whose length runs past the datagram.
    std::string script
        = "python3 - <<'EOF'\n"
          "import socket,struct\n"
          "def frame(t, payload, length=None):\n"
          "    n = len(payload) if length is None else length\n"
          "    h = struct.pack('<IiHHIiH', 0x5155494C, -1, t, 0x81, 0, n, 0)\n"
          "    s = sum((b if b < 128 else b - 256) for b in h) & 0xFFFF\n"
          "    return h + struct.pack('<H', s) + payload\n"
          "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
          "s.bind(('10.201.1.2', 16601))\n"
          "for d in [frame(0x5251, b'req'), b'garbage', frame(0x8855, b'x' * 1100),\n"
          "          frame(0x8855, b''), frame(0x8855, b'short', 100)]:\n"
          "    s.sendto(d, ('10.201.1.1', 16600))\n"
          "EOF";
    std::string out;
    ASSERT_TRUE(net.peer.run("/usr/bin/" + script, &out)) << out;
    ASSERT_TRUE(replies.waitFor(2, 3s));
    std::this_thread::sleep_for(200ms); // time for a reply too many to arrive
    const auto got = replies.all();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, "");
    EXPECT_EQ(got[1].first, "short");
    EXPECT_EQ(got[0].second, "10.201.1.2");
}

// A reply callback runs outside the helper's lock: it may search again on the same helper.
TEST(UdpDiscovery, AReplyCallbackMaySearchAgain)
{
    TARSIC_RUN_IN_NETNS();
    Network net;
    ASSERT_TRUE(net.ok);
    DiscoveryResponder responder(responderOn(net, 16601, R"({"sn":"T1"})"));
    ASSERT_TRUE(responder.ok()) << responder.error();
    const bool ended = testsupport::endsWithin(20s, [&] {
        // Declared before the helper: its receive threads may call back until it is gone.
        Replies direct;
        std::once_flag once;
        UdpHelper helper;
        helper.init(16600);
        const SearchResultCallback again = [&](std::string, std::string) {
            std::call_once(
                once, [&] { helper.serchTerminal("10.201.1.2", 16601, direct.callback()); });
        };
        EXPECT_EQ(helper.serchTerminal("255.255.255.255", 16601, again), PORT_OK);
        EXPECT_TRUE(direct.waitFor(1, 5s));
    });
    if (!ended)
        testsupport::failAndExit("a reply callback that searches again deadlocked the helper");
}

// A datagram goes to the log file and standard output with its control bytes escaped and its
// secrets masked: a forged line and a terminal escape sequence stay inside the one line.
TEST(UdpDiscovery, DatagramTextReachesTheLogEscapedAndMasked)
{
    TARSIC_RUN_IN_NETNS();
    Network net;
    ASSERT_TRUE(net.ok);
    testsupport::TempDir dir;
    const std::string logFile = dir.path() + "/udp.log";
    ASSERT_TRUE(SpdLogger::init(logFile, 10, 2, LogLevel::Debug, nullptr, true));
    testsupport::StdoutCapture capture(dir.path() + "/udp.out");
    ASSERT_TRUE(capture.start());
    UdpHelper helper;
    helper.init(16600);
    Replies replies;
    const int searched = helper.serchTerminal("255.255.255.255", 16601, replies.callback());
    std::string script
        = "python3 - <<'EOF'\n"
          "import socket,struct\n"
          "p = b'{\"sn\":\"PLAIN-SN\",\"token\":\"TK-77\"}\\r\\n[2026-01-01 00:00:00.000] error "
          "forged\\x1b[2J\\x1b]0;t\\x07'\n"
          "h = struct.pack('<IiHHIiH', 0x5155494C, -1, 0x8855, 0x81, 0, len(p), 0)\n"
          "s = sum((b if b < 128 else b - 256) for b in h) & 0xFFFF\n"
          "d = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
          "d.bind(('10.201.1.2', 16601))\n"
          "d.sendto(h + struct.pack('<H', s) + p, ('10.201.1.1', 16600))\n"
          "EOF";
    std::string out;
    const bool sent = net.peer.run("/usr/bin/" + script, &out);
    const bool arrived = replies.waitFor(1, 3s);
    SpdLogger::getSpdLog()->flush();
    const std::string printed = capture.stop();
    ASSERT_EQ(searched, PORT_OK);
    ASSERT_TRUE(sent) << out;
    ASSERT_TRUE(arrived);
    const std::string log = testsupport::readWholeFile(logFile);
    for (const auto& [where, text] :
        {std::pair {"log file", &log}, {"standard output", &printed}}) {
        EXPECT_EQ(text->find('\x1b'), std::string::npos) << where;
        EXPECT_EQ(text->find('\x07'), std::string::npos) << where;
        EXPECT_EQ(text->find("\n[2026-01-01 00:00:00.000] error forged"), std::string::npos)
            << where;
        EXPECT_EQ(text->find("TK-77"), std::string::npos) << where;
        EXPECT_NE(text->find(R"(\r\n[2026-01-01 00:00:00.000] error forged\x1b[2J\x1b]0;t\x07)"),
            std::string::npos)
            << where << ":\n"
            << *text;
        EXPECT_NE(text->find("PLAIN-SN"), std::string::npos) << where;
    }
}

TEST(XUdp, IpToIntSplitsAtDots)
{
    EXPECT_EQ(XUdp::IpToInt("10.0.0.5"), 0x0A000005u);
    EXPECT_EQ(XUdp::IpToInt("192.168.1"), 0xC0A80100u);
    EXPECT_EQ(XUdp::IpToInt("10..5"), 0x0A000500u);
    EXPECT_EQ(XUdp::IpToInt(""), 0u);
}

TEST(UdpDiscovery, NoAdapterSearchesAnswerOkAndNothingArrives)
{
    TARSIC_RUN_IN_NETNS();
    ::setenv("TARSIC_ADAPTERS", "none-such", 1);
    UdpHelper helper;
    helper.init(16600);
    Replies replies;
    EXPECT_EQ(helper.serchTerminal("255.255.255.255", 16601, replies.callback()), PORT_OK);
    EXPECT_FALSE(replies.waitFor(1, 100ms));
}

} // namespace
