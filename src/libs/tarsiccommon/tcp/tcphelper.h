#pragma once

#include "tarsiccommon_global.h"
#include "tcp/itcphelper.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

class IoService;
class TcpClient;
struct TerminalTcp;

// What the store knows about a terminal's connection.
struct StoredTerminal {
    std::string ip;
    std::int64_t tcpPort = 0;
    std::int64_t syssetTcpPort = 0;
    bool privacy = false;
};

using TerminalLookup = std::function<StoredTerminal(const std::string& sn)>;

struct TcpHelperOptions {
    std::chrono::milliseconds heartbeatInterval {5000};
    int connectTimeoutMs = 10000;
    int idleTimeoutMs = 15000;
    int commandPort = 16603; // channel 0 when the request names the address
    TerminalLookup lookup; // empty: the process's DataManager
};

// The terminal side of every SDK request: one entry per serial number with one TcpClient per
// channel and the callbacks waiting for replies, matched by the frame's sequence number; and a
// heartbeat thread that keeps every connection alive.
//
// request() by command: 119 connects (ERR_CONNECTION_SUCCESS / ERR_SOCKET_TIMEOUT later on the
// channel's callback thread, ERR_ALREADY_CONNECTION at once when already connected; later events
// ERR_REMOTE_HOST_CLOSED and ERR_DISCONNECT_SUCCESS go to the channel's latest connect callback,
// each event only to the connect callback of its own connection, the one that callback's
// connect opened or found standing: the close of an earlier connection reaches no later connect);
// 120 disconnects (0 "DisConnectSuccess" at once, ERR_TCP_UNCONNECTED without a client); anything
// else is sent as a frame (ERR_TCP_UNCONNECTED at once when the channel is not connected, else the
// reply later on the channel's callback thread). When a connection closes, every request still
// waiting on it is answered ERR_REMOTE_HOST_CLOSED and removed.
class TARSICCOMMON_EXPORT TcpHelper : public ITcpHelper {
public:
    TcpHelper();
    explicit TcpHelper(TcpHelperOptions options);
    ~TcpHelper() override;
    TcpHelper(const TcpHelper&) = delete;
    TcpHelper& operator=(const TcpHelper&) = delete;

    void request(const TarsicRequestData& record, ResultCallback callback) override;

    // The stored connection data of a terminal, read through DataManager.
    static StoredTerminal storedTerminal(const std::string& sn);

    // Requests of the terminal still waiting for their reply (a picker registration counts as
    // one); for diagnostics.
    std::size_t waitingRequests(const std::string& sn);

private:
    void connect(const TarsicRequestData& record, ResultCallback callback);
    // Both return the id of the connection the connect opens.
    std::uint64_t contrustConnect(const TarsicRequestData& record,
        const std::shared_ptr<TerminalTcp>& terminal, const std::shared_ptr<TcpClient>& client);
    std::uint64_t realConnect(const TarsicRequestData& record,
        const std::shared_ptr<TerminalTcp>& terminal, const std::shared_ptr<TcpClient>& client);
    void disconnectFromHost(const std::string& sn, EnTerminalTcpMode mode, ResultCallback callback);
    void sendData(const TarsicRequestData& record, ResultCallback callback);
    void onReceiveData(TerminalTcp& terminal, unsigned short code, const std::string& frame,
        EnTerminalTcpMode mode);
    void onConnectionEvent(TerminalTcp& terminal, EnTerminalTcpMode mode, unsigned short code,
        const char* text, std::uint64_t connection);
    void heartbeatLoop();
    std::shared_ptr<TerminalTcp> findTerminal(const std::string& sn);

    TcpHelperOptions m_options;
    std::shared_ptr<IoService> m_io;
    // The table of terminals; each terminal's clients and waiting callbacks have the
    // terminal's own lock (taken after this one), so that channels do not wait for each other.
    std::shared_mutex m_mutex;
    std::map<std::string, std::shared_ptr<TerminalTcp>> m_sockets;

    std::mutex m_heartbeatMutex;
    std::condition_variable m_heartbeatWake;
    bool m_stop = false;
    std::thread m_heartbeatThread;
};
