/*
 * Runs a scripted TCP peer and a UDP discovery answerer on threads of their own, so that test code
 * can steer them and look at what arrived. Bytes read from a connection are cut into frames,
 * recorded, matched with an answer and queued as timed writes. Connection state is used on the
 * pool thread that serves it, and calls from other threads are carried over there and waited for.
 * Scripts, recorded frames and counts are shared with test threads under a mutex, whose condition
 * variable wakes the waiting methods. The discovery part does the same with one blocking thread,
 * which a pipe wakes to end.
 */
#include "terminalsimulator.h"

#include <asio.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

// Steady clock, so the values are good for measuring intervals but say nothing about the time of
// day.
std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr std::uint16_t kHeartBeat = 3;
constexpr std::uint16_t kKeyedCommand = 0x99;

} // namespace

// Sequence, type and command are copied from the request so that the client can match the reply to
// it.
SimReply SimAnswer::replyFrame(const SimFrame& req, std::uint16_t code, const std::string& payload)
{
    SimReply r;
    r.frame.sequence = req.sequence;
    r.frame.type = req.type;
    r.frame.what = req.what;
    r.frame.arg2 = SimFrame::replyArg2(code, 0, 2);
    r.frame.payload = payload;
    return r;
}

SimAnswer SimAnswer::reply(const SimFrame& req, std::uint16_t code, const std::string& payload)
{
    SimAnswer a;
    a.replies.push_back(replyFrame(req, code, payload));
    return a;
}

// ---------------------------------------------------------------------------------------------

struct TerminalSimulator::Impl : std::enable_shared_from_this<TerminalSimulator::Impl> {
    // One step of a connection's output: wait for delay, then either write bytes or, with close
    // set, end the connection.
    struct OutItem {
        std::string bytes;
        std::chrono::milliseconds delay {0};
        bool close = false;
    };
    struct Conn {
        int id = 0;
        asio::io_context& io; // the pool thread that serves this connection
        asio::ip::tcp::socket socket;
        std::array<char, 65536> readBuf {};
        std::string in;
        std::deque<OutItem> out;
        // True from the start of a write or pause until the queue has run dry; enqueue() then only
        // appends.
        bool writing = false;
        bool open = true;
        asio::steady_timer timer;
        Conn(asio::io_context& context, asio::ip::tcp::socket s)
            : io(context)
            , socket(std::move(s))
            , timer(context)
        {
        }
    };
    using WorkGuard = asio::executor_work_guard<asio::io_context::executor_type>;

    Options options;
    // ios[0] also accepts; each connection stays on one pool thread.
    std::vector<std::unique_ptr<asio::io_context>> ios;
    // Without a guard, run() would return as soon as its context had no work, for example on a
    // pool thread with no connection yet.
    std::vector<std::unique_ptr<WorkGuard>> works;
    std::vector<std::thread> threads;
    std::unique_ptr<asio::ip::tcp::acceptor> acceptor;
    std::uint16_t boundPort = 0;

    // Guards conns. It is not held together with mutex: each is released before the other is
    // taken, so no lock order is needed.
    std::mutex connsMutex;
    std::map<int, std::shared_ptr<Conn>> conns;
    // Also picks the pool thread for the next connection. With 3 threads, ids 0, 1, 2, 3 go to
    // threads 0, 1, 2, 0.
    int nextId = 0;

    // Shared with test threads.
    mutable std::mutex mutex;
    mutable std::condition_variable cv;
    SimScript script;
    KeyedAnswers keyed;
    std::vector<SimFrame> frames;
    std::size_t requestCount = 0;
    std::size_t heartbeatCount = 0;
    std::size_t openCount = 0;
    std::size_t acceptedCount = 0;
    std::atomic<bool> stalled {false};
    std::atomic<bool> answerHeartbeats {true};

    // Listens before any pool thread exists, so a failure here leaves as an exception with no
    // thread to join.
    void start()
    {
        const int n = std::max(1, options.threads);
        for (int i = 0; i < n; ++i) {
            ios.push_back(std::make_unique<asio::io_context>(1));
            works.push_back(std::make_unique<WorkGuard>(ios.back()->get_executor()));
        }
        acceptor = std::make_unique<asio::ip::tcp::acceptor>(*ios[0]);
        asio::ip::tcp::endpoint ep(asio::ip::make_address(options.address), options.port);
        // Opening the acceptor creates the socket, so the thread that runs this decides which
        // namespace it belongs to.
        auto listen = [&] {
            acceptor->open(ep.protocol());
            acceptor->set_option(asio::socket_base::reuse_address(true));
            acceptor->bind(ep);
            acceptor->listen(1024);
        };
        if (options.netnsPath.empty()) {
            listen();
        } else {
            // A socket belongs to the namespace of the thread that makes it: a short-lived
            // thread enters the namespace, so this one keeps its own.
            std::exception_ptr failure;
            // An exception that left the thread function would end the process, so it is stored
            // and rethrown on the calling thread after the join.
            std::thread([&] {
                try {
                    const int ns = ::open(options.netnsPath.c_str(), O_RDONLY | O_CLOEXEC);
                    if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) {
                        if (ns >= 0)
                            ::close(ns);
                        throw std::runtime_error("cannot enter " + options.netnsPath);
                    }
                    ::close(ns);
                    listen();
                } catch (...) {
                    failure = std::current_exception();
                }
            }).join();
            if (failure)
                std::rethrow_exception(failure);
        }
        // Asked from the socket because port 0 lets the system choose the number.
        boundPort = acceptor->local_endpoint().port();
        answerHeartbeats = options.answerHeartbeats;
        // Queued before the threads start, so the first accept() needs no hop to the thread of
        // ios[0].
        accept();
        for (auto& io : ios)
            threads.emplace_back([context = io.get()] { context->run(); });
    }

    // The closing steps run on the pool threads, so they must come before the contexts are
    // stopped. Must be called from outside the pool, as it joins those threads.
    void stop()
    {
        // Closing the acceptor makes the pending accept end with an error, which breaks the chain
        // in accept().
        runSyncOn(*ios[0], [this] {
            asio::error_code ec;
            acceptor->close(ec);
        });
        for (auto& c : snapshot())
            runSyncOn(c->io, [this, c] { closeConn(c); });
        for (std::size_t i = 0; i < ios.size(); ++i) {
            works[i].reset();
            ios[i]->stop();
        }
        for (auto& t : threads)
            t.join();
    }

    // A copy lets callers close connections while they iterate: closeConn() takes connsMutex
    // itself and erases from the map. The order is by id, oldest first, which sendRaw() relies on.
    std::vector<std::shared_ptr<Conn>> snapshot()
    {
        std::lock_guard<std::mutex> lock(connsMutex);
        std::vector<std::shared_ptr<Conn>> out;
        for (auto& [id, c] : conns)
            out.push_back(c);
        return out;
    }

    // Runs f on the thread of io and returns when it is done. The context must still be running,
    // or the wait would not end.
    template <typename F> void runSyncOn(asio::io_context& io, F&& f)
    {
        // Already on that thread: posting and then waiting would block the very thread that has to
        // run f.
        if (io.get_executor().running_in_this_thread()) {
            f();
            return;
        }
        std::promise<void> done;
        // Capturing by reference is enough, since the caller stays in this function until f has
        // run.
        asio::post(io, [&] {
            f();
            done.set_value();
        });
        done.get_future().wait();
    }

    // Accepts one connection and then calls itself again. The new socket is tied to the chosen
    // pool context, while the handler runs on the acceptor's own, ios[0], so nextId changes on one
    // thread only.
    void accept()
    {
        asio::io_context& io = *ios[std::size_t(nextId) % ios.size()];
        acceptor->async_accept(
            io, [this, &io](const asio::error_code& ec, asio::ip::tcp::socket s) {
                if (ec)
                    return; // closed
                asio::error_code ignored;
                // Nagle's algorithm could hold back a small piece and join it with the next,
                // undoing the segments a script asks for.
                s.set_option(asio::ip::tcp::no_delay(true), ignored);
                auto c = std::make_shared<Conn>(io, std::move(s));
                {
                    std::lock_guard<std::mutex> lock(connsMutex);
                    c->id = nextId++;
                    conns[c->id] = c;
                }
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    ++openCount;
                    ++acceptedCount;
                }
                cv.notify_all();
                // Moves on to the connection's own thread, where its reads, writes and timer are
                // handled from now on.
                asio::post(io, [this, c] { read(c); });
                accept();
            });
    }

    void read(const std::shared_ptr<Conn>& c)
    {
        c->socket.async_read_some(
            asio::buffer(c->readBuf), [this, c](const asio::error_code& ec, std::size_t n) {
                // End of stream, a network error, or the abort caused by closeConn(), which then
                // finds the connection closed and does nothing.
                if (ec) {
                    closeConn(c);
                    return;
                }
                c->in.append(c->readBuf.data(), n);
                process(c);
                // An answer with closeAfter may have closed the connection during process().
                if (c->open)
                    read(c);
            });
    }

    // Handles each complete frame in the input and keeps the rest for the next read. With 39 bytes
    // buffered and a first payload of 10, need is 34; the 5 bytes left are fewer than a header and
    // stay in c->in.
    void process(const std::shared_ptr<Conn>& c)
    {
        std::string immediate;
        std::size_t offset = 0;
        for (;;) {
            std::size_t consumed = 0;
            if (c->in.size() - offset < 24)
                break;
            // Peek the length first so that a huge length does not copy the whole buffer.
            std::uint32_t raw = 0;
            // The length is little-endian at byte 16 of the header, put together byte by byte so
            // that the host's order does not matter: 10 01 00 00 (hex) gives 0x110, or 272.
            for (int i = 0; i < 4; ++i)
                raw |= std::uint32_t(static_cast<unsigned char>(c->in[offset + 16 + i])) << (8 * i);
            // Signed on purpose: a negative length counts as no payload, so need stays 24 instead
            // of becoming huge.
            const auto length = static_cast<std::int32_t>(raw);
            const std::size_t need = 24 + (length < 0 ? 0 : std::size_t(length));
            if (c->in.size() - offset < need)
                break;
            auto frame = simDecode(c->in.substr(offset, need), consumed);
            offset += consumed;
            frame->connection = c->id;
            frame->receivedAtNs = nowNs();
            handleFrame(c, *frame, immediate);
        }
        // Erased once after the loop, so the remaining bytes are moved only once however many
        // frames were handled.
        c->in.erase(0, offset);
        // Plain answers to all frames of this batch leave in a single write.
        if (!immediate.empty())
            enqueue(c, OutItem {std::move(immediate)});
    }

    // Records the frame, then picks its answer. Plain answers are added to immediate for process()
    // to send; those with pauses, cuts or a close go to the queue here.
    void handleFrame(const std::shared_ptr<Conn>& c, const SimFrame& f, std::string& immediate)
    {
        SimScript current;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // With recording off the counts below still rise, so the waiting methods keep working.
            if (options.record)
                frames.push_back(f);
            if (f.what == kHeartBeat)
                ++heartbeatCount;
            else
                ++requestCount;
            // Copied so that the script runs without the lock. It may then call methods such as
            // received(), which take the same mutex.
            current = script;
        }
        cv.notify_all();
        // Frames that arrive while stalled are not kept for later: they stay unanswered after the
        // stall ends.
        if (stalled)
            return;
        if (f.what == kHeartBeat) {
            if (answerHeartbeats) {
                // The request's sequence is not copied; fields not set here keep the defaults of
                // SimFrame.
                SimFrame hb;
                hb.type = 0x504F;
                hb.what = kHeartBeat;
                immediate += simEncode(hb);
            }
            return;
        }
        // Done even when no keyed answer is set, but only while recording is on.
        if (f.what == kKeyedCommand && options.record)
            keyed.record(f);
        // Keyed answers come first, then the script, then the default reply with code 0.
        SimAnswer answer = f.what == kKeyedCommand && keyed.active() ? keyed.answer(f)
            : current                                                ? current(f)
                                                                     : SimAnswer::reply(f, 0, "{}");
        std::string bytes;
        std::vector<std::string> pieces;
        for (const auto& r : answer.replies) {
            std::string one = r.raw.empty() ? simEncode(r.frame) : r.raw;
            if (answer.oneSegment)
                bytes += one;
            else
                pieces.push_back(std::move(one));
        }
        // An answer without replies adds no piece, so no empty write is queued.
        if (answer.oneSegment && !bytes.empty())
            pieces.push_back(std::move(bytes));
        // Each piece is cut on its own. Replies of 30 and 50 bytes with segmentSize 32 give 32, 32
        // and 16 when joined in one segment, but 30, 32 and 18 when kept apart.
        if (answer.segmentSize > 0) {
            std::vector<std::string> cut;
            for (const auto& p : pieces)
                for (std::size_t at = 0; at < p.size(); at += answer.segmentSize)
                    cut.push_back(p.substr(at, answer.segmentSize));
            pieces.swap(cut);
        }
        // Nothing here depends on timing or write borders, so the bytes may share a write with
        // neighbouring answers.
        const bool simple = answer.oneSegment && answer.segmentSize == 0
            && answer.segmentGap.count() == 0 && !answer.closeAfter;
        if (simple) {
            for (auto& p : pieces)
                immediate += p;
            return;
        }
        // Answers to earlier frames must leave first, or the replies would overtake each other.
        if (!immediate.empty()) {
            enqueue(c, OutItem {std::move(immediate)});
            // A moved-from string has no specified content, and later frames append to this one.
            immediate.clear();
        }
        bool first = true;
        for (auto& p : pieces) {
            // The gap lies between pieces, so the first has none: three pieces with a gap of 20 ms
            // start at about 0, 20 and 40 ms.
            enqueue(c,
                OutItem {std::move(p), first ? std::chrono::milliseconds(0) : answer.segmentGap});
            first = false;
        }
        // Queued as the last item, so the close comes after the writes before it have completed,
        // plus one more gap.
        if (answer.closeAfter)
            enqueue(c, OutItem {{}, answer.segmentGap, true});
    }

    // Must run on the connection's thread, as the queue has no lock. Output for a closed
    // connection is dropped.
    void enqueue(const std::shared_ptr<Conn>& c, OutItem item)
    {
        if (!c->open)
            return;
        c->out.push_back(std::move(item));
        if (!c->writing)
            writeNext(c);
    }

    // Takes the queue one step further and is called again when that step ends. Only one write is
    // under way at a time, since overlapping async_write calls on one socket could mix their
    // bytes.
    void writeNext(const std::shared_ptr<Conn>& c)
    {
        if (c->out.empty() || !c->open) {
            c->writing = false;
            return;
        }
        c->writing = true;
        if (c->out.front().delay.count() > 0) {
            c->timer.expires_after(c->out.front().delay);
            // Cleared before waiting, because the same item is still at the front on the next call
            // and would otherwise wait again.
            c->out.front().delay = std::chrono::milliseconds(0);
            // The error is ignored: after a cancel by closeConn(), writeNext() sees that the
            // connection is closed and stops.
            c->timer.async_wait([this, c](const asio::error_code&) { writeNext(c); });
            return;
        }
        if (c->out.front().close) {
            c->out.clear();
            closeConn(c);
            return;
        }
        // The buffer does not own its bytes; the shared string, held by the handler, keeps them
        // alive until the write ends.
        auto bytes = std::make_shared<std::string>(std::move(c->out.front().bytes));
        c->out.pop_front();
        asio::async_write(c->socket, asio::buffer(*bytes),
            [this, c, bytes](const asio::error_code& ec, std::size_t) {
                if (ec) {
                    closeConn(c);
                    return;
                }
                writeNext(c);
            });
    }

    // Reached from read and write errors, queued closes and test calls, sometimes more than once
    // for one connection. The open flag lets only the first call through, so openCount drops once.
    void closeConn(const std::shared_ptr<Conn>& c)
    {
        if (!c->open)
            return;
        c->open = false;
        c->writing = false;
        asio::error_code ec;
        c->timer.cancel();
        // Errors are ignored, since the peer may already have gone.
        c->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        c->socket.close(ec);
        {
            std::lock_guard<std::mutex> lock(connsMutex);
            conns.erase(c->id);
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            --openCount;
        }
        cv.notify_all();
    }

    // pred runs with the mutex held and so must not lock it. Returns at once if pred is already
    // true, and otherwise its value when the time runs out.
    template <typename Pred> bool waitFor(std::chrono::milliseconds timeout, Pred pred) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, timeout, pred);
    }
};

TerminalSimulator::TerminalSimulator(Options options)
    : m_impl(std::make_shared<Impl>())
{
    // start() reads the options, so they must be in place first.
    m_impl->options = std::move(options);
    m_impl->start();
}

TerminalSimulator::~TerminalSimulator()
{
    m_impl->stop();
}

const std::string& TerminalSimulator::address() const
{
    return m_impl->options.address;
}

std::uint16_t TerminalSimulator::port() const
{
    return m_impl->boundPort;
}

// Applies to frames handled from now on; one that is being answered keeps the copy it took.
void TerminalSimulator::setScript(SimScript script)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->script = std::move(script);
}

void TerminalSimulator::setKeyedAnswer(const std::string& type, KeyedAnswer answer)
{
    m_impl->keyed.set(type, std::move(answer));
}

void TerminalSimulator::clearKeyedAnswers()
{
    m_impl->keyed.clear();
}

std::vector<std::string> TerminalSimulator::keyedTaskArrays() const
{
    return m_impl->keyed.taskArrays();
}

// Answers already queued are still written.
void TerminalSimulator::setStalled(bool stalled)
{
    m_impl->stalled = stalled;
}

void TerminalSimulator::setAnswerHeartbeats(bool answer)
{
    m_impl->answerHeartbeats = answer;
}

std::vector<SimFrame> TerminalSimulator::received() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->frames;
}

std::vector<SimFrame> TerminalSimulator::requests() const
{
    std::vector<SimFrame> out;
    for (auto& f : received())
        if (f.what != kHeartBeat)
            out.push_back(f);
    return out;
}

// Asking for the heartbeat command gives an empty list.
std::vector<SimFrame> TerminalSimulator::requestsOf(std::uint16_t what) const
{
    std::vector<SimFrame> out;
    for (auto& f : received())
        if (f.what == what && f.what != kHeartBeat)
            out.push_back(f);
    return out;
}

std::vector<SimFrame> TerminalSimulator::heartbeats() const
{
    std::vector<SimFrame> out;
    for (auto& f : received())
        if (f.what == kHeartBeat)
            out.push_back(f);
    return out;
}

std::size_t TerminalSimulator::receivedCount() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // Taken from the counters, as frames stays empty when recording is off.
    return m_impl->requestCount + m_impl->heartbeatCount;
}

// Restarts the counts that waitForRequests() and waitForHeartbeats() compare with. Connection
// counts and keyed task arrays are kept.
void TerminalSimulator::clearReceived()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->frames.clear();
    m_impl->requestCount = 0;
    m_impl->heartbeatCount = 0;
}

bool TerminalSimulator::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    return m_impl->waitFor(timeout, [&] { return m_impl->requestCount >= count; });
}

bool TerminalSimulator::waitForHeartbeats(
    std::size_t count, std::chrono::milliseconds timeout) const
{
    return m_impl->waitFor(timeout, [&] { return m_impl->heartbeatCount >= count; });
}

std::size_t TerminalSimulator::openConnections() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->openCount;
}

std::size_t TerminalSimulator::acceptedConnections() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->acceptedCount;
}

bool TerminalSimulator::waitForConnections(
    std::size_t open, std::chrono::milliseconds timeout) const
{
    // Compares for equality so that a test can wait for connections to go away, such as for 0. A
    // count that only passes through the value may be missed.
    return m_impl->waitFor(timeout, [&] { return m_impl->openCount == open; });
}

bool TerminalSimulator::waitForAccepted(std::size_t count, std::chrono::milliseconds timeout) const
{
    // acceptedCount does not fall when connections close, so "at least" is enough.
    return m_impl->waitFor(timeout, [&] { return m_impl->acceptedCount >= count; });
}

// Returns once each connection in the snapshot has been closed on its own thread.
void TerminalSimulator::closeConnections()
{
    auto impl = m_impl;
    for (auto& c : impl->snapshot())
        impl->runSyncOn(c->io, [impl, c] { impl->closeConn(c); });
}

void TerminalSimulator::sendUnsolicited(const SimFrame& frame, bool newestOnly)
{
    sendRaw(simEncode(frame), newestOnly);
}

// The bytes go behind output already queued, so they do not split an answer's write. Returns when
// they are queued, which may be before they are sent.
void TerminalSimulator::sendRaw(const std::string& bytes, bool newestOnly)
{
    auto impl = m_impl;
    auto all = impl->snapshot();
    // Also needed for newestOnly below, where end() - 1 of an empty list would be undefined.
    if (all.empty())
        return;
    if (newestOnly)
        all.erase(all.begin(), all.end() - 1);
    for (auto& c : all)
        impl->runSyncOn(c->io, [impl, c, bytes] { impl->enqueue(c, Impl::OutItem {bytes}); });
}

// ---------------------------------------------------------------------------------------------

struct DiscoveryResponder::Impl {
    Options options;
    int fd = -1;
    // A byte written to wake[1] makes wake[0] readable, which ends the poll in loop().
    int wake[2] = {-1, -1};
    std::thread thread;
    // Like error, settled before the constructor returns and not changed afterwards, so both are
    // read without the mutex.
    bool ready = false;
    std::string error;
    mutable std::mutex mutex;
    mutable std::condition_variable cv;
    std::vector<Datagram> received;

    // Runs on the responder's thread, since setns() moves only the calling thread. A failure
    // leaves its reason in error and ready false.
    void setup()
    {
        if (!options.netnsPath.empty()) {
            const int ns = ::open(options.netnsPath.c_str(), O_RDONLY | O_CLOEXEC);
            if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) {
                // The text is built before close(), which may change errno.
                error = "cannot enter " + options.netnsPath + ": " + std::strerror(errno);
                if (ns >= 0)
                    ::close(ns);
                return;
            }
            ::close(ns);
        }
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error = std::string("socket: ") + std::strerror(errno);
            return;
        }
        // IP_PKTINFO makes the kernel attach the destination address to each datagram, which
        // loop() reads.
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
        ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
        if (!options.bindDevice.empty()
            && ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, options.bindDevice.c_str(),
                   options.bindDevice.size())
                != 0) {
            error = std::string("SO_BINDTODEVICE: ") + std::strerror(errno);
            return;
        }
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(options.port);
        ::inet_pton(AF_INET, options.address.c_str(), &addr.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            error = std::string("bind: ") + std::strerror(errno);
            return;
        }
        ready = true;
    }

    void loop()
    {
        // A datagram longer than this is cut to 4096 bytes.
        char buf[4096];
        char control[256];
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
            // Waits without a time limit, so the wake pipe is what ends an idle loop.
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Looked at before the socket, so a stop is not delayed by datagrams still waiting.
            if (fds[1].revents)
                return;
            sockaddr_in from {};
            iovec iov {buf, sizeof buf};
            // Built anew each round because recvmsg() overwrites the name and control lengths with
            // what it used.
            msghdr msg {};
            msg.msg_name = &from;
            msg.msg_namelen = sizeof from;
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(fd, &msg, 0);
            if (n < 0)
                continue;
            Datagram d;
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            d.senderIp = text;
            d.senderPort = ntohs(from.sin_port);
            for (cmsghdr* cm = CMSG_FIRSTHDR(&msg); cm; cm = CMSG_NXTHDR(&msg, cm)) {
                if (cm->cmsg_level == IPPROTO_IP && cm->cmsg_type == IP_PKTINFO) {
                    in_pktinfo info {};
                    // Copied out, as the control data need not be aligned for the struct.
                    std::memcpy(&info, CMSG_DATA(cm), sizeof info);
                    ::inet_ntop(AF_INET, &info.ipi_addr, text, sizeof text);
                    d.destinationIp = text;
                }
            }
            d.bytes.assign(buf, static_cast<std::size_t>(n));
            std::size_t consumed = 0;
            auto frame = simDecode(d.bytes, consumed);
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Recorded before the check below, so datagrams that get no reply can be seen by
                // the test too.
                received.push_back(d);
            }
            cv.notify_all();
            if (!frame || frame->magic != 0x5155494C || frame->type != 0x8855)
                continue;
            SimFrame reply;
            reply.sequence = frame->sequence;
            reply.type = 0x8855;
            reply.what = frame->what;
            reply.payload = options.payload;
            const std::string bytes = simEncode(reply);
            ::sendto(
                fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
        }
    }
};

DiscoveryResponder::DiscoveryResponder(Options options)
    : m_impl(std::make_shared<Impl>())
{
    m_impl->options = std::move(options);
    // The pipe must exist before the thread, which polls it. Without it no thread starts and ok()
    // stays false.
    if (::pipe2(m_impl->wake, O_CLOEXEC) != 0) {
        m_impl->error = "pipe failed";
        return;
    }
    // The thread enters the namespace, so that only it (and its socket) live there.
    std::promise<void> started;
    auto impl = m_impl;
    m_impl->thread = std::thread([impl, &started] {
        impl->setup();
        // Signalled after setup() whether it worked or not. started lives on the constructor's
        // stack, which the wait below keeps in place until then.
        started.set_value();
        if (impl->ready)
            impl->loop();
    });
    started.get_future().wait();
}

// Wakes and joins the thread before closing descriptors; closed earlier, their numbers could be
// reused while loop() still polls them.
DiscoveryResponder::~DiscoveryResponder()
{
    if (m_impl->wake[1] >= 0) {
        char c = 1;
        (void)!::write(m_impl->wake[1], &c, 1);
    }
    // A thread whose setup failed has ended by itself but must still be joined before it is
    // destroyed.
    if (m_impl->thread.joinable())
        m_impl->thread.join();
    if (m_impl->fd >= 0)
        ::close(m_impl->fd);
    for (int p : m_impl->wake)
        if (p >= 0)
            ::close(p);
}

bool DiscoveryResponder::ok() const
{
    return m_impl->ready;
}

const std::string& DiscoveryResponder::error() const
{
    return m_impl->error;
}

std::vector<DiscoveryResponder::Datagram> DiscoveryResponder::datagrams() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->received;
}

bool DiscoveryResponder::waitForDatagrams(
    std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    // Counts every recorded datagram, answered or not.
    return m_impl->cv.wait_for(lock, timeout, [&] { return m_impl->received.size() >= count; });
}

} // namespace testsupport
