#pragma once

#include "requester/itarsicrequester.h"
#include "tarsiccommon_global.h"
#include "tcp/framereader.h"

#include <QByteArray>
#include <QObject>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IoService;

// Whole frames (header included) as they arrive; code 0 for a frame.
using TcpReceiveCallback = std::function<void(unsigned short code, const std::string& frame)>;
// Connection events with the id of the connection they belong to (see TcpClient::connectionId).
using TcpEventCallback
    = std::function<void(unsigned short code, const char* text, std::uint64_t connection)>;

// One queued item for the user-callback thread: type 0 a connection event, 1 a frame.
struct UserData {
    int type = 0;
    int code = 0;
    std::string data;
    std::uint64_t connection = 0;
};

// One TCP connection to one terminal channel. Connects asynchronously on the process-wide
// network thread, cuts the byte stream into frames (FrameReader) and hands frames (all but
// heartbeat answers, which only keep the idle check quiet) and connection events to a
// user-callback thread of its own, which runs the callbacks one after another in arrival order.
// A callback that waits (a host's blocking export inside an answer, through ServedCondition) has
// the callbacks behind it run by that wait, on this same thread and in order, so that the reply
// it waits for still comes. Nothing the caller supplies runs on the network thread. Every
// member may be called from any thread.
class TARSICCOMMON_EXPORT TcpClient : public QObject {
public:
    // A connection buffers at most 1 MiB of received bytes, so a frame must fit in it whole; a
    // header that announces more closes the connection at once (its waiting requests hear
    // ERR_REMOTE_HOST_CLOSED) instead of buffering a frame that can never be taken.
    static constexpr std::int32_t kReceiveBufferBytes = FrameReader::kReceiveBufferBytes;
    static constexpr std::int32_t kMaxPayload = FrameReader::kMaxPayload;
    // Received frames wait for the callback thread in a queue of about this many bytes at most:
    // when it holds more, the connection is not read until the callbacks have worked it down to
    // half, so that a terminal sending faster than the callbacks run is held back by TCP's own
    // flow control instead of filling memory. The idle check does not count such a pause.
    static constexpr std::size_t kQueueBytes = 4 * std::size_t(kReceiveBufferBytes);

    TcpClient();
    ~TcpClient() override;
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Starts a connect to the address set by setIpAndPort; every later connection event goes
    // to callback (replacing an earlier one): ERR_CONNECTION_SUCCESS connected, ERR_SOCKET_TIMEOUT
    // failed or timed out, ERR_REMOTE_HOST_CLOSED closed by the terminal, the idle check or an
    // error, ERR_DISCONNECT_SUCCESS local disconnect.
    void connectToHost(ResultCallback callback);
    // The same with each event's connection id; returns the id of the connection this connect
    // opens, which every event of it carries (a failed connect's too).
    std::uint64_t connectToHostWithEvents(TcpEventCallback callback);
    // Closes the connection; the connect callback hears ERR_DISCONNECT_SUCCESS (and no
    // ERR_REMOTE_HOST_CLOSED).
    void disconnectFromHost();
    // Writes the bytes to the current connection (what the socket does not take at once is sent
    // by the network thread, in order); dropped (and logged) without a connection.
    void sendData(const QByteArray& frame);
    void sendData(std::shared_ptr<const std::string> frame);
    void sendData(const std::string& frame);
    // Builds a frame (no payload checksum) straight into the send buffer.
    void sendFrame(std::int32_t sequence, std::uint16_t type, std::uint16_t what,
        std::uint32_t arg2, const std::string& payload);
    void sendHeartBeat();
    void setIpAndPort(const std::string& ip, int port);
    void setIsencrypted(bool encrypted);
    void onReceive(TcpReceiveCallback callback);

    bool isConnected() const;
    // Id of the current (or last) connection, given when its connect starts; 0 before the first.
    // Ids are unique in the process.
    std::uint64_t connectionId() const;
    // Bytes of the frames and events queued for (or being run by) the callback thread, each
    // counted with a little for its keeping.
    std::size_t queuedBytes() const;

    // Defaults: 10000 ms to connect; the connection closes after 15000 ms without a received
    // byte (heartbeats keep it alive).
    void setConnectTimeout(int milliseconds);
    void setIdleTimeout(int milliseconds);

    struct State;

private:
    std::shared_ptr<IoService> m_io;
    std::shared_ptr<State> m_state;
};
