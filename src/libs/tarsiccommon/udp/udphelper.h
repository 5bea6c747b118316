#pragma once

#include "tarsiccommon_global.h"
#include "udp/iudphelper.h"
#include "udp/udpsocket.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The discovery search on one local port: sends the 24-byte search datagram from every adapter
// and hands each terminal's reply to the callback of the search that asked that address, or
// else to the callback of the latest broadcast search. A reply counts only within the answer
// window (setting searchAnswerWindowMs) after the search it answers was sent; a later one is
// dropped and logged, since discovery is unauthenticated and an unsolicited datagram must not
// pass for an answer. Callbacks run on the receive threads, outside this object's lock: they
// may search again.
class TARSICCOMMON_EXPORT UdpHelper : public IUdpHelper {
public:
    UdpHelper();
    ~UdpHelper();
    UdpHelper(const UdpHelper&) = delete;
    UdpHelper& operator=(const UdpHelper&) = delete;

    // Binds the adapters' sockets to port (a previous set is released first, so that the port
    // is free for the new one).
    void init(int port) override;
    // Closes the sockets and ends their receive threads now, whoever else still holds this
    // object (a search under way on another thread): a successor binds the same fixed port at
    // once. A close on another thread at the same time is waited for, so that every caller
    // returns with the port free (one of the receive threads being ended does not wait for its
    // own end). Later searches on it send nothing; init() binds again.
    void close();
    EnumPortState serchTerminal(
        const char* ip, unsigned int port, SearchResultCallback callback) override;

    static constexpr const char* broadcastAddress = "255.255.255.255";
    static constexpr const char* answerWindowKey = "searchAnswerWindowMs";
    static constexpr long long answerWindowDefaultMs = 10000;
    // The setting's value; one that is not positive reads as the default, and one above
    // Settings::maxBoundMs as that.
    static std::chrono::milliseconds answerWindow();

private:
    using Clock = std::chrono::steady_clock;
    struct AddressSearch {
        SearchResultCallback callback;
        Clock::time_point sentAt;
    };

    void returnData(std::string data, std::string ip);

    std::mutex m_mutex;
    std::shared_ptr<UdpSocket> m_udpSocket;
    // A close ending the sockets outside the lock, and the receive threads it waits for.
    bool m_closing = false;
    std::vector<std::thread::id> m_closingThreads;
    std::condition_variable m_closed;
    SearchResultCallback m_serchResultCallBack;
    Clock::time_point m_broadcastSentAt;
    UdpRecvCallback m_recvCallBack;
    std::map<std::string, std::vector<AddressSearch>> m_ipCallBacks;
};
