#pragma once

#include "tarsiccommon_global.h"
#include "udp/iudphelper.h"
#include "udp/udpsocket.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The discovery search on one local port: sends the 24-byte search datagram from every adapter
// and hands each terminal's reply to the callback of the search that asked that address, or
// else to the callback of the latest broadcast search. Callbacks run on the receive threads
// with this object's mutex held: they must not search on the same object.
class TARSICCOMMON_EXPORT UdpHelper : public IUdpHelper {
public:
    UdpHelper();
    ~UdpHelper();
    UdpHelper(const UdpHelper&) = delete;
    UdpHelper& operator=(const UdpHelper&) = delete;

    // Binds the adapters' sockets to port (a previous set is released first, so that the port
    // is free for the new one).
    void init(int port) override;
    EnumPortState serchTerminal(
        const char* ip, unsigned int port, SearchResultCallback callback) override;

    static constexpr const char* broadcastAddress = "255.255.255.255";

private:
    void returnData(std::string data, std::string ip);

    std::mutex m_mutex;
    std::shared_ptr<UdpSocket> m_udpSocket;
    SearchResultCallback m_serchResultCallBack;
    UdpRecvCallback m_recvCallBack;
    std::map<std::string, std::vector<SearchResultCallback>> m_ipCallBacks;
};
