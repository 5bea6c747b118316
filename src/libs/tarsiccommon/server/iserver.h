#pragma once

#include "tarsiccommon_global.h"

#include <cstdint>
#include <functional>

// A connection arrived (enter) or ended (leave).
using ServerConnectionCallback = std::function<void(std::uint64_t connectionId)>;
// Bytes received on a connection; data is valid only during the call.
using ServerDataCallback
    = std::function<void(std::uint64_t connectionId, const char* data, std::uint64_t length)>;

// A small TCP server: reports arrivals, departures and received bytes, and sends bytes to a
// connection. It does not parse frames.
class TARSICCOMMON_EXPORT IServer {
public:
    virtual ~IServer() = default;
    virtual void run() = 0;
    virtual void stop() = 0;
    // 0 when the bytes were handed to the connection, -1 for an unknown connection id.
    virtual int sendData(std::uint64_t connectionId, const char* data, std::uint64_t length) = 0;
    virtual void setDataRecvCallBack(ServerDataCallback callback) = 0;
    virtual void setConnectionCallBack(
        ServerConnectionCallback enter, ServerConnectionCallback leave)
        = 0;
};
