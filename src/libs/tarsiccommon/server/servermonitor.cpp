#include "server/servermonitor.h"

#include "quiltime/quiltime.h"
#include "server/brynettcpserver.h"
#include "spdlogger/spdlogger.h"

ServerMonitor::ServerMonitor()
{
    TLOG_DEBUG("thread id:{}", getCurrentThreadId());
    auto server = std::make_shared<BrynetTcpServer>(kPort, 2, false, 0);
    server->setConnectionCallBack(
        [](std::uint64_t id) {
            TLOG_DEBUG("a client connection coming:{}, thread id:{}", id, getCurrentThreadId());
        },
        [](std::uint64_t id) {
            TLOG_DEBUG("a client connection leave:{}, thread id:{}", id, getCurrentThreadId());
        });
    // Received bytes are dropped (see processRecvData); the callback holds no monitor, since
    // copies of the monitor share the server and any of them may go first.
    server->setDataRecvCallBack([](std::uint64_t, const char*, std::uint64_t) {});
    server->run();
    m_server = std::move(server);
}

ServerMonitor::~ServerMonitor()
{
    TLOG_DEBUG("server stop:{}", getCurrentThreadId());
    if (m_server)
        m_server->stop();
    m_server.reset();
}

void ServerMonitor::processRecvData(std::uint64_t, const char*, std::uint64_t)
{
    // Received bytes are dropped.
}
