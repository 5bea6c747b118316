#pragma once

#include "server/iserver.h"
#include "tarsiccommon_global.h"

#include <cstdint>
#include <memory>

// Starts a BrynetTcpServer on port 16603 of all IPv4 interfaces with two worker threads and
// logs who connects and leaves; received bytes are dropped. Copies share the server; the
// first copy destroyed stops listening.
class TARSICCOMMON_EXPORT ServerMonitor {
public:
    // Throws BrynetCommonException when the port cannot be listened on.
    ServerMonitor();
    ~ServerMonitor();
    ServerMonitor(const ServerMonitor&) = default;
    ServerMonitor& operator=(const ServerMonitor&) = default;

    static constexpr unsigned int kPort = 16603;

private:
    void processRecvData(std::uint64_t connectionId, const char* data, std::uint64_t length);

    std::shared_ptr<IServer> m_server;
};
