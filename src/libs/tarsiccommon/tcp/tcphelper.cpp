#include "tcp/tcphelper.h"

#include "datamanager/datamanager.h"
#include "errortext/errortext.h"
#include "logmask/logmask.h"
#include "requester/requestguard.h"
#include "spdlogger/spdlogger.h"
#include "tcp/ioservice.h"
#include "tcp/protocolanalysis.h"
#include "tcp/sequencecounter.h"
#include "tcp/tcpclient.h"

#include <pthread.h>

#include <optional>
#include <vector>

namespace {

constexpr unsigned short kAlreadyConnected = 65298;
constexpr unsigned short kRemoteClosed = 65300;
constexpr unsigned short kDisconnected = 65346;
constexpr unsigned short kNotConnected = ERR_TCP_UNCONNECTED;
// Heartbeats leave in small batches so that a request queued meanwhile waits for at most one
// batch on the network thread.
constexpr std::size_t kHeartbeatBatch = 32;

SequenceCounter g_sequence; // one counter for the whole process

bool logEnabled(spdlog::level::level_enum level)
{
    auto logger = SpdLogger::getSpdLog();
    return logger && logger->should_log(level);
}

std::string hexPairs(const QByteArray& bytes)
{
    return bytes.toHex(':').toStdString();
}

// Answers on the caller's thread before request returns. An exception of the callback goes to
// the caller, whose request runner answers it; only the callback threads guard their calls.
void answerNow(const ResultCallback& callback, unsigned short code, const std::string& text)
{
    if (callback)
        callback(code, text.c_str());
}

struct Waiting {
    ResultCallback callback;
    EnTerminalTcpMode mode = TCP_MODE_COMMAND;
    std::uint64_t connection = 0;
};

} // namespace

struct TerminalTcp {
    std::string m_sn;
    std::map<EnTerminalTcpMode, std::shared_ptr<TcpClient>> m_tcpSockets;
    // Connect callbacks by channel, kept apart from the replies waiting by sequence number so
    // that no reply can ever reach (and remove) a channel's connect callback.
    std::map<EnTerminalTcpMode, ResultCallback> m_connectCallbacks;
    std::map<int, Waiting> m_callbacks;
    // Sequence of this terminal's last picker registration: unsolicited frames of this
    // terminal go there, never to another terminal's entry.
    std::optional<int> m_pickerSequence;
};

TcpHelper::TcpHelper()
    : TcpHelper(TcpHelperOptions {})
{
}

TcpHelper::TcpHelper(TcpHelperOptions options)
    : m_options(std::move(options))
    , m_io(IoService::acquire())
{
    if (!m_options.lookup)
        m_options.lookup = &TcpHelper::storedTerminal;
    m_heartbeatThread = std::thread([this] { heartbeatLoop(); });
}

TcpHelper::~TcpHelper()
{
    TLOG_WARN("TcpHelper::~TcpHelper()");
    {
        std::lock_guard<std::mutex> lock(m_heartbeatMutex);
        m_stop = true;
    }
    m_heartbeatWake.notify_all();
    if (m_heartbeatThread.joinable())
        m_heartbeatThread.join();
    // Clients are destroyed without the table lock: their callback threads may be waiting for
    // it and must be able to finish.
    std::map<std::string, std::shared_ptr<TerminalTcp>> sockets;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sockets.swap(m_sockets);
    }
    sockets.clear();
}

StoredTerminal TcpHelper::storedTerminal(const std::string& sn)
{
    DataManager& store = DataManager::getInstance();
    StoredTerminal stored;
    stored.ip = store.getStringFromSN(sn, TarsicFieldName::ip);
    stored.tcpPort = store.getIntFromSN(sn, TarsicFieldName::tcpPort);
    stored.syssetTcpPort = store.getIntFromSN(sn, TarsicFieldName::syssetTcpPort);
    stored.privacy = store.getBoolFromSN(sn, TarsicFieldName::privacy);
    return stored;
}

void TcpHelper::request(const TarsicRequestData& record, ResultCallback callback)
{
    if (logEnabled(spdlog::level::info))
        TLOG_INFO(
            "TcpHelper::request What={},data={}", record.what, LogMask::maskSecrets(record.data));
    switch (record.what) {
    case WHAT_CONNECT:
        connect(record, std::move(callback));
        break;
    case WHAT_DISCONNECT:
        disconnectFromHost(record.sn, record.tcpMode, std::move(callback));
        break;
    default:
        sendData(record, std::move(callback));
        break;
    }
}

void TcpHelper::connect(const TarsicRequestData& record, ResultCallback callback)
{
    TLOG_DEBUG("TcpHelper::connect begin");
    std::unique_lock<std::mutex> lock(m_mutex);
    auto& terminal = m_sockets[record.sn];
    if (!terminal) {
        terminal = std::make_shared<TerminalTcp>();
        terminal->m_sn = record.sn;
    }
    terminal->m_connectCallbacks[record.tcpMode] = callback;
    auto& client = terminal->m_tcpSockets[record.tcpMode];
    if (client && client->isConnected()) {
        lock.unlock();
        answerNow(callback, kAlreadyConnected, descriptionWithError(kAlreadyConnected));
        return;
    }
    if (!client) {
        client = std::make_shared<TcpClient>();
        client->setConnectTimeout(m_options.connectTimeoutMs);
        client->setIdleTimeout(m_options.idleTimeoutMs);
    }
    contrustConnect(record, *terminal, client);
    TLOG_DEBUG("TcpHelper::connect end");
}

void TcpHelper::contrustConnect(const TarsicRequestData& record, TerminalTcp& terminal,
    const std::shared_ptr<TcpClient>& client)
{
    const StoredTerminal stored = m_options.lookup(terminal.m_sn);
    std::string ip = record.ip;
    std::int64_t port = 0;
    if (record.tcpMode == TCP_MODE_COMMAND)
        port = m_options.commandPort;
    if (ip.empty()) {
        ip = stored.ip;
        port = stored.tcpPort;
    }
    if (record.tcpMode == TCP_MODE_SYSSET)
        port = stored.syssetTcpPort;
    if (port <= 0)
        TLOG_ERROR("TcpHelper::contrustConnect no port for sn={} channel={}", terminal.m_sn,
            static_cast<int>(record.tcpMode));
    client->setIsencrypted(stored.privacy);
    client->setIpAndPort(ip, static_cast<int>(port));
    realConnect(record, client);
}

void TcpHelper::realConnect(
    const TarsicRequestData& record, const std::shared_ptr<TcpClient>& client)
{
    const std::string sn = record.sn;
    const EnTerminalTcpMode mode = record.tcpMode;
    // The receiver is in place before the connection stands, so that no early frame is lost.
    client->onReceive([this, sn, mode](unsigned short code, const std::string& frame) {
        onReceiveData(sn, code, frame, mode);
    });
    client->connectToHostWithEvents(
        [this, sn, mode](unsigned short code, const char* text, std::uint64_t connection) {
            onConnectionEvent(sn, mode, code, text, connection);
        });
}

void TcpHelper::onConnectionEvent(const std::string& sn, EnTerminalTcpMode mode,
    unsigned short code, const char* text, std::uint64_t connection)
{
    ResultCallback connectCallback;
    std::vector<ResultCallback> orphans;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_sockets.find(sn);
        if (it == m_sockets.end())
            return;
        TerminalTcp& terminal = *it->second;
        auto cb = terminal.m_connectCallbacks.find(mode);
        if (cb != terminal.m_connectCallbacks.end())
            connectCallback = cb->second;
        if (code == kRemoteClosed || code == kDisconnected) {
            for (auto w = terminal.m_callbacks.begin(); w != terminal.m_callbacks.end();) {
                if (w->second.mode == mode && w->second.connection == connection) {
                    if (terminal.m_pickerSequence == w->first)
                        terminal.m_pickerSequence.reset();
                    orphans.push_back(std::move(w->second.callback));
                    w = terminal.m_callbacks.erase(w);
                } else {
                    ++w;
                }
            }
        }
    }
    TLOG_INFO(
        "TcpHelper connection event sn={} channel={} code={}", sn, static_cast<int>(mode), code);
    if (connectCallback)
        RequestGuard::call(connectCallback, code, text);
    else
        TLOG_WARN("TcpHelper no connect callback for sn={} channel={}", sn, static_cast<int>(mode));
    if (!orphans.empty())
        TLOG_WARN(
            "TcpHelper answering {} waiting requests of sn={} with 65300", orphans.size(), sn);
    for (const auto& orphan : orphans)
        RequestGuard::call(orphan, kRemoteClosed, descriptionWithError(kRemoteClosed).c_str());
}

void TcpHelper::disconnectFromHost(
    const std::string& sn, EnTerminalTcpMode mode, ResultCallback callback)
{
    TLOG_DEBUG(" TcpHelper::disconnectFromHost begin");
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_sockets.find(sn);
    std::shared_ptr<TcpClient> client;
    if (it != m_sockets.end()) {
        auto c = it->second->m_tcpSockets.find(mode);
        if (c != it->second->m_tcpSockets.end())
            client = c->second;
    }
    if (!client) {
        lock.unlock();
        TLOG_WARN("TcpHelper::disconnectFromHost terminaltcp->m_tcpSockets not find logintype:{}",
            static_cast<int>(mode));
        answerNow(callback, kNotConnected, descriptionWithError(kNotConnected));
        return;
    }
    client->disconnectFromHost();
    lock.unlock();
    answerNow(callback, 0, descriptionWithError(kDisconnected));
    TLOG_DEBUG(" TcpHelper::disconnectFromHost end");
}

void TcpHelper::sendData(const TarsicRequestData& record, ResultCallback callback)
{
    std::shared_ptr<TcpClient> client;
    int sequence = 0;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto it = m_sockets.find(record.sn);
        if (it != m_sockets.end()) {
            auto c = it->second->m_tcpSockets.find(record.tcpMode);
            if (c != it->second->m_tcpSockets.end() && c->second->isConnected())
                client = c->second;
        }
        if (!client) {
            lock.unlock();
            if (it == m_sockets.end())
                TLOG_WARN("TcpHelper::sendData m_sockets is not contains sn sn={}", record.sn);
            else
                TLOG_WARN("TcpHelper::sendData  ERR_TCP_UNCONNECTED");
            answerNow(callback, kNotConnected, descriptionWithError(kNotConnected));
            return;
        }
        TerminalTcp& terminal = *it->second;
        // After a wrap the number may still be waiting (a reply that never came): take the
        // next free one so that each reply reaches its own request.
        do {
            sequence = g_sequence.next();
        } while (terminal.m_callbacks.count(sequence) != 0);
        terminal.m_callbacks[sequence]
            = Waiting {std::move(callback), record.tcpMode, client->connectionId()};
    }

    const std::uint32_t arg2
        = ProtocolAnalysis::getSendArg2(record.param, record.type & 0xFF, record.action);
    QByteArray frame;
    ProtocolAnalysis::getAlphaByteArray(frame, ProtocolAnalysis::kMagic, sequence,
        FRAME_TYPE_REQUEST, record.what, arg2, false, QByteArray::fromStdString(record.data));
    if (logEnabled(spdlog::level::debug)) {
        // The log sees only the masked text, and the hex dump is built from it.
        const std::string masked = LogMask::maskSecrets(record.data);
        QByteArray maskedFrame;
        ProtocolAnalysis::getAlphaByteArray(maskedFrame, ProtocolAnalysis::kMagic, sequence,
            FRAME_TYPE_REQUEST, record.what, arg2, false, QByteArray::fromStdString(masked));
        TLOG_DEBUG("TcpHelper::request alpha.header.sequence:{}", sequence);
        TLOG_DEBUG("tcpsendjson:{}", masked);
        TLOG_DEBUG("tcpsenddata:{}", hexPairs(maskedFrame));
    }
    client->sendData(
        std::make_shared<const std::string>(frame.constData(), std::size_t(frame.size())));
}

void TcpHelper::onReceiveData(
    const std::string& sn, unsigned short code, const std::string& frame, EnTerminalTcpMode mode)
{
    Alpha alpha;
    ProtocolAnalysis::analysisRcvData(
        QByteArray::fromRawData(frame.data(), static_cast<int>(frame.size())), alpha);
    if (alpha.header.arg1 == HEART_BEAT) {
        TLOG_TRACE("onReceiveData::HEART_BEAT");
        return;
    }
    const std::uint8_t action = ProtocolAnalysis::getAlphaAction(alpha);
    const bool pickerAdd = alpha.header.arg1 == WHAT_PICKER_RECEIVER && action == ACTION_ADD;
    ResultCallback callback;
    std::shared_ptr<TcpClient> client;
    int sequence = alpha.header.sequence;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_sockets.find(sn);
        if (it == m_sockets.end())
            return;
        TerminalTcp& terminal = *it->second;
        if (pickerAdd && sequence != 0)
            terminal.m_pickerSequence = sequence;
        else if (sequence == 0 && terminal.m_pickerSequence)
            sequence = *terminal.m_pickerSequence;
        auto entry = terminal.m_callbacks.find(sequence);
        if (sequence == 0 || entry == terminal.m_callbacks.end()) {
            TLOG_WARN("TcpHelper::onReceiveData alpha.header.sequence not fount{}  return sn={} "
                      "what={}",
                sequence, sn, alpha.header.arg1);
            return;
        }
        if (!entry->second.callback) {
            TLOG_WARN("TcpHelper::onReceiveData callback = nullptr sn={}", sn);
            return;
        }
        callback = entry->second.callback;
        if (!pickerAdd) {
            // Removed before the callback runs, so that a close meanwhile cannot answer twice.
            if (alpha.header.arg1 == WHAT_PICKER_RECEIVER && action == ACTION_REMOVE
                && terminal.m_pickerSequence)
                terminal.m_callbacks.erase(*terminal.m_pickerSequence);
            terminal.m_callbacks.erase(sequence);
        }
        if (alpha.header.arg1 == WHAT_LOGIN) {
            auto c = terminal.m_tcpSockets.find(mode);
            if (c != terminal.m_tcpSockets.end())
                client = c->second;
        }
    }
    if (client)
        client->sendHeartBeat();
    unsigned short result = code;
    const std::uint16_t param = ProtocolAnalysis::getAlphaParam(alpha);
    if (ProtocolAnalysis::getAlphaType(alpha) == 2 || param != 0)
        result = param;
    const std::string payload(alpha.data.constData(), std::size_t(alpha.data.size()));
    RequestGuard::call(callback, result, payload.c_str());
}

void TcpHelper::heartbeatLoop()
{
    pthread_setname_np(pthread_self(), "tarsic-hb");
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_heartbeatMutex);
            if (m_heartbeatWake.wait_for(
                    lock, m_options.heartbeatInterval, [this] { return m_stop; }))
                return;
        }
        try {
            std::vector<std::shared_ptr<TcpClient>> clients;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (const auto& [sn, terminal] : m_sockets)
                    for (const auto& [mode, client] : terminal->m_tcpSockets)
                        if (client && client->isConnected())
                            clients.push_back(client);
            }
            for (std::size_t i = 0; i < clients.size(); ++i) {
                clients[i]->sendHeartBeat();
                if ((i + 1) % kHeartbeatBatch == 0)
                    m_io->runSync([] {});
            }
        } catch (const std::exception& e) {
            TLOG_ERROR("TcpHelper heartbeat pass failed: {}", e.what());
        }
    }
}
