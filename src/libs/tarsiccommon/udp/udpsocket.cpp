/*
 * Opens one datagram socket for each usable IPv4 address, all on one port, and reads each on its
 * own thread. The constructor fills m_sockets and creates the wake descriptor before it starts the
 * threads, which then read both without a lock. A thread polls its socket and passes each datagram
 * to the current callback, while sendData() works on the caller's thread. The destructor raises
 * m_stop, wakes and joins the threads, and only then closes the descriptors.
 */
#include "udp/udpsocket.h"

#include <cerrno>

#include "logmask/logmask.h"
#include "logmask/logtext.h"
#include "settings/settings.h"
#include "spdlogger/spdlogger.h"
#include "udp/iudphelper.h"
#include "udp/xudp.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>

namespace {

constexpr int kReceiveBuffer = 1024;

// Splits the setting at commas, trims blanks and drops empty names: "eth0, ,eth1" gives eth0 and
// eth1. An empty result means no restriction to getLocalIps().
std::set<std::string> allowedAdapters()
{
    std::set<std::string> names;
    std::stringstream list(Settings::text("adapters", ""));
    std::string name;
    while (std::getline(list, name, ',')) {
        name.erase(0, name.find_first_not_of(" \t"));
        // For a blank name the search gives npos, and npos + 1 wraps to 0, so the erase leaves it
        // empty.
        name.erase(name.find_last_not_of(" \t") + 1);
        if (!name.empty())
            names.insert(name);
    }
    return names;
}

} // namespace

UdpSocket::UdpSocket(int port)
    : m_port(port)
{
    const std::vector<std::string> ips = getLocalIps();
    if (ips.empty()) {
        TLOG_ERROR("UdpSocket::UdpSocket,the ips is null,maybe this PC have no network-card");
        // Returning early leaves no threads and m_wake at -1, which the destructor allows for.
        return;
    }
    initSockets(ips);
    if (m_sockets.empty()) {
        TLOG_ERROR("UdpSocket::UdpSocket,the m_sockets is null,maybe this PC have no network-card");
        return;
    }
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The init-capture gives each thread its own shared reference to its socket.
    for (const auto& [ip, socket] : m_sockets)
        m_threads.emplace_back([this, socket = socket] { recvLoop(socket); });
}

UdpSocket::~UdpSocket()
{
    // Set before the wake, so that a thread released from poll sees it. Nobody reads the eventfd,
    // so its counter stays above zero and one write wakes all the threads.
    m_stop = true;
    if (m_wake >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(m_wake, &one, sizeof one);
    }
    // Joined before anything is closed: a descriptor number closed while a thread still polls it
    // could be reused for something else.
    for (auto& thread : m_threads)
        thread.join();
    if (m_wake >= 0)
        ::close(m_wake);
    TLOG_INFO("~UdpSocket() end");
    m_sockets.clear(); // closes the sockets and frees the port
}

std::vector<std::thread::id> UdpSocket::receiveThreadIds() const
{
    std::vector<std::thread::id> ids;
    for (const auto& thread : m_threads)
        ids.push_back(thread.get_id());
    return ids;
}

void UdpSocket::setRecvCallBack(UdpRecvCallback callback)
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_recvCallBack = std::move(callback);
}

std::vector<std::string> UdpSocket::getLocalIps()
{
    std::vector<std::string> ips;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return ips;
    const std::set<std::string> allowed = allowedAdapters();
    struct Entry {
        unsigned int index;
        std::size_t order;
        std::string name;
        std::string ip;
    };
    std::vector<Entry> entries;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // getifaddrs() may list an interface without an address, so the null test must come first.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_name)
            continue;
        if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        if (!allowed.empty() && allowed.count(a->ifa_name) == 0)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(
            AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        // The name and the address text are copied, so the list can be freed before the entries
        // are used.
        entries.push_back({::if_nametoindex(a->ifa_name), entries.size(), a->ifa_name, text});
    }
    ::freeifaddrs(list);
    // The stable sort keeps several addresses of one adapter in the order the system listed them.
    std::stable_sort(entries.begin(), entries.end(),
        [](const Entry& l, const Entry& r) { return l.index < r.index; });
    for (const auto& e : entries) {
        TLOG_DEBUG("adapter name: {} IP: {}", e.name, e.ip);
        // The wildcard address is left out because binding it would cover every adapter instead of
        // one.
        if (e.ip != "0.0.0.0")
            ips.push_back(e.ip);
    }
    return ips;
}

namespace {

constexpr int kRecvBufferBytes = 4 * 1024 * 1024;

} // namespace

void UdpSocket::initSockets(const std::vector<std::string>& ips)
{
    for (const auto& ip : ips) {
        auto udp = std::make_shared<XUdp>();
        if (udp->CreateSocket() != 0) {
            TLOG_ERROR("udp->CreateSocket() error");
            continue;
        }
        // A broadcast search is answered by every terminal at once: the default buffer would
        // drop answers of a few hundred terminals before the receive thread reads them.
        if (udp->SetRecvBufferSize(kRecvBufferBytes) != 0)
            TLOG_WARN("udp receive buffer not enlarged, errno {}", errno);
        // One failed bind marks the whole object: with three adapters and one failure, two sockets
        // still receive, but sendData() returns PORT_ADDRINUSE without sending on them.
        if (!udp->Bind(ip, static_cast<unsigned short>(m_port))) {
            m_portInUse = true;
            TLOG_ERROR("udp->Bind error,Port {} may be occupied,check if you have another instance "
                       "or Tarsic Plenta running",
                m_port);
            continue;
        }
        m_sockets.emplace(ip, std::move(udp));
    }
}

// Follows the map, so the addresses come in text order, not in the interface order of
// getLocalIps().
std::vector<std::string> UdpSocket::boundAddresses() const
{
    std::vector<std::string> out;
    for (const auto& [ip, socket] : m_sockets)
        out.push_back(ip);
    return out;
}

void UdpSocket::recvLoop(std::shared_ptr<XUdp> socket)
{
    pthread_setname_np(pthread_self(), "tarsic-udp");
    while (!m_stop) {
        // Waits without a timeout; a datagram or the wake descriptor ends the wait. The second
        // entry's result needs no check, since m_stop is tested right after.
        pollfd fds[2] = {{socket->handle(), POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (m_stop)
            break;
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            // An exception leaving a thread function would terminate the process, so it costs only
            // this datagram.
            try {
                recvdata(socket.get());
            } catch (const std::exception& e) {
                TLOG_ERROR("UdpSocket receive failed: {}", LogText::thrown(e.what()));
            } catch (...) {
                TLOG_ERROR("UdpSocket receive failed");
            }
        }
        // At most about 200 datagrams a second per adapter; the rest wait in the socket buffer.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void UdpSocket::recvdata(XUdp* socket)
{
    char buffer[kReceiveBuffer];
    sockaddr_in from {};
    const int n = socket->Recv(buffer, kReceiveBuffer, &from);
    // Covers errors, empty datagrams and those longer than the buffer, for which Recv() returns
    // -1.
    if (n <= 0)
        return;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    const std::string ip = text;
    TLOG_INFO("recv  ip:{},data:{}", ip,
        LogText::maskedNetwork(std::string(buffer, static_cast<std::size_t>(n))));
    TLOG_INFO("UdpSocket::readyrec ipv4 : {}", ip);
    UdpRecvCallback callback;
    {
        // Copied under the lock and called outside it, so a callback may replace itself and does
        // not hold up the other adapters. Several threads may run it at once, so it must guard its
        // own state.
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        callback = m_recvCallBack;
    }
    if (callback)
        callback(QByteArray(buffer, n), ip);
}

int UdpSocket::sendData(const char* ip, int port, const QByteArray& data)
{
    if (m_portInUse)
        return PORT_ADDRINUSE;
    for (const auto& [address, socket] : m_sockets) {
        const int sent = socket->Send(data.constData(), data.size(), ip, port);
        TLOG_INFO("send re s = {},data = {}", sent, data.toHex(':').toStdString());
    }
    // PORT_OK means that no bind failed, not that data went out: what each Send() returns is only
    // logged.
    return PORT_OK;
}
