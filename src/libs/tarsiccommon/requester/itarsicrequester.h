#pragma once

#include "tarsiccommon_global.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

// The result callback of every module operation, of the requester and of the transport:
// code 0 is success, any other value a TarsicError; the text is JSON or an error text and lives
// only for the call.
using ResultCallback = std::function<void(unsigned short code, const char* data)>;

// The TCP channel to a terminal. Channel 0 is the command channel (port 16603 when the request
// names the address, else the stored tcpPort); channel 1 the second channel (stored
// syssetTcpPort).
enum EnTerminalTcpMode : std::int32_t {
    TCP_MODE_COMMAND = 0,
    TCP_MODE_SYSSET = 1,
};

// One request to a terminal. Built on the operation's stack and passed by const reference; the
// transport copies what it keeps.
struct TarsicRequestData {
    TarsicRequestData(
        unsigned short command, unsigned char operation, std::string serial, std::string payload)
        : what(command)
        , action(operation)
        , data(std::move(payload))
        , sn(std::move(serial))
    {
    }
    // The keyed command 153 carries no operation code, so action stays 0.
    TarsicRequestData(unsigned short command, std::string serial, std::string payload)
        : what(command)
        , data(std::move(payload))
        , sn(std::move(serial))
    {
    }

    unsigned short what = 0; // frame command: 0 log-in, 119 connect, 120 disconnect, 153 keyed
    unsigned short type = 0; // sub-code; only its low byte reaches the frame
    unsigned char action = 0; // 5 most reads, 4 most writes
    unsigned short param = 0; // only its low byte reaches the frame
    std::string data; // JSON payload
    std::string sn; // terminal serial number
    std::string ip; // set only on connect; empty means the stored address
    EnTerminalTcpMode tcpMode = TCP_MODE_COMMAND;
};

// How a module reaches a terminal. request returns once the record has been handed on or
// refused; the answer comes later through the callback, or at once on the calling thread for a
// refusal.
class TARSICCOMMON_EXPORT ITarsicRequester {
public:
    virtual ~ITarsicRequester() = default;
    virtual void request(const TarsicRequestData& record, ResultCallback callback) = 0;
};
