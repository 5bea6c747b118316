#pragma once

#include "tarsiccommon_global.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class XUdp;

// One received datagram, raw, with the sender's dotted IPv4 address.
using UdpRecvCallback = std::function<void(QByteArray data, std::string ip)>;

// One datagram socket per network adapter, all bound to the same local port, each with a
// receive thread of its own. The set of sockets is fixed at construction.
class TARSICCOMMON_EXPORT UdpSocket : public QObject {
public:
    explicit UdpSocket(int port);
    ~UdpSocket() override;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    void setRecvCallBack(UdpRecvCallback callback);
    // IPv4 addresses of the adapters that are up and not loopback, in interface-index order;
    // the setting "adapters" (TARSIC_ADAPTERS, comma-separated interface names) restricts them.
    static std::vector<std::string> getLocalIps();
    // Sends on every socket; PORT_ADDRINUSE (1) without sending when a bind failed.
    int sendData(const char* ip, int port, const QByteArray& data);

    bool portInUse() const { return m_portInUse; }
    std::vector<std::string> boundAddresses() const;
    // The receive threads' ids (fixed at construction).
    std::vector<std::thread::id> receiveThreadIds() const;

private:
    void initSockets(const std::vector<std::string>& ips);
    void recvLoop(std::shared_ptr<XUdp> socket);
    void recvdata(XUdp* socket);

    int m_port = 0;
    bool m_portInUse = false;
    std::atomic<bool> m_stop {false};
    std::mutex m_callbackMutex;
    UdpRecvCallback m_recvCallBack;
    std::map<std::string, std::shared_ptr<XUdp>> m_sockets;
    int m_wake = -1; // eventfd that ends the receive threads' waits
    std::vector<std::thread> m_threads;
};
