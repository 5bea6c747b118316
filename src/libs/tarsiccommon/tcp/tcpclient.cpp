#include "tcp/tcpclient.h"

#include "errortext/errortext.h"
#include "logmask/logtext.h"
#include "ownthreads/ownthreads.h"
#include "servedwait/callbackthread.h"
#include "spdlogger/spdlogger.h"
#include "tcp/framereader.h"
#include "tcp/ioservice.h"
#include "tcp/protocolanalysis.h"

#include <asio/buffer.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/socket_base.hpp>
#include <asio/steady_timer.hpp>

#include <pthread.h>
#include <sys/socket.h>

#include <cerrno>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Bytes that may wait for a terminal that does not read; beyond this the connection is dropped.
constexpr std::size_t kMaxPending = 64 * 1024 * 1024;

// What a queued item costs beside its bytes (the item, its string, the queue's share).
constexpr std::size_t kQueuedItemCost = 64;

std::size_t queuedCost(const UserData& item)
{
    return item.data.size() + kQueuedItemCost;
}

std::atomic<std::uint64_t> g_connectionIds {0};

const std::shared_ptr<const std::string>& heartbeatFrame()
{
    static const std::shared_ptr<const std::string> frame = [] {
        QByteArray out;
        ProtocolAnalysis::getAlphaByteArray(
            out, ProtocolAnalysis::kMagic, 0, FRAME_TYPE_HEARTBEAT, HEART_BEAT, 0, false, {});
        return std::make_shared<const std::string>(out.constData(), std::size_t(out.size()));
    }();
    return frame;
}

template <typename F> void guarded(const char* what, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        TLOG_ERROR("TcpClient {} callback threw: {}", what, LogText::thrown(e.what()));
    } catch (...) {
        TLOG_ERROR("TcpClient {} callback threw an unknown exception", what);
    }
}

} // namespace

struct TcpClient::State : std::enable_shared_from_this<TcpClient::State>, CallbackThread {
    explicit State(asio::io_context& context)
        : io(context)
        , connectTimer(std::make_unique<asio::steady_timer>(context))
        , idleTimer(std::make_unique<asio::steady_timer>(context))
    {
    }

    asio::io_context& io;

    // Network thread only.
    std::unique_ptr<asio::ip::tcp::socket> socket;
    std::unique_ptr<asio::steady_timer> connectTimer;
    std::unique_ptr<asio::steady_timer> idleTimer;
    std::uint64_t attempt = 0; // bumped by every connect and close; stale handlers compare it
    std::uint64_t socketConnection = 0; // the connection id of the socket's connect
    FrameReader frames;
    std::array<char, 65536> readBuffer {};
    std::chrono::steady_clock::time_point lastReceive;
    bool readPaused = false; // the queue is full; reading goes on when the callbacks drain it
    bool pauseLogged = false; // once a connection
    std::size_t queuedSeen = 0; // the queue's size after this thread's last push

    // Any thread.
    std::atomic<bool> connected {false};
    std::atomic<std::uint64_t> connectionId {0};
    std::atomic<int> connectTimeoutMs {10000};
    std::atomic<int> idleTimeoutMs {15000};
    std::atomic<bool> hasReceiver {false};

    std::mutex mutex; // address and the two callbacks
    std::string ip;
    int port = 16603;
    bool encrypted = false;
    // Held through shared pointers, so that the callback thread takes them per batch without
    // copying the functions.
    std::shared_ptr<const TcpEventCallback> connectCallback;
    std::shared_ptr<const TcpReceiveCallback> resultCallback;

    // Frames are written straight from the sending thread with non-blocking sends; what the
    // socket does not take at once waits in out for the network thread. Frames that this
    // client's own callback thread sends while it runs a batch of callbacks are held and
    // written together when the batch ends, so that replies that trigger the next requests
    // cost one system call per batch instead of one per frame. They are frames of this same
    // channel, whose replies this thread would run only after the batch anyway. The descriptor
    // is read and cleared under this mutex, so that no send reaches a closed (or reused) one.
    std::mutex sendMutex;
    int sendFd = -1;
    std::string out;
    std::size_t outOffset = 0;
    bool waitingWritable = false;
    static thread_local State* t_corking;

    std::mutex queueMutex;
    std::condition_variable condition;
    std::deque<UserData> queue;
    std::size_t queuedBytes = 0; // of queue and of the batch being run
    bool resumeWanted = false; // the network thread waits for the queue to drain
    bool stop = false;
    std::atomic<bool> stopFlag {false};
    // Last: when the user thread holds the last reference, the state ends on it.
    OwnThreads userThread;

    // ---- user-callback thread -------------------------------------------------------------

    // Returns the queue's size in bytes after the push.
    std::size_t push(std::vector<UserData>&& items)
    {
        std::size_t after = 0;
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            for (auto& item : items) {
                queuedBytes += queuedCost(item);
                queue.push_back(std::move(item));
            }
            after = queuedBytes;
        }
        condition.notify_one();
        return after;
    }

    void pushEvent(unsigned short code, const std::string& text, std::uint64_t connection,
        bool evenWithoutCallback = false)
    {
        if (!evenWithoutCallback) {
            std::lock_guard<std::mutex> lock(mutex);
            if (!connectCallback)
                return;
        }
        std::vector<UserData> items;
        items.push_back(UserData {0, code, text, connection});
        push(std::move(items));
    }

    // The frames and events taken off the queue and not yet run, with the callbacks they go
    // to. Callback thread only: a wait inside a callback runs the rest (serveUntil) before
    // anything queued later.
    std::deque<UserData> batch;
    std::shared_ptr<const TcpEventCallback> batchOnEvent;
    std::shared_ptr<const TcpReceiveCallback> batchOnFrame;
    std::size_t ranBytes = 0; // of the items run since the queue's count last heard of them
    bool woken = false; // under queueMutex: a serveUntil asks its done() again

    void runUserThread()
    {
        pthread_setname_np(pthread_self(), "tarsic-cb");
        const Running running(this);
        for (;;) {
            // Sleeps until items come, however lively the channel: a look-ahead would spare a
            // wake-up per reply at the price of a core kept busy for it.
            {
                std::unique_lock<std::mutex> lock(queueMutex);
                condition.wait(lock, [this] { return stop || !queue.empty(); });
                if (stop)
                    return;
                takeBatchLocked();
            }
            takeBatchCallbacks();
            t_corking = this;
            const bool goesOn = runBatch();
            t_corking = nullptr;
            if (!goesOn)
                return;
            uncork();
            settle();
        }
    }

    // With queueMutex held: the queue becomes the batch (behind what is left of it).
    void takeBatchLocked()
    {
        if (batch.empty())
            batch.swap(queue);
        else
            for (UserData& item : queue)
                batch.push_back(std::move(item));
        queue.clear();
    }

    void takeBatchCallbacks()
    {
        std::lock_guard<std::mutex> lock(mutex);
        batchOnEvent = connectCallback;
        batchOnFrame = resultCallback;
    }

    // Runs the batch's items one by one; false once the client is being destroyed.
    bool runBatch()
    {
        while (!batch.empty()) {
            if (stopFlag)
                return false;
            const UserData item = std::move(batch.front());
            batch.pop_front();
            runItem(item);
            ranBytes += queuedCost(item);
        }
        return !stopFlag;
    }

    void runItem(const UserData& item)
    {
        // Held for the call: a wait inside it may take the next batch's callbacks.
        const std::shared_ptr<const TcpEventCallback> onEvent = batchOnEvent;
        const std::shared_ptr<const TcpReceiveCallback> onFrame = batchOnFrame;
        if (item.type == 0) {
            if (onEvent && *onEvent)
                guarded("connect", [&] {
                    (*onEvent)(
                        static_cast<unsigned short>(item.code), item.data.c_str(), item.connection);
                });
        } else if (onFrame && *onFrame) {
            guarded(
                "receive", [&] { (*onFrame)(static_cast<unsigned short>(item.code), item.data); });
        }
    }

    // The items run leave the queue's count; reading goes on once the callbacks have drained it.
    void settle()
    {
        bool resume = false;
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            queuedBytes -= ranBytes;
            ranBytes = 0;
            if (resumeWanted && queuedBytes <= kQueueBytes / 2) {
                resumeWanted = false;
                resume = true;
            }
        }
        if (resume && !stopFlag)
            asio::post(io, [self = shared_from_this()] { self->resumeRead(); });
    }

    // A wait inside one of this connection's callbacks (a blocking export made inside an
    // answer): the items behind that callback run meanwhile, in order, so that the reply it
    // waits for and the channel's other replies still come.
    bool serveUntil(const std::function<bool()>& done, Clock::time_point deadline) override
    {
        for (;;) {
            if (done())
                return true;
            if (stopFlag)
                return false;
            if (!batch.empty()) {
                const UserData item = std::move(batch.front());
                batch.pop_front();
                runItem(item);
                ranBytes += queuedCost(item);
                continue;
            }
            // What the callbacks sent so far (the waiting call's request among it) goes out
            // before this thread sleeps.
            uncork();
            settle();
            {
                std::unique_lock<std::mutex> lock(queueMutex);
                condition.wait_until(
                    lock, deadline, [this] { return stop || woken || !queue.empty(); });
                woken = false;
                if (stop)
                    return false;
                if (queue.empty()) {
                    if (Clock::now() >= deadline)
                        return false;
                    continue;
                }
                takeBatchLocked();
            }
            takeBatchCallbacks();
        }
    }

    void wake() override
    {
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            woken = true;
        }
        condition.notify_all();
    }

    // ---- network thread -------------------------------------------------------------------

    void closeSocket()
    {
        ++attempt;
        connectTimer->cancel();
        idleTimer->cancel();
        {
            std::lock_guard<std::mutex> lock(sendMutex);
            sendFd = -1;
            out.clear();
            outOffset = 0;
            waitingWritable = false;
        }
        if (socket) {
            asio::error_code ignored;
            socket->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            socket->close(ignored);
            socket.reset();
        }
        frames.reset();
        readPaused = false;
        pauseLogged = false;
    }

    void connectFailed(const std::string& reason)
    {
        closeSocket();
        connected = false;
        TLOG_INFO("TcpClient::connectToHost:failedCallback {}", reason);
        pushEvent(
            ERR_SOCKET_TIMEOUT, descriptionWithError(ERR_SOCKET_TIMEOUT), socketConnection, true);
    }

    void startConnect(const std::string& host, int toPort, std::uint64_t connection)
    {
        closeSocket();
        socketConnection = connection;
        const std::uint64_t mine = attempt;
        asio::error_code ec;
        const auto address = asio::ip::make_address_v4(host, ec);
        if (ec || toPort <= 0 || toPort > 65535) {
            TLOG_ERROR("connectToHost bad address {}:{}", host, toPort);
            connectFailed("bad address");
            return;
        }
        socket = std::make_unique<asio::ip::tcp::socket>(io);
        auto self = shared_from_this();
        connectTimer->expires_after(std::chrono::milliseconds(connectTimeoutMs.load()));
        connectTimer->async_wait([self, mine](const asio::error_code& error) {
            if (error || mine != self->attempt)
                return;
            self->connectFailed("timeout");
        });
        socket->async_connect(asio::ip::tcp::endpoint(address, static_cast<unsigned short>(toPort)),
            [self, mine](const asio::error_code& error) {
                if (mine != self->attempt)
                    return;
                if (error) {
                    self->connectFailed(error.message());
                    return;
                }
                self->onConnected();
            });
    }

    void onConnected()
    {
        connectTimer->cancel();
        asio::error_code ignored;
        socket->set_option(asio::ip::tcp::no_delay(true), ignored);
        const std::uint64_t id = socketConnection;
        {
            std::lock_guard<std::mutex> lock(sendMutex);
            sendFd = socket->native_handle();
        }
        connected = true;
        lastReceive = std::chrono::steady_clock::now();
        TLOG_INFO("TcpClient connected, connection {}", id);
        armIdle();
        read();
        pushEvent(ERR_CONNECTION_SUCCESS, descriptionWithError((0)), id);
    }

    void armIdle()
    {
        const auto idle = std::chrono::milliseconds(idleTimeoutMs.load());
        const auto since = std::chrono::steady_clock::now() - lastReceive;
        idleTimer->expires_after(
            idle - std::chrono::duration_cast<std::chrono::milliseconds>(since));
        auto self = shared_from_this();
        const std::uint64_t mine = attempt;
        idleTimer->async_wait([self, mine](const asio::error_code& error) {
            if (error || mine != self->attempt)
                return;
            // Bytes that wait in the socket while reading is paused are this side's delay, not
            // the terminal's silence.
            if (self->readPaused)
                self->lastReceive = std::chrono::steady_clock::now();
            const auto idleFor = std::chrono::steady_clock::now() - self->lastReceive;
            if (idleFor >= std::chrono::milliseconds(self->idleTimeoutMs.load())) {
                TLOG_WARN("TcpClient connection {} idle, closing", self->connectionId.load());
                self->remoteClosed();
                return;
            }
            self->armIdle();
        });
    }

    void read()
    {
        auto self = shared_from_this();
        const std::uint64_t mine = attempt;
        socket->async_read_some(asio::buffer(readBuffer),
            [self, mine](const asio::error_code& error, std::size_t count) {
                if (mine != self->attempt)
                    return;
                if (error) {
                    self->remoteClosed();
                    return;
                }
                self->lastReceive = std::chrono::steady_clock::now();
                self->frames.append(self->readBuffer.data(), count);
                if (self->processMsg() && mine == self->attempt)
                    self->readOrPause();
            });
    }

    // Reads on, or pauses while the callback thread's queue is full (the callback thread
    // resumes it).
    void readOrPause()
    {
        // Only this thread adds frames, so a queue seen small since can only have shrunk.
        if (queuedSeen <= kQueueBytes) {
            read();
            return;
        }
        std::size_t waiting = 0;
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            if (queuedBytes > kQueueBytes) {
                resumeWanted = true;
                readPaused = true;
                waiting = queuedBytes;
            }
            queuedSeen = queuedBytes;
        }
        if (!readPaused) {
            read();
            return;
        }
        if (!pauseLogged)
            TLOG_WARN("TcpClient connection {} sends faster than its callbacks run: reading "
                      "pauses while {} bytes wait",
                connectionId.load(), waiting);
        pauseLogged = true;
    }

    // Network thread, posted by the callback thread once the queue has drained. A resume meant
    // for an earlier connection at most reads once more before the check pauses again.
    void resumeRead()
    {
        if (!readPaused || !socket)
            return;
        readPaused = false;
        lastReceive = std::chrono::steady_clock::now();
        readOrPause();
    }

    // Hands the whole frames of the stream to the callback thread. False when the stream had to
    // be closed.
    bool processMsg()
    {
        std::vector<UserData> items;
        const bool deliver = hasReceiver;
        FrameReader::Frame frame;
        while (frames.next(frame)) {
            // A heartbeat answer only proves the link alive (the idle check has seen its bytes);
            // it reaches no callback, so it is not worth waking the callback thread for.
            if (deliver && !frame.heartbeat)
                items.push_back(UserData {1, 0, std::string(frame.bytes), 0});
        }
        if (!items.empty())
            queuedSeen = push(std::move(items));
        if (frames.broken()) {
            // No way to find the next frame boundary: drop the stream.
            TLOG_ERROR("TcpClient frame length {} out of range, closing connection {}",
                frames.badLength(), connectionId.load());
            remoteClosed();
            return false;
        }
        return true;
    }

    void remoteClosed()
    {
        closeSocket();
        if (connected.exchange(false)) {
            TLOG_INFO("TcpClient connection {} closed", socketConnection);
            pushEvent(ERR_REMOTE_HOST_CLOSED, descriptionWithError(ERR_REMOTE_HOST_CLOSED),
                socketConnection);
        } else {
            TLOG_DEBUG("TcpClient disconnected return");
        }
    }

    // Any thread. append adds the bytes to out (size of them at most).
    template <typename Append> void sendWith(std::size_t size, Append&& append)
    {
        std::lock_guard<std::mutex> lock(sendMutex);
        if (sendFd < 0) {
            TLOG_WARN("TcpClient::sendData connecteris null");
            return;
        }
        if (out.size() - outOffset + size > kMaxPending) {
            // The terminal takes nothing any more: give the connection up.
            TLOG_ERROR("TcpClient connection {} does not drain, closing", connectionId.load());
            out.clear();
            outOffset = 0;
            asio::post(io, [self = shared_from_this(), mine = connectionId.load()] {
                if (self->connectTimer && mine == self->socketConnection)
                    self->remoteClosed();
            });
            return;
        }
        append(out);
        if (waitingWritable)
            return; // behind what already waits
        if (t_corking == this)
            return; // written when the batch ends
        writeLocked();
    }

    void send(const char* data, std::size_t size)
    {
        sendWith(size, [&](std::string& buffer) { buffer.append(data, size); });
    }

    // With sendMutex held: writes what waits; leaves the rest to the network thread.
    void writeLocked()
    {
        while (sendFd >= 0 && outOffset < out.size()) {
            const ssize_t n = ::send(sendFd, out.data() + outOffset, out.size() - outOffset,
                MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                outOffset += std::size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!waitingWritable) {
                    waitingWritable = true;
                    asio::post(io, [self = shared_from_this()] { self->waitWritable(); });
                }
                return;
            }
            TLOG_WARN("TcpClient send failed errno {}", errno);
            break; // the read side sees the close
        }
        out.clear();
        outOffset = 0;
    }

    // Callback thread, at the end of a batch.
    void uncork()
    {
        std::lock_guard<std::mutex> lock(sendMutex);
        if (!waitingWritable)
            writeLocked();
    }

    // Network thread.
    void waitWritable()
    {
        if (!socket) {
            std::lock_guard<std::mutex> lock(sendMutex);
            waitingWritable = false;
            return;
        }
        const std::uint64_t mine = attempt;
        socket->async_wait(asio::socket_base::wait_write,
            [self = shared_from_this(), mine](const asio::error_code& error) {
                if (error || mine != self->attempt)
                    return;
                std::lock_guard<std::mutex> lock(self->sendMutex);
                self->waitingWritable = false;
                self->writeLocked();
            });
    }
};

thread_local TcpClient::State* TcpClient::State::t_corking = nullptr;

TcpClient::TcpClient()
    : m_io(IoService::acquire())
    , m_state(std::make_shared<State>(m_io->context()))
{
    auto state = m_state;
    if (!m_state->userThread.start("tarsic-cb", [state] { state->runUserThread(); }))
        throw std::runtime_error("TcpClient has no callback thread");
}

TcpClient::~TcpClient()
{
    TLOG_DEBUG("TcpClient::~TcpClient()");
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->connectCallback = nullptr;
        m_state->resultCallback = nullptr;
        m_state->hasReceiver = false;
    }
    m_state->connected = false;
    auto state = m_state;
    m_io->runSync([state] {
        state->closeSocket();
        state->connectTimer.reset();
        state->idleTimer.reset();
    });
    {
        std::lock_guard<std::mutex> lock(m_state->queueMutex);
        m_state->stop = true;
    }
    m_state->stopFlag = true;
    m_state->condition.notify_all();
    // Destroyed from its own callback, the thread is let go and ends by itself.
    m_state->userThread.end();
}

void TcpClient::connectToHost(ResultCallback callback)
{
    connectToHostWithEvents(
        [callback = std::move(callback)](unsigned short code, const char* text, std::uint64_t) {
            if (callback)
                callback(code, text);
        });
}

std::uint64_t TcpClient::connectToHostWithEvents(TcpEventCallback callback)
{
    std::string ip;
    int port = 0;
    // Numbered before it starts, so that its events (a failed connect too) tell it apart from
    // those of the connection before it that are still on their way to the callback.
    const std::uint64_t connection = ++g_connectionIds;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->connectCallback
            = callback ? std::make_shared<const TcpEventCallback>(std::move(callback)) : nullptr;
        ip = m_state->ip;
        port = m_state->port;
        m_state->connectionId = connection;
    }
    TLOG_INFO("TcpClient connectToHost {}:{} connection {}", ip, port, connection);
    auto state = m_state;
    asio::post(m_io->context(), [state, ip, port, connection] {
        if (state->connectTimer) // null once the client is being destroyed
            state->startConnect(ip, port, connection);
    });
    return connection;
}

void TcpClient::disconnectFromHost()
{
    TLOG_INFO("TcpClient disconnectFromHost");
    auto state = m_state;
    if (m_state->connected.exchange(false)) {
        asio::post(m_io->context(), [state] {
            if (state->connectTimer)
                state->closeSocket();
        });
    }
    m_state->pushEvent(ERR_DISCONNECT_SUCCESS, descriptionWithError(ERR_DISCONNECT_SUCCESS),
        m_state->connectionId);
}

void TcpClient::sendData(const QByteArray& frame)
{
    m_state->send(frame.constData(), static_cast<std::size_t>(frame.size()));
}

void TcpClient::sendData(std::shared_ptr<const std::string> frame)
{
    if (frame)
        m_state->send(frame->data(), frame->size());
}

void TcpClient::sendData(const std::string& frame)
{
    m_state->send(frame.data(), frame.size());
}

void TcpClient::sendFrame(std::int32_t sequence, std::uint16_t type, std::uint16_t what,
    std::uint32_t arg2, const std::string& payload)
{
    m_state->sendWith(ProtocolAnalysis::kHeaderSize + payload.size(), [&](std::string& buffer) {
        ProtocolAnalysis::appendFrame(
            buffer, sequence, type, what, arg2, false, payload.data(), payload.size());
    });
}

void TcpClient::sendHeartBeat()
{
    sendData(heartbeatFrame());
}

void TcpClient::setIpAndPort(const std::string& ip, int port)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->ip = ip;
    m_state->port = port;
}

void TcpClient::setIsencrypted(bool encrypted)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->encrypted = encrypted;
}

void TcpClient::onReceive(TcpReceiveCallback callback)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->hasReceiver = static_cast<bool>(callback);
    m_state->resultCallback
        = callback ? std::make_shared<const TcpReceiveCallback>(std::move(callback)) : nullptr;
}

bool TcpClient::isConnected() const
{
    return m_state->connected;
}

std::uint64_t TcpClient::connectionId() const
{
    return m_state->connectionId;
}

std::size_t TcpClient::queuedBytes() const
{
    std::lock_guard<std::mutex> lock(m_state->queueMutex);
    return m_state->queuedBytes;
}

void TcpClient::setConnectTimeout(int milliseconds)
{
    m_state->connectTimeoutMs = milliseconds;
}

void TcpClient::setIdleTimeout(int milliseconds)
{
    m_state->idleTimeoutMs = milliseconds;
}
