// The local listener binds all IPv4 interfaces, so every test runs in a network namespace of
// its own.
#include "server/brynetcommonexception.h"
#include "server/brynettcpserver.h"
#include "server/servermonitor.h"

#include "callbackrecorder.h"
#include "netns.h"
#include "waituntil.h"
#include "watchdog.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Exercises the TCP server over real loopback sockets: a plain client connects, sends and reads,
// while callbacks on the server's worker threads record what they saw for the test thread to wait
// on. The first tests cover the id and byte exchange, the missing enter callback, stop and the
// idle check. A table-driven one then ends the server from inside its callbacks or during one, and
// the last covers the monitor built on it. Callback state is shared under a mutex and has to
// outlive the server's threads, which still refer to it.
int connectTo(unsigned short port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    // Bounds each later recv to three seconds, so a reply that never comes ends as -1 and fails
    // the test instead of hanging it.
    timeval tv {3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        // The tests also use this as the sign that nothing listens on the port any more.
        return -1;
    }
    return fd;
}

// Filled by the callbacks on worker threads and read by the test thread. Each recorder changes the
// fields under the mutex and then notifies, so a waiting test rechecks its condition after each
// event.
struct Events {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::uint64_t> entered;
    std::vector<std::uint64_t> left;
    std::string data;
    std::uint64_t dataId = 0;
    std::set<std::thread::id> threads;

    void enter(std::uint64_t id)
    {
        std::lock_guard<std::mutex> l(mutex);
        entered.push_back(id);
        threads.insert(std::this_thread::get_id());
        cv.notify_all();
    }
    void leave(std::uint64_t id)
    {
        std::lock_guard<std::mutex> l(mutex);
        left.push_back(id);
        threads.insert(std::this_thread::get_id());
        cv.notify_all();
    }
    // Appends instead of replacing, because TCP keeps no message borders: "hello" may arrive as
    // "he" and then "llo", and only the joined text is compared.
    void bytes(std::uint64_t id, const char* d, std::uint64_t n)
    {
        std::lock_guard<std::mutex> l(mutex);
        dataId = id;
        data.append(d, n);
        threads.insert(std::this_thread::get_id());
        cv.notify_all();
    }
    // Runs p with the mutex held, so p reads the fields directly and must not lock the mutex
    // itself. Returns the last value of p, which is false if three seconds pass without it
    // holding.
    template <typename P> bool wait(P p)
    {
        std::unique_lock<std::mutex> l(mutex);
        return cv.wait_for(l, 3s, p);
    }
};

// The callbacks keep references to events, so it must outlive the server. The tests declare it
// first: the server is then destroyed before it and joins its threads. With withEnter false, the
// leave callback stays unset too.
void wire(BrynetTcpServer& server, Events& events, bool withEnter = true)
{
    if (withEnter)
        server.setConnectionCallBack([&](std::uint64_t id) { events.enter(id); },
            [&](std::uint64_t id) { events.leave(id); });
    server.setDataRecvCallBack(
        [&](std::uint64_t id, const char* d, std::uint64_t n) { events.bytes(id, d, n); });
}

TEST(BrynetTcpServer, AcceptsExchangesBytesAndReportsTheSameIdOnLeave)
{
    TARSIC_RUN_IN_NETNS();
    Events events;
    BrynetTcpServer server(16603, 2, false, 0);
    wire(server, events);
    server.run();
    const int fd = connectTo(16603);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(events.wait([&] { return events.entered.size() == 1; }));
    const std::uint64_t id = events.entered[0];
    ASSERT_EQ(::send(fd, "hello", 5, 0), 5);
    ASSERT_TRUE(events.wait([&] { return events.data == "hello"; }));
    EXPECT_EQ(server.sendData(id, "world!", 6), 0);
    char buf[16] = {};
    std::size_t got = 0;
    while (got < 6) {
        const ssize_t n = ::recv(fd, buf + got, sizeof buf - got, 0);
        ASSERT_GT(n, 0);
        got += std::size_t(n);
    }
    EXPECT_EQ(std::string(buf, got), "world!");
    // An id is the connection object's address and only one connection is open, so the next number
    // matches no entry.
    EXPECT_EQ(server.sendData(id + 1, "x", 1), -1);
    ::close(fd);
    // The server erases the connection from its table before it calls leave, so once this wait
    // ends the old id is sure to be unknown.
    ASSERT_TRUE(events.wait([&] { return events.left.size() == 1; }));
    EXPECT_EQ(events.left[0], id);
    EXPECT_EQ(server.sendData(id, "x", 1), -1);
    EXPECT_EQ(events.threads.size(), 1u); // one connection, one worker thread
}

// The server enters a connection in its table only when an enter callback is set, but starts
// reading either way. Data therefore arrives with a nonzero id that sendData cannot find.
TEST(BrynetTcpServer, WithoutEnterCallbackDataArrivesButNothingCanBeSent)
{
    TARSIC_RUN_IN_NETNS();
    Events events;
    BrynetTcpServer server(16603, 1, false, 0);
    wire(server, events, false);
    server.run();
    const int fd = connectTo(16603);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, "abc", 3, 0), 3);
    ASSERT_TRUE(events.wait([&] { return events.data == "abc"; }));
    EXPECT_NE(events.dataId, 0u);
    EXPECT_EQ(server.sendData(events.dataId, "x", 1), -1);
    ::close(fd);
}

TEST(BrynetTcpServer, StopEndsAcceptingButKeepsOpenConnections)
{
    TARSIC_RUN_IN_NETNS();
    Events events;
    BrynetTcpServer server(16603, 2, false, 0);
    wire(server, events);
    server.run();
    const int before = connectTo(16603);
    ASSERT_GE(before, 0);
    ASSERT_TRUE(events.wait([&] { return events.entered.size() == 1; }));
    server.stop();
    // Needs no wait or retry: stop() returns only after the listen thread has closed the acceptor.
    EXPECT_LT(connectTo(16603), 0);
    ASSERT_EQ(::send(before, "still", 5, 0), 5);
    ASSERT_TRUE(events.wait([&] { return events.data == "still"; }));
    EXPECT_EQ(server.sendData(events.entered[0], "ok", 2), 0);
    ::close(before);
}

// With a limit of one second and a client that sends nothing, the timer set on arrival finds the
// full second elapsed and closes the connection, well inside the three seconds that wait() allows.
TEST(BrynetTcpServer, HeartbeatCheckClosesIdleConnections)
{
    TARSIC_RUN_IN_NETNS();
    Events events;
    BrynetTcpServer server(16603, 1, false, 1);
    wire(server, events);
    server.run();
    const int fd = connectTo(16603);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(events.wait([&] { return events.left.size() == 1; }));
    char c;
    // Zero means the peer closed in order; a receive time-out would give -1.
    EXPECT_EQ(::recv(fd, &c, 1, 0), 0);
    ::close(fd);
}

// Counts by the names run() gives its worker and listen threads, so zero means that no server
// thread is left.
std::size_t serverThreads()
{
    return testsupport::countThreadsNamed("tarsic-srv")
        + testsupport::countThreadsNamed("tarsic-listen");
}

// The server ended from inside one of its own callbacks (enter, data, leave): a destroy or a
// stop there returns, no callback comes after a destroy, and the threads end by themselves; a
// stopped server goes on serving its connections. Destroyed from another thread while a
// callback runs, the destructor returns once that callback and every server thread have ended.
TEST(BrynetTcpServer, EndedFromItsOwnCallbackOrFromAnotherThread)
{
    TARSIC_RUN_IN_NETNS();
    enum class Act { Destroy, Stop };
    enum class Where { Enter, Data, Leave, AnotherThread };
    struct Case {
        const char* name;
        Act act;
        Where where;
    };
    const std::vector<Case> cases = {
        {"destroyed in the enter callback", Act::Destroy, Where::Enter},
        {"destroyed in the data callback", Act::Destroy, Where::Data},
        {"destroyed in the leave callback", Act::Destroy, Where::Leave},
        {"stopped in the enter callback", Act::Stop, Where::Enter},
        {"stopped in the data callback", Act::Stop, Where::Data},
        {"stopped in the leave callback", Act::Stop, Where::Leave},
        {"destroyed from another thread during a callback", Act::Destroy, Where::AnotherThread},
    };
    // Each round listens on the same port and its callbacks refer to locals of the loop body, so a
    // round has to see its server threads gone before the next begins.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Shared {
            std::mutex mutex;
            std::condition_variable cv;
            bool acted = false;
            bool inCallback = false; // AnotherThread: the data callback waits for destroying
            bool destroying = false;
            bool callbackReturned = false;
            int callbacksAfter = 0; // callbacks that began after the act
        } shared;
        // A raw pointer, since in some cases the callback itself deletes the server.
        auto* server = new BrynetTcpServer(16603, 2, false, 0);
        // Acts in the callback that the case names. Callbacks that begin after the act are only
        // counted, so the server is not ended twice.
        const auto inCallback = [&](Where where) {
            {
                std::lock_guard<std::mutex> lock(shared.mutex);
                if (shared.acted) {
                    ++shared.callbacksAfter;
                    return;
                }
            }
            if (c.where == Where::AnotherThread) {
                if (where != Where::Data)
                    return;
                std::unique_lock<std::mutex> lock(shared.mutex);
                shared.inCallback = true;
                shared.cv.notify_all();
                // Waiting releases the mutex, which lets the test thread see inCallback and set
                // destroying.
                shared.cv.wait(lock, [&] { return shared.destroying; });
                shared.callbackReturned = true;
                return;
            }
            if (where != c.where)
                return;
            // Done without the mutex, which is locked again below and is not recursive. After the
            // delete, the running callback still exists because the worker thread holds the State
            // that owns it; from here on it touches only shared, not server.
            if (c.act == Act::Destroy)
                delete server;
            else
                server->stop();
            std::lock_guard<std::mutex> lock(shared.mutex);
            // Set only after the delete or stop has returned, so seeing it proves that the call
            // did not block.
            shared.acted = true;
            shared.cv.notify_all();
        };
        server->setConnectionCallBack([&](std::uint64_t) { inCallback(Where::Enter); },
            [&](std::uint64_t) { inCallback(Where::Leave); });
        server->setDataRecvCallBack(
            [&](std::uint64_t, const char*, std::uint64_t) { inCallback(Where::Data); });
        server->run();
        int fd = connectTo(16603);
        ASSERT_GE(fd, 0);
        if (c.where != Where::Enter) {
            ASSERT_EQ(::send(fd, "x", 1, 0), 1);
        }
        if (c.where == Where::Leave) {
            ::close(fd);
            fd = -1;
        }
        if (c.where == Where::AnotherThread) {
            {
                std::unique_lock<std::mutex> lock(shared.mutex);
                ASSERT_TRUE(shared.cv.wait_for(lock, 10s, [&] { return shared.inCallback; }));
                // Must come before the delete: the destructor joins the worker, and that worker's
                // callback waits for this flag.
                shared.destroying = true;
                shared.cv.notify_all();
            }
            testsupport::mustEndWithin(10s, "the destructor", [&] { delete server; });
            std::lock_guard<std::mutex> lock(shared.mutex);
            EXPECT_TRUE(shared.callbackReturned);
            EXPECT_EQ(serverThreads(), 0u);
        } else {
            std::unique_lock<std::mutex> lock(shared.mutex);
            // A failed assertion would only leave the test and destroy shared while the stuck
            // callback still refers to it.
            if (!shared.cv.wait_for(lock, 10s, [&] { return shared.acted; }))
                testsupport::failAndExit(std::string(c.name) + ": the callback did not return");
        }
        if (c.act == Act::Stop) {
            // No new connection is taken; the open one is still served.
            EXPECT_LT(connectTo(16603), 0);
            // In the leave case the client is already closed and fd is -1. Otherwise "y" must
            // reach the data callback, which counts it because acted is set.
            if (fd >= 0) {
                ASSERT_EQ(::send(fd, "y", 1, 0), 1);
                EXPECT_TRUE(testsupport::waitUntil(
                    [&] {
                        std::lock_guard<std::mutex> lock(shared.mutex);
                        return shared.callbacksAfter > 0;
                    },
                    10s));
            }
            testsupport::mustEndWithin(10s, "the destructor", [&] { delete server; });
            EXPECT_EQ(serverThreads(), 0u);
        } else if (c.where != Where::AnotherThread) {
            if (fd >= 0) {
                ::send(fd, "z", 1, MSG_NOSIGNAL); // reaches no callback
            }
            // The destructor ran on a worker and could not join it, so the end of the threads is
            // polled for. Once they are gone no callback can follow, which makes the count below
            // final.
            EXPECT_TRUE(testsupport::waitUntil([] { return serverThreads() == 0; }, 10s));
            EXPECT_LT(connectTo(16603), 0);
            std::lock_guard<std::mutex> lock(shared.mutex);
            EXPECT_EQ(shared.callbacksAfter, 0);
        }
        if (fd >= 0)
            ::close(fd);
    }
}

TEST(ServerMonitor, ListensOn16603AndASecondOneFailsWithTheListenError)
{
    TARSIC_RUN_IN_NETNS();
    ServerMonitor monitor;
    const int fd = connectTo(ServerMonitor::kPort);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, "dropped", 7, 0), 7);
    try {
        ServerMonitor second;
        FAIL() << "a second listener on the same port";
    } catch (const BrynetCommonException& e) {
        // rfind with position 0 tests for a prefix; the error number after the colon is left open.
        EXPECT_EQ(std::string(e.what()).rfind("listen error of:", 0), 0u) << e.what();
    }
    ::close(fd);
    {
        ServerMonitor copy = monitor; // shares the server; the first destroyed stops listening
    }
    EXPECT_LT(connectTo(ServerMonitor::kPort), 0);
}

} // namespace
