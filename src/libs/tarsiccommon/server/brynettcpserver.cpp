#include "server/brynettcpserver.h"

#include "logmask/logtext.h"
#include "ownthreads/ownthreads.h"
#include "server/brynetcommonexception.h"
#include "spdlogger/spdlogger.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {
using WorkGuard = asio::executor_work_guard<asio::io_context::executor_type>;
}

// What the server's threads use: it lives as long as the server or the last of its threads.
// Connections and the handlers that hold them live in its io contexts, so they reach it by
// reference.
struct BrynetTcpServer::State {
    // Declared first, so that they go last: the sockets, the acceptor and the handlers that
    // hold connections go before the contexts they belong to. The workers go after the listen
    // context, since an accept still queued there holds a socket of a worker.
    std::vector<std::unique_ptr<asio::io_context>> workers;
    asio::io_context listenIo {1};

    std::unique_ptr<WorkGuard> listenWork;
    std::vector<std::unique_ptr<WorkGuard>> workerWork;
    std::unique_ptr<asio::ip::tcp::acceptor> acceptor;
    std::atomic<std::size_t> nextWorker {0};
    std::atomic<std::thread::id> listenThread {};

    // Set before run(), read on the worker threads.
    ServerConnectionCallback enterCallBack;
    ServerConnectionCallback leaveCallBack;
    ServerDataCallback dataRecvCallBack;
    unsigned int heartBeatSeconds = 0;

    std::mutex clientsMutex;
    std::map<std::uint64_t, std::shared_ptr<Connection>> clients;

    std::mutex stateMutex; // started and listening
    bool started = false;
    bool listening = false;

    // Last: when a thread holds the last reference, the state ends on it.
    OwnThreads threads;

    // Each callback runs only while the server exists.
    template <typename F> void callBack(const char* what, F&& f)
    {
        if (threads.gone())
            return;
        try {
            f();
        } catch (const std::exception& e) {
            TLOG_ERROR("server {} callback threw: {}", what, LogText::thrown(e.what()));
        } catch (...) {
            TLOG_ERROR("server {} callback threw", what);
        }
    }

    void acceptNext();
    void addClient(const std::shared_ptr<Connection>& connection);
    void removeClient(const std::shared_ptr<Connection>& connection);
    void deliver(std::uint64_t connectionId, const char* data, std::uint64_t length)
    {
        if (dataRecvCallBack)
            callBack("data", [&] { dataRecvCallBack(connectionId, data, length); });
    }
    // On the listen thread.
    void closeAcceptor()
    {
        asio::error_code ignored;
        if (acceptor)
            acceptor->close(ignored);
    }
};

struct BrynetTcpServer::Connection : std::enable_shared_from_this<BrynetTcpServer::Connection> {
    Connection(State& owner, asio::io_context& context, asio::ip::tcp::socket s)
        : state(owner)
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
        state.removeClient(shared_from_this());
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
                self->state.deliver(self->id(), self->buffer.data(), count);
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

    State& state;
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

namespace {

// A server thread serves its context until the context is stopped or runs out of work; a
// handler's exception is logged and the serving goes on.
void serve(asio::io_context& io)
{
    for (;;) {
        try {
            io.run();
            return;
        } catch (const std::exception& e) {
            TLOG_ERROR("server thread caught: {}", LogText::thrown(e.what()));
        } catch (...) {
            TLOG_ERROR("server thread caught an unknown exception");
        }
    }
}

} // namespace

BrynetTcpServer::BrynetTcpServer(
    unsigned int port, unsigned int threadNum, bool isSSL, unsigned int heartBeatSeconds)
    : m_state(std::make_shared<State>())
    , m_port(port)
    , m_threadNum(threadNum)
    , m_isSSL(isSSL)
{
    m_state->heartBeatSeconds = heartBeatSeconds;
}

BrynetTcpServer::~BrynetTcpServer()
{
    stop();
    State* s = m_state.get();
    // Marks the server gone (no callback starts after), stops every context, then joins the
    // threads, or lets them go when this is one of them.
    s->threads.end([s] {
        for (std::size_t i = 0; i < s->workers.size(); ++i) {
            s->workerWork[i].reset();
            s->workers[i]->stop();
        }
        s->listenWork.reset();
        s->listenIo.stop();
    });
}

void BrynetTcpServer::run()
{
    const std::shared_ptr<State> state = m_state;
    State& s = *state;
    {
        std::lock_guard<std::mutex> lock(s.stateMutex);
        if (s.started)
            return;
        s.started = true;
    }
    if (m_isSSL)
        TLOG_WARN("BrynetTcpServer: no certificate is configured, serving plain TCP");
    auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(s.listenIo);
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
        s.workers.push_back(std::make_unique<asio::io_context>(1));
        s.workerWork.push_back(std::make_unique<WorkGuard>(s.workers.back()->get_executor()));
    }
    s.acceptor = std::move(acceptor);
    s.listenWork = std::make_unique<WorkGuard>(s.listenIo.get_executor());
    bool made = true;
    for (auto& worker : s.workers) {
        asio::io_context* io = worker.get();
        made = made && s.threads.start("tarsic-srv", [state, io] { serve(*io); });
    }
    asio::post(s.listenIo, [&s] { s.acceptNext(); });
    made = made && s.threads.start("tarsic-listen", [state] {
        state->listenThread = std::this_thread::get_id();
        serve(state->listenIo);
    });
    if (!made) {
        // The threads that started end with the server.
        throw std::runtime_error("BrynetTcpServer: the server threads could not be started");
    }
    std::lock_guard<std::mutex> lock(s.stateMutex);
    s.listening = true;
}

void BrynetTcpServer::State::acceptNext()
{
    const std::size_t index = nextWorker++ % workers.size();
    asio::io_context& worker = *workers[index];
    acceptor->async_accept(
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
    State& s = *m_state;
    {
        std::lock_guard<std::mutex> lock(s.stateMutex);
        if (!s.listening)
            return;
        s.listening = false;
    }
    // The acceptor is the listen thread's: it is closed there. That thread runs no callback, so
    // waiting for it is safe on any other thread, a worker's callback included.
    if (s.listenThread.load() == std::this_thread::get_id()) {
        s.closeAcceptor();
    } else {
        auto closed = std::make_shared<std::promise<void>>();
        std::future<void> done = closed->get_future();
        asio::post(s.listenIo, [&s, closed] {
            s.closeAcceptor();
            closed->set_value();
        });
        done.wait();
    }
    s.listenWork.reset(); // the listen thread ends once its last handler has run
}

void BrynetTcpServer::State::addClient(const std::shared_ptr<Connection>& connection)
{
    // On the connection's worker thread.
    TLOG_DEBUG("connection coming: ip:{}", connection->peerIp);
    connection->lastReceive = std::chrono::steady_clock::now();
    if (heartBeatSeconds > 0)
        connection->armIdle(std::chrono::seconds(heartBeatSeconds));
    if (enterCallBack) {
        {
            std::lock_guard<std::mutex> lock(clientsMutex);
            clients[connection->id()] = connection;
        }
        callBack("enter", [&] { enterCallBack(connection->id()); });
    }
    connection->read();
}

void BrynetTcpServer::State::removeClient(const std::shared_ptr<Connection>& connection)
{
    TLOG_DEBUG("connection leave: ip {}", connection->peerIp);
    {
        std::lock_guard<std::mutex> lock(clientsMutex);
        clients.erase(connection->id());
    }
    if (leaveCallBack)
        callBack("leave", [&] { leaveCallBack(connection->id()); });
}

int BrynetTcpServer::sendData(std::uint64_t connectionId, const char* data, std::uint64_t length)
{
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard<std::mutex> lock(m_state->clientsMutex);
        auto it = m_state->clients.find(connectionId);
        if (it != m_state->clients.end())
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
    m_state->dataRecvCallBack = std::move(callback);
}

void BrynetTcpServer::setConnectionCallBack(
    ServerConnectionCallback enter, ServerConnectionCallback leave)
{
    m_state->enterCallBack = std::move(enter);
    m_state->leaveCallBack = std::move(leave);
}
