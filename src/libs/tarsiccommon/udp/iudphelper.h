#pragma once

#include "tarsiccommon_global.h"

#include <functional>
#include <string>

// One terminal's discovery reply: its payload text and its dotted IPv4 address.
using SearchResultCallback = std::function<void(std::string data, std::string ip)>;

enum EnumPortState {
    PORT_OK = 0, // handed to every adapter socket, or there was none
    PORT_ADDRINUSE = 1, // the local port could not be bound on some adapter; nothing was sent
};

// The discovery search as the core's terminal search sees it. Owners hold the implementation
// by its own type; deleting through this interface is not allowed.
class TARSICCOMMON_EXPORT IUdpHelper {
public:
    IUdpHelper() = default;
    IUdpHelper(const IUdpHelper&) = default;
    IUdpHelper(IUdpHelper&&) = default;
    IUdpHelper& operator=(const IUdpHelper&) = default;
    IUdpHelper& operator=(IUdpHelper&&) = default;

    virtual void init(int port) = 0;
    virtual EnumPortState serchTerminal(
        const char* ip, unsigned int port, SearchResultCallback callback)
        = 0;

protected:
    ~IUdpHelper() = default;
};
