#include "udp/udphelper.h"

#include "spdlogger/spdlogger.h"
#include "tcp/protocolanalysis.h"

namespace {

template <typename F> void guardedSearchCallback(const std::string& ip, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        TLOG_ERROR("UdpHelper::returnData callback for {} threw: {}", ip, e.what());
    } catch (...) {
        TLOG_ERROR("UdpHelper::returnData callback for {} threw", ip);
    }
}

} // namespace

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

void UdpHelper::init(int port)
{
    TLOG_DEBUG("UdpHelper::init");
    // The old sockets go first, outside the lock: their receive threads may be waiting for it.
    std::shared_ptr<UdpSocket> old;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        old.swap(m_udpSocket);
    }
    old.reset();
    m_recvCallBack = [this](QByteArray data, std::string ip) {
        Alpha alpha;
        ProtocolAnalysis::analysisRcvData(data, alpha);
        if (alpha.header.type == FRAME_TYPE_DISCOVERY)
            returnData(alpha.data.toStdString(), ip);
    };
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
    if (target == broadcastAddress)
        m_serchResultCallBack = std::move(callback);
    else
        m_ipCallBacks[target].push_back(std::move(callback));
    QByteArray datagram;
    ProtocolAnalysis::getAlphaByteArray(datagram, ProtocolAnalysis::kMagic, -1,
        FRAME_TYPE_DISCOVERY, WHAT_SEARCH_TERMINAL, 0, true, {});
    TLOG_INFO("serchTerminal:{}", datagram.toHex(':').toStdString());
    if (!m_udpSocket) {
        TLOG_ERROR("UdpHelper::serchTerminal before init");
        return PORT_OK;
    }
    return static_cast<EnumPortState>(
        m_udpSocket->sendData(target.c_str(), static_cast<int>(port), datagram));
}

void UdpHelper::returnData(std::string data, std::string ip)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto entry = m_ipCallBacks.find(ip);
    if (entry != m_ipCallBacks.end()) {
        const std::vector<SearchResultCallback> callbacks = std::move(entry->second);
        m_ipCallBacks.erase(entry);
        for (const auto& callback : callbacks) {
            if (!callback)
                continue;
            TLOG_INFO("UdpHelper::returnData  ip:{} ,begin", ip);
            guardedSearchCallback(ip, [&] { callback(data, ip); });
            TLOG_INFO("UdpHelper::returnData  ip:{} , end", ip);
        }
        return;
    }
    if (!m_serchResultCallBack) {
        TLOG_ERROR("UdpHelper::returnData m_serchResultCallBack is empty");
        return;
    }
    TLOG_INFO("UdpHelper::returnData  ip:{} ,begin", ip);
    guardedSearchCallback(ip, [&] { m_serchResultCallBack(data, ip); });
    TLOG_INFO("UdpHelper::returnData  ip:{} , end", ip);
}
