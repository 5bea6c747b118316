/*
 * Runs the terminal search over UDP. init() opens a UdpSocket whose receive threads hand each
 * datagram to a parser, and the discovery frames go on to returnData(), which picks the callbacks
 * to run. serchTerminal() stores the callback and its send time before sending, so a quick reply
 * finds its search in place. One mutex guards the socket pointer, the search tables and the
 * closing state; close() joins the threads and returnData() runs callbacks without holding it,
 * because both would otherwise block on it.
 */
#include "udp/udphelper.h"

#include "logmask/logtext.h"
#include "settings/settings.h"
#include "spdlogger/spdlogger.h"
#include "tcp/protocolanalysis.h"

#include <algorithm>
#include <iterator>

namespace {

// Logs whatever a callback throws, so that the callbacks after it for the same reply still run.
template <typename F> void guardedSearchCallback(const std::string& ip, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        TLOG_ERROR(
            "UdpHelper::returnData callback for {} threw: {}", ip, LogText::thrown(e.what()));
    } catch (...) {
        TLOG_ERROR("UdpHelper::returnData callback for {} threw", ip);
    }
}

} // namespace

std::chrono::milliseconds UdpHelper::answerWindow()
{
    return std::chrono::milliseconds(Settings::boundMs(answerWindowKey, answerWindowDefaultMs));
}

UdpHelper::UdpHelper()
{
    TLOG_DEBUG("UdpHelper::UdpHelper");
}

UdpHelper::~UdpHelper()
{
    TLOG_DEBUG("UdpHelper::~UdpHelper,maybe sdk having be destroyed");
    // The receive threads end (and stop calling returnData) before the tables go.
    m_udpSocket.reset();
}

void UdpHelper::close()
{
    // Ended outside the lock: the receive threads may be waiting for it.
    std::shared_ptr<UdpSocket> old;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_udpSocket) {
            const auto self = std::this_thread::get_id();
            // With no close under way the predicate is true at once. A receive thread whose
            // callback calls close() finds its own id in the list and returns too: the closing
            // thread is joining it, so waiting here would deadlock both.
            m_closed.wait(lock, [&] {
                return !m_closing
                    || std::find(m_closingThreads.begin(), m_closingThreads.end(), self)
                    != m_closingThreads.end();
            });
            return;
        }
        // Pointer, flag and thread ids change under one lock, so another close() sees either the
        // socket or a close in progress, not a gap between them.
        old.swap(m_udpSocket);
        m_closing = true;
        m_closingThreads = old->receiveThreadIds();
    }
    old.reset();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = false;
        m_closingThreads.clear();
    }
    m_closed.notify_all();
}

void UdpHelper::init(int port)
{
    TLOG_DEBUG("UdpHelper::init");
    // The old sockets go first, so that the port is free for the new ones.
    close();
    // The callback captures this, so the receive threads must end before the object does. Frames
    // of other types are ignored.
    m_recvCallBack = [this](QByteArray data, std::string ip) {
        Alpha alpha;
        ProtocolAnalysis::analysisRcvData(data, alpha);
        if (alpha.header.type == FRAME_TYPE_DISCOVERY)
            returnData(alpha.data.toStdString(), ip);
    };
    // The receive threads already run when this returns; a datagram read before the callback is
    // set is dropped.
    auto socket = std::make_shared<UdpSocket>(port);
    socket->setRecvCallBack(m_recvCallBack);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_udpSocket = std::move(socket);
}

EnumPortState UdpHelper::serchTerminal(
    const char* ip, unsigned int port, SearchResultCallback callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string target = ip ? ip : "";
    const Clock::time_point now = Clock::now();
    // Searches of single addresses that nobody answered within the window are done with.
    const auto window = answerWindow();
    // Expiry uses > here and returnData() accepts with <=, so with the default a search exactly
    // 10000 ms old still counts in both.
    for (auto entry = m_ipCallBacks.begin(); entry != m_ipCallBacks.end();) {
        auto& searches = entry->second;
        searches.erase(std::remove_if(searches.begin(), searches.end(),
                           [&](const AddressSearch& s) { return now - s.sentAt > window; }),
            searches.end());
        entry = searches.empty() ? m_ipCallBacks.erase(entry) : std::next(entry);
    }
    // A new broadcast search replaces the previous one, while searches of the same address queue
    // up side by side.
    if (target == broadcastAddress) {
        m_serchResultCallBack = std::move(callback);
        m_broadcastSentAt = now;
    } else {
        m_ipCallBacks[target].push_back({std::move(callback), now});
    }
    QByteArray datagram;
    ProtocolAnalysis::getAlphaByteArray(datagram, ProtocolAnalysis::kMagic, -1,
        FRAME_TYPE_DISCOVERY, WHAT_SEARCH_TERMINAL, 0, true, {});
    TLOG_INFO("serchTerminal:{}", datagram.toHex(':').toStdString());
    if (!m_udpSocket) {
        TLOG_ERROR("UdpHelper::serchTerminal before init or after close");
        return PORT_OK;
    }
    // The lock is held through the send, so close() cannot take the socket away meanwhile.
    return static_cast<EnumPortState>(
        m_udpSocket->sendData(target.c_str(), static_cast<int>(port), datagram));
}

void UdpHelper::returnData(std::string data, std::string ip)
{
    // Chosen under the lock, called after it.
    std::vector<SearchResultCallback> callbacks;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Clock::time_point now = Clock::now();
        const auto window = answerWindow();
        auto entry = m_ipCallBacks.find(ip);
        if (entry != m_ipCallBacks.end()) {
            for (auto& search : entry->second) {
                if (search.callback && now - search.sentAt <= window)
                    callbacks.push_back(std::move(search.callback));
            }
            // One reply serves all waiting searches of its address and uses them up. A second
            // reply from there falls through to the broadcast callback.
            m_ipCallBacks.erase(entry);
        }
        if (callbacks.empty()) {
            if (!m_serchResultCallBack) {
                TLOG_ERROR("UdpHelper::returnData m_serchResultCallBack is empty");
                return;
            }
            if (now - m_broadcastSentAt > window) {
                TLOG_WARN("UdpHelper::returnData answer from {} dropped: no search of it within "
                          "the last {} ms",
                    ip, static_cast<long long>(window.count()));
                return;
            }
            // Copied, not moved: many terminals answer one broadcast, and each reply needs the
            // callback.
            callbacks.push_back(m_serchResultCallBack);
        }
    }
    for (const auto& callback : callbacks) {
        TLOG_INFO("UdpHelper::returnData  ip:{} ,begin", ip);
        guardedSearchCallback(ip, [&] { callback(data, ip); });
        TLOG_INFO("UdpHelper::returnData  ip:{} , end", ip);
    }
}
