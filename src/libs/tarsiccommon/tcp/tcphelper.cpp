#include "tcp/tcphelper.h"

#include "datamanager/datamanager.h"
#include "errortext/errortext.h"
#include "logmask/logmask.h"
#include "logmask/logtext.h"
#include "requester/requestguard.h"
#include "spdlogger/spdlogger.h"
#include "tcp/ioservice.h"
#include "tcp/linebudget.h"
#include "tcp/protocolanalysis.h"
#include "tcp/sequencecounter.h"
#include "tcp/tcpclient.h"

#include <pthread.h>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

constexpr unsigned short kNotConnected = ERR_TCP_UNCONNECTED;

SequenceCounter g_sequence; // one counter for the whole process

constexpr std::size_t kHeartbeatSlice = 32;
constexpr auto kHeartbeatSliceGap = std::chrono::milliseconds(2);

// Lines per second and terminal about frames that match no waiting request.
constexpr std::size_t kStrayFrameLines = 10;

bool logEnabled(spdlog::level::level_enum level)
{
    auto logger = SpdLogger::getSpdLog();
    return logger && logger->should_log(level);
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

// A channel's connect callback and the connection it hears: the one its connect opened, or the
// one it found standing.
struct ConnectCallback {
    ResultCallback callback;
    std::uint64_t connection = 0;
};

} // namespace

struct TerminalTcp {
    std::mutex m_mutex; // everything below
    std::string m_sn;
    std::map<EnTerminalTcpMode, std::shared_ptr<TcpClient>> m_tcpSockets;
    // Connect callbacks by channel, kept apart from the replies waiting by sequence number so
    // that no reply can ever reach (and remove) a channel's connect callback.
    std::map<EnTerminalTcpMode, ConnectCallback> m_connectCallbacks;
    std::unordered_map<int, Waiting> m_callbacks;
    // Sequence of this terminal's last picker registration: unsolicited frames of this
    // terminal go there, never to another terminal's entry.
    std::optional<int> m_pickerSequence;
    // A terminal decides how many frames match nothing; the log hears of a few a second.
    LineBudget m_strayFrameLines {kStrayFrameLines, std::chrono::seconds(1)};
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
    // Clients are destroyed without any table lock: their callback threads may be waiting for
    // one and must be able to finish.
    std::map<std::string, std::shared_ptr<TerminalTcp>> sockets;
    {
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        sockets.swap(m_sockets);
    }
    for (auto& [sn, terminal] : sockets) {
        std::map<EnTerminalTcpMode, std::shared_ptr<TcpClient>> clients;
        {
            std::lock_guard<std::mutex> lock(terminal->m_mutex);
            clients.swap(terminal->m_tcpSockets);
        }
        clients.clear();
    }
}

StoredTerminal TcpHelper::storedTerminal(const std::string& sn)
{
    // One version of the row: a log-in or a search storing it meanwhile never gives the old
    // address with the new port.
    auto fields = DataManager::getInstance().terminalFields(sn,
        {TarsicFieldName::ip, TarsicFieldName::tcpPort, TarsicFieldName::syssetTcpPort,
            TarsicFieldName::privacy});
    StoredTerminal stored;
    stored.ip = fields[TarsicFieldName::ip];
    stored.tcpPort = IDataManager::integerOf(fields[TarsicFieldName::tcpPort]);
    stored.syssetTcpPort = IDataManager::integerOf(fields[TarsicFieldName::syssetTcpPort]);
    stored.privacy = fields[TarsicFieldName::privacy] == "1";
    return stored;
}

std::shared_ptr<TerminalTcp> TcpHelper::findTerminal(const std::string& sn)
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    auto it = m_sockets.find(sn);
    return it == m_sockets.end() ? nullptr : it->second;
}

std::size_t TcpHelper::waitingRequests(const std::string& sn)
{
    const std::shared_ptr<TerminalTcp> terminal = findTerminal(sn);
    if (!terminal)
        return 0;
    std::lock_guard<std::mutex> lock(terminal->m_mutex);
    return terminal->m_callbacks.size();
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
    std::shared_ptr<TerminalTcp> terminal = findTerminal(record.sn);
    if (!terminal) {
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        auto& slot = m_sockets[record.sn];
        if (!slot) {
            slot = std::make_shared<TerminalTcp>();
            slot->m_sn = record.sn;
        }
        terminal = slot;
    }
    std::unique_lock<std::mutex> lock(terminal->m_mutex);
    auto& client = terminal->m_tcpSockets[record.tcpMode];
    if (client && client->isConnected()) {
        terminal->m_connectCallbacks[record.tcpMode] = {callback, client->connectionId()};
        lock.unlock();
        answerNow(callback, ERR_ALREADY_CONNECTION, descriptionWithError(ERR_ALREADY_CONNECTION));
        return;
    }
    if (!client) {
        client = std::make_shared<TcpClient>();
        client->setConnectTimeout(m_options.connectTimeoutMs);
        client->setIdleTimeout(m_options.idleTimeoutMs);
    }
    // Stored under the terminal's lock that the connection's events take first: none of them
    // can come before it.
    const std::uint64_t connection = contrustConnect(record, terminal, client);
    terminal->m_connectCallbacks[record.tcpMode] = {std::move(callback), connection};
    TLOG_DEBUG("TcpHelper::connect end");
}

std::uint64_t TcpHelper::contrustConnect(const TarsicRequestData& record,
    const std::shared_ptr<TerminalTcp>& terminal, const std::shared_ptr<TcpClient>& client)
{
    const StoredTerminal stored = m_options.lookup(terminal->m_sn);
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
        TLOG_ERROR("TcpHelper::contrustConnect no port for sn={} channel={}", terminal->m_sn,
            static_cast<int>(record.tcpMode));
    client->setIsencrypted(stored.privacy);
    client->setIpAndPort(ip, static_cast<int>(port));
    return realConnect(record, terminal, client);
}

std::uint64_t TcpHelper::realConnect(const TarsicRequestData& record,
    const std::shared_ptr<TerminalTcp>& terminal, const std::shared_ptr<TcpClient>& client)
{
    const EnTerminalTcpMode mode = record.tcpMode;
    // The terminal is held weakly: it owns the client that holds these callbacks.
    const std::weak_ptr<TerminalTcp> weak = terminal;
    // The receiver is in place before the connection stands, so that no early frame is lost.
    client->onReceive([this, weak, mode](unsigned short code, const std::string& frame) {
        if (auto t = weak.lock())
            onReceiveData(*t, code, frame, mode);
    });
    return client->connectToHostWithEvents(
        [this, weak, mode](unsigned short code, const char* text, std::uint64_t connection) {
            if (auto t = weak.lock())
                onConnectionEvent(*t, mode, code, text, connection);
        });
}

void TcpHelper::onConnectionEvent(TerminalTcp& terminalRef, EnTerminalTcpMode mode,
    unsigned short code, const char* text, std::uint64_t connection)
{
    TerminalTcp* terminal = &terminalRef;
    const std::string& sn = terminal->m_sn;
    ResultCallback connectCallback;
    bool earlier = false;
    std::vector<ResultCallback> orphans;
    {
        std::lock_guard<std::mutex> lock(terminal->m_mutex);
        auto cb = terminal->m_connectCallbacks.find(mode);
        if (cb != terminal->m_connectCallbacks.end()) {
            // An event of an earlier connection of the channel (its close on the way while a new
            // connect began) must not reach, or end, the connect that came after it.
            earlier = cb->second.connection != connection;
            if (!earlier)
                connectCallback = cb->second.callback;
        }
        if (code == ERR_REMOTE_HOST_CLOSED || code == ERR_DISCONNECT_SUCCESS) {
            std::map<int, ResultCallback> bySequence; // answered in the order they were sent
            for (auto w = terminal->m_callbacks.begin(); w != terminal->m_callbacks.end();) {
                if (w->second.mode == mode && w->second.connection == connection) {
                    if (terminal->m_pickerSequence == w->first)
                        terminal->m_pickerSequence.reset();
                    bySequence.emplace(w->first, std::move(w->second.callback));
                    w = terminal->m_callbacks.erase(w);
                } else {
                    ++w;
                }
            }
            for (auto& [sequence, cb] : bySequence)
                orphans.push_back(std::move(cb));
        }
    }
    TLOG_INFO(
        "TcpHelper connection event sn={} channel={} code={}", sn, static_cast<int>(mode), code);
    if (connectCallback)
        RequestGuard::call(connectCallback, code, text);
    else if (earlier)
        TLOG_INFO("TcpHelper event of the earlier connection {} of sn={} channel={} not passed on",
            connection, sn, static_cast<int>(mode));
    else
        TLOG_WARN("TcpHelper no connect callback for sn={} channel={}", sn, static_cast<int>(mode));
    if (!orphans.empty())
        TLOG_WARN("TcpHelper answering {} waiting requests of sn={} with ERR_REMOTE_HOST_CLOSED",
            orphans.size(), sn);
    for (const auto& orphan : orphans)
        RequestGuard::call(
            orphan, ERR_REMOTE_HOST_CLOSED, descriptionWithError(ERR_REMOTE_HOST_CLOSED).c_str());
}

void TcpHelper::disconnectFromHost(
    const std::string& sn, EnTerminalTcpMode mode, ResultCallback callback)
{
    TLOG_DEBUG(" TcpHelper::disconnectFromHost begin");
    std::shared_ptr<TcpClient> client;
    if (std::shared_ptr<TerminalTcp> terminal = findTerminal(sn)) {
        std::lock_guard<std::mutex> lock(terminal->m_mutex);
        auto c = terminal->m_tcpSockets.find(mode);
        if (c != terminal->m_tcpSockets.end())
            client = c->second;
        if (client)
            client->disconnectFromHost();
    }
    if (!client) {
        TLOG_WARN("TcpHelper::disconnectFromHost terminaltcp->m_tcpSockets not find logintype:{}",
            static_cast<int>(mode));
        answerNow(callback, kNotConnected, descriptionWithError(kNotConnected));
        return;
    }
    answerNow(callback, 0, descriptionWithError(ERR_DISCONNECT_SUCCESS));
    TLOG_DEBUG(" TcpHelper::disconnectFromHost end");
}

void TcpHelper::sendData(const TarsicRequestData& record, ResultCallback callback)
{
    std::shared_ptr<TerminalTcp> terminal = findTerminal(record.sn);
    std::shared_ptr<TcpClient> client;
    int sequence = 0;
    if (terminal) {
        std::lock_guard<std::mutex> lock(terminal->m_mutex);
        auto c = terminal->m_tcpSockets.find(record.tcpMode);
        if (c != terminal->m_tcpSockets.end() && c->second->isConnected()) {
            client = c->second;
            // After a wrap the number may still be waiting (a reply that never came): take
            // the next free one so that each reply reaches its own request.
            do {
                sequence = g_sequence.next();
            } while (terminal->m_callbacks.count(sequence) != 0);
            terminal->m_callbacks.emplace(
                sequence, Waiting {std::move(callback), record.tcpMode, client->connectionId()});
        }
    }
    if (!client) {
        if (!terminal)
            TLOG_WARN("TcpHelper::sendData m_sockets is not contains sn sn={}", record.sn);
        else
            TLOG_WARN("TcpHelper::sendData  ERR_TCP_UNCONNECTED");
        answerNow(callback, kNotConnected, descriptionWithError(kNotConnected));
        return;
    }

    const std::uint32_t arg2
        = ProtocolAnalysis::getSendArg2(record.param, record.type & 0xFF, record.action);
    if (logEnabled(spdlog::level::debug)) {
        // The log sees only the masked text, and the hex dump is built from it.
        const std::string masked = LogMask::maskSecrets(record.data);
        const std::string maskedFrame = ProtocolAnalysis::buildFrame(
            sequence, FRAME_TYPE_REQUEST, record.what, arg2, false, masked.data(), masked.size());
        TLOG_DEBUG("TcpHelper::request alpha.header.sequence:{}", sequence);
        TLOG_DEBUG("tcpsendjson:{}", masked);
        TLOG_DEBUG("tcpsenddata:{}",
            QByteArray::fromRawData(maskedFrame.data(), int(maskedFrame.size()))
                .toHex(':')
                .toStdString());
    }
    client->sendFrame(sequence, FRAME_TYPE_REQUEST, record.what, arg2, record.data);
}

void TcpHelper::onReceiveData(
    TerminalTcp& terminalRef, unsigned short code, const std::string& frame, EnTerminalTcpMode mode)
{
    TerminalTcp* terminal = &terminalRef;
    const std::string& sn = terminal->m_sn;
    AlphaHeader header; // stays all zero when the magic is not the protocol's
    ProtocolAnalysis::parseHeader(frame.data(), frame.size(), header);
    if (header.arg1 == HEART_BEAT) {
        TLOG_TRACE("onReceiveData::HEART_BEAT");
        return;
    }
    Alpha alpha;
    alpha.header = header;
    const std::uint8_t action = ProtocolAnalysis::getAlphaAction(alpha);
    const bool pickerAdd = header.arg1 == WHAT_PICKER_RECEIVER && action == ACTION_ADD;
    ResultCallback callback;
    std::shared_ptr<TcpClient> client;
    int sequence = header.sequence;
    {
        std::lock_guard<std::mutex> lock(terminal->m_mutex);
        if (pickerAdd && sequence != 0)
            terminal->m_pickerSequence = sequence;
        else if (sequence == 0 && terminal->m_pickerSequence)
            sequence = *terminal->m_pickerSequence;
        auto entry = terminal->m_callbacks.find(sequence);
        if (sequence == 0 || entry == terminal->m_callbacks.end()) {
            std::size_t heldBack = 0;
            if (terminal->m_strayFrameLines.take(std::chrono::steady_clock::now(), heldBack)) {
                if (heldBack > 0)
                    TLOG_WARN("TcpHelper::onReceiveData {} more frames of sn={} matched no "
                              "request (lines held back)",
                        heldBack, sn);
                TLOG_WARN("TcpHelper::onReceiveData alpha.header.sequence not fount{}  return "
                          "sn={} what={}",
                    sequence, sn, header.arg1);
            }
            return;
        }
        if (!entry->second.callback) {
            TLOG_WARN("TcpHelper::onReceiveData callback = nullptr sn={}", sn);
            if (!pickerAdd)
                terminal->m_callbacks.erase(entry); // answered: its slot would never be freed
            return;
        }
        if (pickerAdd) {
            callback = entry->second.callback; // stays for every later frame routed to it
        } else {
            // Removed before the callback runs, so that a close meanwhile cannot answer twice.
            callback = std::move(entry->second.callback);
            terminal->m_callbacks.erase(entry);
            if (header.arg1 == WHAT_PICKER_RECEIVER && action == ACTION_REMOVE
                && terminal->m_pickerSequence)
                terminal->m_callbacks.erase(*terminal->m_pickerSequence);
        }
        if (header.arg1 == WHAT_LOGIN) {
            auto c = terminal->m_tcpSockets.find(mode);
            if (c != terminal->m_tcpSockets.end())
                client = c->second;
        }
    }
    if (client)
        client->sendHeartBeat();
    unsigned short result = code;
    const std::uint16_t param = ProtocolAnalysis::getAlphaParam(alpha);
    if (ProtocolAnalysis::getAlphaType(alpha) == 2 || param != 0)
        result = param;
    // The payload as a zero-terminated text. A frame cut by its length field ends with its
    // payload, so the frame's own terminating zero serves; anything else gets a copy.
    const std::size_t offset = std::min<std::size_t>(frame.size(), ProtocolAnalysis::kHeaderSize);
    const std::size_t size = ProtocolAnalysis::payloadSize(header, frame.size());
    if (offset + size == frame.size()) {
        RequestGuard::call(callback, result, frame.c_str() + offset);
        return;
    }
    const std::string payload(frame.data() + offset, size);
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
            std::vector<std::shared_ptr<TerminalTcp>> terminals;
            {
                std::shared_lock<std::shared_mutex> lock(m_mutex);
                for (const auto& [sn, terminal] : m_sockets)
                    terminals.push_back(terminal);
            }
            std::vector<std::shared_ptr<TcpClient>> clients;
            for (const auto& terminal : terminals) {
                std::lock_guard<std::mutex> lock(terminal->m_mutex);
                for (const auto& [mode, client] : terminal->m_tcpSockets)
                    if (client && client->isConnected())
                        clients.push_back(client);
            }
            // Written from this thread, in small slices with pauses between them, so that a
            // pass over many channels never stands in front of a request for long (on this
            // side, at the terminals or on the network thread that reads their answers).
            const std::size_t slices = (clients.size() + kHeartbeatSlice - 1) / kHeartbeatSlice;
            const auto gap = slices > 1 ? std::min<std::chrono::steady_clock::duration>(
                                 kHeartbeatSliceGap, m_options.heartbeatInterval / 2 / slices)
                                        : std::chrono::steady_clock::duration::zero();
            for (std::size_t i = 0; i < clients.size(); ++i) {
                if (clients[i]->isConnected())
                    clients[i]->sendHeartBeat();
                if ((i + 1) % kHeartbeatSlice == 0 && i + 1 < clients.size()) {
                    std::unique_lock<std::mutex> lock(m_heartbeatMutex);
                    if (m_heartbeatWake.wait_for(lock, gap, [this] { return m_stop; }))
                        return;
                }
            }
        } catch (const std::exception& e) {
            TLOG_ERROR("TcpHelper heartbeat pass failed: {}", LogText::thrown(e.what()));
        }
    }
}
