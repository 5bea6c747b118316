#pragma once

#include "tarsiccommon_global.h"

#include <netinet/in.h>

#include <atomic>
#include <string>

// A thin wrapper of one IPv4 datagram socket.
class TARSICCOMMON_EXPORT XUdp {
public:
    XUdp();
    virtual ~XUdp();
    XUdp(const XUdp&) = delete;
    XUdp& operator=(const XUdp&) = delete;

    // 0 on success, -1 on failure.
    int CreateSocket();
    // Binds to the adapter address ip and port; on failure the socket is closed.
    bool Bind(std::string ip, unsigned short port);
    void Close();
    // One receive: the byte count, or a negative value on failure or for a datagram longer
    // than size (which is dropped).
    int Recv(char* buffer, int size, sockaddr_in* from);
    // Sends to ip:port with broadcast allowed; the number of bytes sent. A text that is not a
    // dotted address goes to 255.255.255.255.
    int Send(const char* data, int length, const char* ip, int port);
    int SetRecvTimeOut(unsigned int seconds);
    int SetSendTimeOut(int milliseconds);
    // Room for datagrams that wait to be read (the kernel may grant less); 0 on success.
    int SetRecvBufferSize(int bytes);
    // Dotted text (at most 15 characters) to the address in host order; missing parts are 0.
    static unsigned int IpToInt(const char* ip);

    int handle() const { return m_sock; }

private:
    int m_sock = 0;
    std::atomic<bool> m_broken {false}; // broadcast could not be switched on
};
