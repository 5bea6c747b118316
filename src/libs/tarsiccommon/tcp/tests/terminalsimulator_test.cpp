// The simulator itself, driven by a plain blocking socket, so that the transport tests can rely
// on what it records and sends.
#include "terminalsimulator.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::SimAnswer;
using testsupport::SimFrame;
using testsupport::TerminalSimulator;

namespace {

// The caller owns the returned descriptor and must close it. A failed connect is only recorded as
// a test failure, so the descriptor comes back even then.
int connectTo(const TerminalSimulator& sim)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    // The tests start the simulator on port 0, so the port to connect to has to be asked of it.
    a.sin_port = htons(sim.port());
    ::inet_pton(AF_INET, sim.address().c_str(), &a.sin_addr);
    // After two seconds without data recv gives -1, which ends readFrames instead of hanging the
    // test.
    timeval tv {2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
}

// Reads until the buffer holds at least the wanted number of whole frames, or until the peer
// closes or the timeout strikes. All bytes read are returned, an incomplete tail included, so
// callers must check what they decode.
std::string readFrames(int fd, std::size_t frames, std::vector<std::size_t>* chunkSizes = nullptr)
{
    std::string in;
    std::size_t got = 0;
    while (got < frames) {
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        if (chunkSizes)
            chunkSizes->push_back(std::size_t(n));
        in.append(buf, std::size_t(n));
        // Counting starts over from the first byte after each recv, because a chunk may end in the
        // middle of a frame.
        got = 0;
        std::size_t at = 0, used = 0;
        while (testsupport::simDecode(in.substr(at), used)) {
            at += used;
            ++got;
        }
    }
    return in;
}

TEST(TerminalSimulator, RecordsRequestsAndAnswersFromTheScript)
{
    TerminalSimulator sim({"127.0.0.1", 0});
    sim.setScript([](const SimFrame& req) {
        SimAnswer a = SimAnswer::reply(req, 7, "first");
        a.replies.push_back(SimAnswer::replyFrame(req, 0, "second"));
        return a;
    });
    const int fd = connectTo(sim);
    SimFrame req;
    req.sequence = 42;
    req.what = 24;
    req.payload = "{}";
    const std::string out = testsupport::simEncode(req);
    ASSERT_EQ(::send(fd, out.data(), out.size(), 0), ssize_t(out.size()));
    const std::string in = readFrames(fd, 2);
    std::size_t used = 0;
    auto first = testsupport::simDecode(in, used);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->sequence, 42);
    // The 7 given to reply comes back in the low 16 bits of arg2, so the upper half is masked off.
    EXPECT_EQ(first->arg2 & 0xFFFF, 7u);
    EXPECT_EQ(first->payload, "first");
    // The substring is cut with the old value of used before the call overwrites it.
    auto second = testsupport::simDecode(in.substr(used), used);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->payload, "second");
    ASSERT_TRUE(sim.waitForRequests(1, 1s));
    EXPECT_EQ(sim.requests().at(0).payload, "{}");
    EXPECT_EQ(sim.requests().at(0).sequence, 42);
    ::close(fd);
}

TEST(TerminalSimulator, SplitsAnswersIntoSegmentsAndCloses)
{
    TerminalSimulator sim({"127.0.0.1", 0});
    sim.setScript([](const SimFrame& req) {
        SimAnswer a = SimAnswer::reply(req, 0, std::string(100, 'p'));
        a.segmentSize = 10;
        a.segmentGap = 5ms;
        a.closeAfter = true;
        return a;
    });
    const int fd = connectTo(sim);
    const std::string out = testsupport::simEncode(SimFrame {});
    ::send(fd, out.data(), out.size(), 0);
    std::vector<std::size_t> chunks;
    const std::string in = readFrames(fd, 1, &chunks);
    // The 100 payload bytes follow a frame header of 24 bytes.
    EXPECT_EQ(in.size(), 124u);
    // Segments of 10 bytes cut 124 bytes into 13 pieces, the last of 4. TCP may merge neighbours,
    // so a few fewer reads are accepted.
    EXPECT_GE(chunks.size(), 10u);
    char c;
    EXPECT_EQ(::recv(fd, &c, 1, 0), 0); // closed by the terminal
    ::close(fd);
    EXPECT_TRUE(sim.waitForConnections(0, 1s));
}

TEST(TerminalSimulator, AnswersHeartbeatsUnlessStalled)
{
    TerminalSimulator sim({"127.0.0.1", 0});
    const int fd = connectTo(sim);
    SimFrame hb;
    hb.type = 0x504F;
    hb.what = 3;
    const std::string out = testsupport::simEncode(hb);
    ::send(fd, out.data(), out.size(), 0);
    std::size_t used = 0;
    auto answer = testsupport::simDecode(readFrames(fd, 1), used);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->what, 3);
    sim.setStalled(true);
    ::send(fd, out.data(), out.size(), 0);
    ASSERT_TRUE(sim.waitForHeartbeats(2, 1s));
    // The second heartbeat is already recorded, so 200 ms of silence is enough to show that it
    // stays unanswered.
    timeval tv {0, 200000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[64];
    // A negative result is the timeout; a closed connection would give 0 and fail here.
    EXPECT_LT(::recv(fd, buf, sizeof buf, 0), 0); // nothing came
    ::close(fd);
}

} // namespace
