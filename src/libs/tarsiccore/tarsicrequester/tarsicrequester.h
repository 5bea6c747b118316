#pragma once

#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"

#include <memory>

class ITcpHelper;

// The core's requester: sends a command other than log-in (0), connect (119) and disconnect
// (120) only while this SDK is logged in on that terminal channel; otherwise answers
// ERR_NOT_LOGINED "not logined" at once on the calling thread and sends nothing.
class TARSIC_EXPORT TarsicRequester : public ITarsicRequester {
public:
    // Owns a TcpHelper (whose heartbeat thread starts with it).
    TarsicRequester();
    // Owns the given transport.
    explicit TarsicRequester(std::unique_ptr<ITcpHelper> transport);
    ~TarsicRequester() override;
    TarsicRequester(const TarsicRequester&) = delete;
    TarsicRequester& operator=(const TarsicRequester&) = delete;

    void request(const TarsicRequestData& record, ResultCallback callback) override;

private:
    std::unique_ptr<ITcpHelper> m_tcpHelper;
};
