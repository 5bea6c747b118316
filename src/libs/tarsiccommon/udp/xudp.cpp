/*
 * Wraps one IPv4 datagram socket. CreateSocket() comes first, then options and Bind(), then Send()
 * and Recv(); a descriptor above 0 counts as open, and Close() sets it back to 0, so closing twice
 * does no harm. Failures are logged or returned, not thrown.
 */
#include "udp/xudp.h"

#include "spdlogger/spdlogger.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

XUdp::XUdp() = default;

XUdp::~XUdp()
{
    Close();
}

int XUdp::CreateSocket()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The system may hand out descriptor 0, but here 0 stands for no socket, so it is given back
    // and counted as a failure.
    if (fd <= 0) {
        if (fd == 0)
            ::close(fd);
        TLOG_ERROR("create udp socket failed. errno {}", errno);
        return -1;
    }
    m_sock = fd;
    TLOG_DEBUG("create udp socket success.");
    return 0;
}

int XUdp::SetRecvBufferSize(int bytes)
{
    // Linux caps the size at its own limit without an error, so 0 does not prove that the full
    // size was granted.
    return ::setsockopt(m_sock, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

bool XUdp::Bind(std::string ip, unsigned short port)
{
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // IpToInt() returns host byte order, hence the htonl().
    addr.sin_addr.s_addr = htonl(IpToInt(ip.c_str()));
    if (::bind(m_sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        TLOG_WARN("udp bind port failed uport:{} ip:{} errno:{}", port, ip, errno);
        // After a failed bind the object has no socket; CreateSocket() must run again before
        // another try.
        Close();
        return false;
    }
    TLOG_DEBUG("udp bind port success uport:{} ip:{}", port, ip);
    return true;
}

void XUdp::Close()
{
    if (m_sock > 0) {
        ::close(m_sock);
        m_sock = 0;
    }
}

int XUdp::Recv(char* buffer, int size, sockaddr_in* from)
{
    if (m_sock <= 0 || m_broken)
        return -1;
    socklen_t length = sizeof(sockaddr_in);
    // MSG_TRUNC gives the datagram's real size, so that a longer one is recognised and dropped.
    const ssize_t n = ::recvfrom(
        m_sock, buffer, std::size_t(size), MSG_TRUNC, reinterpret_cast<sockaddr*>(from), &length);
    // With a 1024-byte buffer, a 1500-byte datagram gives n = 1500 and is refused; it has already
    // left the queue.
    if (n > size)
        return -1;
    return static_cast<int>(n);
}

int XUdp::Send(const char* data, int length, const char* ip, int port)
{
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<unsigned short>(port));
    // inet_addr() already returns network byte order, so no htonl() here.
    to.sin_addr.s_addr = ::inet_addr(ip);
    int on = 1;
    if (m_broken || m_sock <= 0)
        return 0;
    // Without SO_BROADCAST the kernel refuses to send to a broadcast address.
    if (::setsockopt(m_sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) < 0) {
        // The socket stays open (its receive thread still polls it) but is used no more.
        TLOG_WARN("Send setsockopt ret < 0 errcode:{}", errno);
        m_broken = true;
        return 0;
    }
    int sent = 0;
    // A datagram goes out whole or not at all, so one pass normally does it; a length of 0 sends
    // nothing.
    while (sent < length) {
        const ssize_t n = ::sendto(m_sock, data + sent, std::size_t(length - sent), 0,
            reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (n <= 0) {
            TLOG_WARN("Send sendto len < 0 errcode:{}", errno);
            break;
        }
        sent += static_cast<int>(n);
    }
    return sent;
}

int XUdp::SetRecvTimeOut(unsigned int seconds)
{
    timeval tv {};
    // Zero seconds means no timeout: a receive then blocks until data comes.
    tv.tv_sec = static_cast<time_t>(seconds);
    if (::setsockopt(m_sock, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
        TLOG_WARN("set udp receive failed.");
        return -1;
    }
    TLOG_DEBUG("set udp recv timeout success. {} seconds", seconds);
    return 0;
}

int XUdp::SetSendTimeOut(int milliseconds)
{
    timeval tv {};
    // 2500 ms becomes 2 s and 500000 µs.
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    if (::setsockopt(m_sock, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0) {
        TLOG_WARN("set udp send failed.");
        return -1;
    }
    return 0;
}

unsigned int XUdp::IpToInt(const char* ip)
{
    // 15 characters is the longest dotted IPv4 text; null reads as empty and gives 0.
    const std::string text = std::string(ip ? ip : "").substr(0, 15);
    unsigned int parts[4] = {0, 0, 0, 0};
    std::size_t start = 0;
    for (int index = 0; index < 4 && start <= text.size(); ++index) {
        const std::size_t dot = std::min(text.find('.', start), text.size());
        parts[index] = static_cast<unsigned int>(
            std::strtoul(text.substr(start, dot - start).c_str(), nullptr, 10));
        // After the last part start passes the end and stops the loop, leaving missing parts at 0:
        // "1.2" gives 0x01020000.
        start = dot + 1;
    }
    return (parts[0] << 24) + (parts[1] << 16) + (parts[2] << 8) + parts[3];
}
