#pragma once

#include "server/iserver.h"
#include "tarsiccommon_global.h"

#include <cstdint>
#include <memory>

// The local TCP listener on all IPv4 interfaces. Each accepted connection is served by one of
// threadNum worker threads for its whole life, so its callbacks always run on that thread.
// Nothing listens before run(). The callbacks are set before run().
//
// The threads are the server's own (OwnThreads) and hold what they use, never the server
// object. Destroyed from elsewhere, the server stops them and joins them: no callback runs once
// the destructor has returned. Destroyed (or stopped) from inside one of its callbacks, it waits
// for none of its threads: no callback starts after that, a callback under way on another
// worker ends as it would, and the threads end by themselves.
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
    // Stops accepting and returns once the listening socket is closed; open connections and
    // their callbacks go on.
    void stop() override;
    int sendData(std::uint64_t connectionId, const char* data, std::uint64_t length) override;
    void setDataRecvCallBack(ServerDataCallback callback) override;
    void setConnectionCallBack(
        ServerConnectionCallback enter, ServerConnectionCallback leave) override;

    struct Connection;
    struct State;

private:
    std::shared_ptr<State> m_state;
    unsigned int m_port = 0;
    unsigned int m_threadNum = 0;
    bool m_isSSL = false;
};
