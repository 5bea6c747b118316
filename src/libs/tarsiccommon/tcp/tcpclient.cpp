#include "tcp/tcpclient.h"

#include "errortext/errortext.h"
#include "spdlogger/spdlogger.h"
#include "tcp/ioservice.h"
#include "tcp/protocolanalysis.h"

#include <asio/buffer.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <pthread.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr unsigned short kConnected = 65297;
constexpr unsigned short kRemoteClosed = 65300;
constexpr unsigned short kConnectFailed = 65304;
constexpr unsigned short kDisconnected = 65346;
constexpr std::size_t kMaxWriteBatch = 64;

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

std::int32_t readLength(const std::string& buffer, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(buffer[at + 16 + i])) << (8 * i);
    return static_cast<std::int32_t>(value);
}

template <typename F> void guarded(const char* what, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        TLOG_ERROR("TcpClient {} callback threw: {}", what, e.what());
    } catch (...) {
        TLOG_ERROR("TcpClient {} callback threw an unknown exception", what);
    }
}

} // namespace

struct TcpClient::State : std::enable_shared_from_this<TcpClient::State> {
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
    std::string localData; // received bytes not yet cut into frames, from readOffset on
    std::size_t readOffset = 0;
    std::array<char, 65536> readBuffer {};
    std::deque<std::shared_ptr<const std::string>> outQueue;
    std::vector<std::shared_ptr<const std::string>> writing;
    bool writeActive = false;
    std::chrono::steady_clock::time_point lastReceive;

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
    TcpEventCallback connectCallback;
    TcpReceiveCallback resultCallback;

    std::mutex sendMutex;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const std::string>>> pending;
    bool flushScheduled = false;

    std::mutex queueMutex;
    std::condition_variable condition;
    std::deque<UserData> queue;
    bool stop = false;
    std::atomic<bool> stopFlag {false};
    std::thread userThread;

    // ---- user-callback thread -------------------------------------------------------------

    void push(std::vector<UserData>&& items)
    {
        if (items.empty())
            return;
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            for (auto& item : items)
                queue.push_back(std::move(item));
        }
        condition.notify_one();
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

    void runUserThread()
    {
        pthread_setname_np(pthread_self(), "tarsic-cb");
        for (;;) {
            std::deque<UserData> batch;
            {
                std::unique_lock<std::mutex> lock(queueMutex);
                condition.wait(lock, [this] { return stop || !queue.empty(); });
                if (stop)
                    return;
                batch.swap(queue);
            }
            TcpEventCallback onEvent;
            TcpReceiveCallback onFrame;
            {
                std::lock_guard<std::mutex> lock(mutex);
                onEvent = connectCallback;
                onFrame = resultCallback;
            }
            for (const UserData& item : batch) {
                if (stopFlag)
                    return;
                if (item.type == 0) {
                    if (onEvent)
                        guarded("connect", [&] {
                            onEvent(static_cast<unsigned short>(item.code), item.data.c_str(),
                                item.connection);
                        });
                } else if (onFrame) {
                    guarded("receive",
                        [&] { onFrame(static_cast<unsigned short>(item.code), item.data); });
                }
            }
        }
    }

    // ---- network thread -------------------------------------------------------------------

    void closeSocket()
    {
        ++attempt;
        connectTimer->cancel();
        idleTimer->cancel();
        if (socket) {
            asio::error_code ignored;
            socket->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            socket->close(ignored);
            socket.reset();
        }
        outQueue.clear();
        writing.clear();
        writeActive = false;
        localData.clear();
        readOffset = 0;
    }

    void connectFailed(const std::string& reason)
    {
        closeSocket();
        connected = false;
        TLOG_INFO("TcpClient::connectToHost:failedCallback {}", reason);
        pushEvent(kConnectFailed, descriptionWithError(kConnectFailed), connectionId, true);
    }

    void startConnect(const std::string& host, int toPort)
    {
        closeSocket();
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
        const std::uint64_t id = ++g_connectionIds;
        connectionId = id;
        connected = true;
        lastReceive = std::chrono::steady_clock::now();
        TLOG_INFO("TcpClient connected, connection {}", id);
        armIdle();
        read();
        pushEvent(kConnected, descriptionWithError(static_cast<unsigned short>(0)), id);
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
                self->localData.append(self->readBuffer.data(), count);
                if (self->processMsg() && mine == self->attempt)
                    self->read();
            });
    }

    // Cuts whole frames off the buffer. False when the stream had to be closed.
    bool processMsg()
    {
        std::vector<UserData> items;
        const bool deliver = hasReceiver;
        for (;;) {
            const std::size_t available = localData.size() - readOffset;
            if (available < static_cast<std::size_t>(ProtocolAnalysis::kHeaderSize))
                break;
            const std::int32_t length = readLength(localData, readOffset);
            if (length < 0 || length > TcpClient::kMaxPayload) {
                // No way to find the next frame boundary: drop the stream.
                TLOG_ERROR("TcpClient frame length {} out of range, closing connection {}", length,
                    connectionId.load());
                push(std::move(items));
                remoteClosed();
                return false;
            }
            const std::size_t total = ProtocolAnalysis::kHeaderSize + std::size_t(length);
            if (available < total)
                break;
            if (deliver)
                items.push_back(UserData {1, 0, localData.substr(readOffset, total), 0});
            readOffset += total;
        }
        if (readOffset == localData.size()) {
            localData.clear();
            readOffset = 0;
        } else if (readOffset > 0 && readOffset * 2 >= localData.size()) {
            localData.erase(0, readOffset);
            readOffset = 0;
        }
        push(std::move(items));
        return true;
    }

    void remoteClosed()
    {
        closeSocket();
        if (connected.exchange(false)) {
            TLOG_INFO("TcpClient connection {} closed", connectionId.load());
            pushEvent(kRemoteClosed, descriptionWithError(kRemoteClosed), connectionId);
        } else {
            TLOG_DEBUG("TcpClient disconnected return");
        }
    }

    void flush()
    {
        std::vector<std::pair<std::uint64_t, std::shared_ptr<const std::string>>> batch;
        {
            std::lock_guard<std::mutex> lock(sendMutex);
            batch.swap(pending);
            flushScheduled = false;
        }
        const std::uint64_t current = connectionId;
        for (auto& [id, bytes] : batch) {
            if (id == current && socket && connected)
                outQueue.push_back(std::move(bytes));
        }
        if (!writeActive)
            startWrite();
    }

    void startWrite()
    {
        if (outQueue.empty() || !socket) {
            writeActive = false;
            return;
        }
        writeActive = true;
        std::vector<asio::const_buffer> buffers;
        while (!outQueue.empty() && writing.size() < kMaxWriteBatch) {
            writing.push_back(std::move(outQueue.front()));
            outQueue.pop_front();
            buffers.emplace_back(asio::buffer(*writing.back()));
        }
        auto self = shared_from_this();
        const std::uint64_t mine = attempt;
        asio::async_write(
            *socket, buffers, [self, mine](const asio::error_code& error, std::size_t) {
                if (mine != self->attempt)
                    return;
                self->writing.clear();
                if (error) {
                    self->remoteClosed();
                    return;
                }
                self->startWrite();
            });
    }
};

TcpClient::TcpClient()
    : m_io(IoService::acquire())
    , m_state(std::make_shared<State>(m_io->context()))
{
    auto state = m_state;
    m_state->userThread = std::thread([state] { state->runUserThread(); });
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
    if (m_state->userThread.joinable()) {
        if (m_state->userThread.get_id() == std::this_thread::get_id())
            m_state->userThread.detach(); // destroyed from its own callback: it ends by itself
        else
            m_state->userThread.join();
    }
}

void TcpClient::connectToHost(ResultCallback callback)
{
    connectToHostWithEvents(
        [callback = std::move(callback)](unsigned short code, const char* text, std::uint64_t) {
            if (callback)
                callback(code, text);
        });
}

void TcpClient::connectToHostWithEvents(TcpEventCallback callback)
{
    std::string ip;
    int port = 0;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->connectCallback = std::move(callback);
        ip = m_state->ip;
        port = m_state->port;
    }
    TLOG_INFO("TcpClient connectToHost {}:{}", ip, port);
    auto state = m_state;
    asio::post(m_io->context(), [state, ip, port] {
        if (state->connectTimer) // null once the client is being destroyed
            state->startConnect(ip, port);
    });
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
    m_state->pushEvent(kDisconnected, descriptionWithError(kDisconnected), m_state->connectionId);
}

void TcpClient::sendData(const QByteArray& frame)
{
    sendData(std::make_shared<const std::string>(frame.constData(), std::size_t(frame.size())));
}

void TcpClient::sendData(std::shared_ptr<const std::string> frame)
{
    const std::uint64_t id = m_state->connectionId;
    if (id == 0) {
        TLOG_WARN("TcpClient::sendData connecteris null");
        return;
    }
    bool schedule = false;
    {
        std::lock_guard<std::mutex> lock(m_state->sendMutex);
        m_state->pending.emplace_back(id, std::move(frame));
        if (!m_state->flushScheduled) {
            m_state->flushScheduled = true;
            schedule = true;
        }
    }
    if (schedule) {
        auto state = m_state;
        asio::post(m_io->context(), [state] {
            if (state->connectTimer)
                state->flush();
        });
    }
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
    m_state->resultCallback = std::move(callback);
}

bool TcpClient::isConnected() const
{
    return m_state->connected;
}

std::uint64_t TcpClient::connectionId() const
{
    return m_state->connectionId;
}

void TcpClient::setConnectTimeout(int milliseconds)
{
    m_state->connectTimeoutMs = milliseconds;
}

void TcpClient::setIdleTimeout(int milliseconds)
{
    m_state->idleTimeoutMs = milliseconds;
}
