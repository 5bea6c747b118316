#pragma once

#include "server/iserver.h"
#include "tarsiccommon_global.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

// The local TCP listener on all IPv4 interfaces. Each accepted connection is served by one of
// threadNum worker threads for its whole life, so its callbacks always run on that thread.
// Nothing listens before run(); no callback runs once the destructor has returned.
class TARSICCOMMON_EXPORT BrynetTcpServer : public IServer {
public:
    // heartBeatSeconds > 0 closes a connection that received nothing for that long. isSSL is
    // stored only: connections are plain TCP.
    BrynetTcpServer(
        unsigned int port, unsigned int threadNum, bool isSSL, unsigned int heartBeatSeconds);
    ~BrynetTcpServer() override;
    BrynetTcpServer(const BrynetTcpServer&) = delete;
    BrynetTcpServer& operator=(const BrynetTcpServer&) = delete;

    // Listens and returns; throws BrynetCommonException when the port cannot be listened on.
    void run() override;
    // Stops accepting; open connections and their callbacks go on.
    void stop() override;
    int sendData(std::uint64_t connectionId, const char* data, std::uint64_t length) override;
    void setDataRecvCallBack(ServerDataCallback callback) override;
    void setConnectionCallBack(
        ServerConnectionCallback enter, ServerConnectionCallback leave) override;

    struct Connection;
    struct Engine;

private:
    void addClient(const std::shared_ptr<Connection>& connection);
    void removeClient(const std::shared_ptr<Connection>& connection);
    void deliver(std::uint64_t connectionId, const char* data, std::uint64_t length);
    void acceptNext();

    ServerConnectionCallback m_enterCallBack;
    ServerConnectionCallback m_leaveCallBack;
    ServerDataCallback m_dataRecvCallBack;
    std::unique_ptr<Engine> m_engine;
    std::mutex m_clientsMutex;
    std::map<std::uint64_t, std::shared_ptr<Connection>> m_clients;
    unsigned int m_port = 0;
    unsigned int m_threadNum = 0;
    unsigned int m_heartBeatSeconds = 0;
    bool m_isSSL = false;
};
