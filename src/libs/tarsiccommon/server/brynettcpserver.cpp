#include "server/brynettcpserver.h"

#include "server/brynetcommonexception.h"
#include "spdlogger/spdlogger.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <pthread.h>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

namespace {
using WorkGuard = asio::executor_work_guard<asio::io_context::executor_type>;
}

struct BrynetTcpServer::Connection : std::enable_shared_from_this<BrynetTcpServer::Connection> {
    Connection(BrynetTcpServer& owner, asio::io_context& context, asio::ip::tcp::socket s)
        : server(owner)
        , io(context)
        , socket(std::move(s))
        , idle(context)
    {
    }

    // The connection object's address, unique among open connections.
    std::uint64_t id() const { return reinterpret_cast<std::uintptr_t>(this); }

    // All below run on the connection's worker thread.
    void close()
    {
        if (closed)
            return;
        closed = true;
        asio::error_code ignored;
        idle.cancel();
        socket.close(ignored);
        server.removeClient(shared_from_this());
    }

    void armIdle(std::chrono::seconds period)
    {
        idle.expires_after(period - (std::chrono::steady_clock::now() - lastReceive));
        idle.async_wait([self = shared_from_this(), period](const asio::error_code& error) {
            if (error || self->closed)
                return;
            if (std::chrono::steady_clock::now() - self->lastReceive >= period) {
                TLOG_DEBUG("heartbeat check closes connection from {}", self->peerIp);
                self->close();
                return;
            }
            self->armIdle(period);
        });
    }

    void read()
    {
        socket.async_read_some(asio::buffer(buffer),
            [self = shared_from_this()](const asio::error_code& error, std::size_t count) {
                if (self->closed)
                    return;
                if (error) {
                    self->close();
                    return;
                }
                self->lastReceive = std::chrono::steady_clock::now();
                TLOG_DEBUG("recv data len {}, from ip {}", count, self->peerIp);
                // The whole chunk is consumed: nothing is held back for the next call.
                self->server.deliver(self->id(), self->buffer.data(), count);
                self->read();
            });
    }

    void queue(std::shared_ptr<const std::string> bytes)
    {
        if (closed)
            return;
        out.push_back(std::move(bytes));
        if (!writing)
            writeNext();
    }

    void writeNext()
    {
        if (out.empty() || closed) {
            writing = false;
            return;
        }
        writing = true;
        asio::async_write(socket, asio::buffer(*out.front()),
            [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                self->out.pop_front();
                if (error) {
                    self->writing = false;
                    return; // the read side sees the close
                }
                self->writeNext();
            });
    }

    BrynetTcpServer& server;
    asio::io_context& io;
    asio::ip::tcp::socket socket;
    asio::steady_timer idle;
    std::string peerIp;
    std::array<char, 65536> buffer {};
    std::deque<std::shared_ptr<const std::string>> out;
    bool writing = false;
    bool closed = false;
    std::chrono::steady_clock::time_point lastReceive;
};

struct BrynetTcpServer::Engine {
    asio::io_context listenIo {1};
    std::unique_ptr<WorkGuard> listenWork;
    std::unique_ptr<asio::ip::tcp::acceptor> acceptor;
    std::thread listenThread;
    std::vector<std::unique_ptr<asio::io_context>> workers;
    std::vector<std::unique_ptr<WorkGuard>> workerWork;
    std::vector<std::thread> workerThreads;
    std::atomic<std::size_t> nextWorker {0};
    bool listening = false;
};

namespace {

void runGuarded(asio::io_context& io, const char* name)
{
    pthread_setname_np(pthread_self(), name);
    for (;;) {
        try {
            io.run();
            return;
        } catch (const std::exception& e) {
            TLOG_ERROR("server thread caught: {}", e.what());
        } catch (...) {
            TLOG_ERROR("server thread caught an unknown exception");
        }
    }
}

template <typename F> void guardedCall(const char* what, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        TLOG_ERROR("server {} callback threw: {}", what, e.what());
    } catch (...) {
        TLOG_ERROR("server {} callback threw", what);
    }
}

} // namespace

BrynetTcpServer::BrynetTcpServer(
    unsigned int port, unsigned int threadNum, bool isSSL, unsigned int heartBeatSeconds)
    : m_port(port)
    , m_threadNum(threadNum)
    , m_heartBeatSeconds(heartBeatSeconds)
    , m_isSSL(isSSL)
{
}

BrynetTcpServer::~BrynetTcpServer()
{
    stop();
    if (m_engine) {
        for (std::size_t i = 0; i < m_engine->workers.size(); ++i) {
            m_engine->workerWork[i].reset();
            m_engine->workers[i]->stop();
        }
        for (auto& thread : m_engine->workerThreads)
            thread.join();
    }
    {
        std::lock_guard<std::mutex> lock(m_clientsMutex);
        m_clients.clear();
    }
    m_engine.reset(); // pending handlers and their connections go with the contexts
}

void BrynetTcpServer::run()
{
    if (m_engine)
        return;
    if (m_isSSL)
        TLOG_WARN("BrynetTcpServer: no certificate is configured, serving plain TCP");
    auto engine = std::make_unique<Engine>();
    auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(engine->listenIo);
    asio::error_code ec;
    const asio::ip::tcp::endpoint endpoint(
        asio::ip::address_v4::any(), static_cast<unsigned short>(m_port));
    acceptor->open(endpoint.protocol(), ec);
    if (!ec)
        acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        acceptor->bind(endpoint, ec);
    if (!ec)
        acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        throw BrynetCommonException("listen error of:" + std::to_string(ec.value()));

    const unsigned int threads = m_threadNum == 0 ? 1 : m_threadNum;
    for (unsigned int i = 0; i < threads; ++i) {
        engine->workers.push_back(std::make_unique<asio::io_context>(1));
        engine->workerWork.push_back(
            std::make_unique<WorkGuard>(engine->workers.back()->get_executor()));
    }
    for (auto& worker : engine->workers) {
        asio::io_context* io = worker.get();
        engine->workerThreads.emplace_back([io] { runGuarded(*io, "tarsic-srv"); });
    }
    engine->acceptor = std::move(acceptor);
    engine->listenWork = std::make_unique<WorkGuard>(engine->listenIo.get_executor());
    engine->listening = true;
    m_engine = std::move(engine);

    Engine* e = m_engine.get();
    asio::post(e->listenIo, [this] { acceptNext(); });
    e->listenThread = std::thread([e] { runGuarded(e->listenIo, "tarsic-listen"); });
}

void BrynetTcpServer::acceptNext()
{
    Engine* e = m_engine.get();
    const std::size_t index = e->nextWorker++ % e->workers.size();
    asio::io_context& worker = *e->workers[index];
    e->acceptor->async_accept(
        worker, [this, &worker](const asio::error_code& error, asio::ip::tcp::socket s) {
            if (error)
                return; // the acceptor was closed
            asio::error_code ignored;
            s.set_option(asio::ip::tcp::no_delay(true), ignored);
            auto connection = std::make_shared<Connection>(*this, worker, std::move(s));
            connection->peerIp = connection->socket.remote_endpoint(ignored).address().to_string();
            asio::post(worker, [this, connection] { addClient(connection); });
            acceptNext();
        });
}

void BrynetTcpServer::stop()
{
    if (!m_engine || !m_engine->listening)
        return;
    m_engine->listening = false;
    Engine* e = m_engine.get();
    asio::post(e->listenIo, [e] {
        asio::error_code ignored;
        e->acceptor->close(ignored);
    });
    e->listenWork.reset();
    if (e->listenThread.joinable())
        e->listenThread.join();
}

void BrynetTcpServer::addClient(const std::shared_ptr<Connection>& connection)
{
    // On the connection's worker thread.
    TLOG_DEBUG("connection coming: ip:{}", connection->peerIp);
    connection->lastReceive = std::chrono::steady_clock::now();
    if (m_heartBeatSeconds > 0)
        connection->armIdle(std::chrono::seconds(m_heartBeatSeconds));
    if (m_enterCallBack) {
        {
            std::lock_guard<std::mutex> lock(m_clientsMutex);
            m_clients[connection->id()] = connection;
        }
        guardedCall("enter", [&] { m_enterCallBack(connection->id()); });
    }
    connection->read();
}

void BrynetTcpServer::deliver(std::uint64_t connectionId, const char* data, std::uint64_t length)
{
    if (m_dataRecvCallBack)
        guardedCall("data", [&] { m_dataRecvCallBack(connectionId, data, length); });
}

void BrynetTcpServer::removeClient(const std::shared_ptr<Connection>& connection)
{
    TLOG_DEBUG("connection leave: ip {}", connection->peerIp);
    {
        std::lock_guard<std::mutex> lock(m_clientsMutex);
        m_clients.erase(connection->id());
    }
    if (m_leaveCallBack)
        guardedCall("leave", [&] { m_leaveCallBack(connection->id()); });
}

int BrynetTcpServer::sendData(std::uint64_t connectionId, const char* data, std::uint64_t length)
{
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard<std::mutex> lock(m_clientsMutex);
        auto it = m_clients.find(connectionId);
        if (it != m_clients.end())
            connection = it->second;
    }
    if (!connection) {
        TLOG_ERROR("can't be here, the connection not int the clients {}. ", connectionId);
        return -1;
    }
    TLOG_DEBUG("sendData data len {}, from ip {}", length, connection->peerIp);
    auto bytes = std::make_shared<const std::string>(data, static_cast<std::size_t>(length));
    asio::post(connection->io, [connection, bytes] { connection->queue(bytes); });
    return 0;
}

void BrynetTcpServer::setDataRecvCallBack(ServerDataCallback callback)
{
    m_dataRecvCallBack = std::move(callback);
}

void BrynetTcpServer::setConnectionCallBack(
    ServerConnectionCallback enter, ServerConnectionCallback leave)
{
    m_enterCallBack = std::move(enter);
    m_leaveCallBack = std::move(leave);
}
