#pragma once

// Terminal simulator for tests and benchmarks.
//
// TerminalSimulator listens on a TCP address and port of the test's choosing (port 0 picks a
// free one, see port()) and speaks the terminal frame protocol with its own small frame writer
// and reader (simframe.h), independent of the SDK's codec so that a codec fault cannot hide.
//
//   testsupport::TerminalSimulator sim({"127.0.0.1", 0});
//   sim.setScript([](const testsupport::SimFrame& req) {
//       return testsupport::SimAnswer::reply(req, 0, R"({"ok":1})");
//   });
//   ... point the SDK at sim.address():sim.port() ...
//   sim.waitForFrames(1, 2s);                 // every frame received is recorded
//   sim.requests();                           // frames other than heartbeats, in arrival order
//
// What it does:
// - Every frame received on any connection is recorded (received(), requests(),
//   heartbeats()), with the connection it came on and the time it arrived.
// - Heartbeats (command 3) are answered with a heartbeat frame unless answerHeartbeats is off.
// - Every other frame is given to the script, which returns a SimAnswer: nothing, one reply,
//   several replies (written in one segment, or one write each), split into segments of a given
//   size with pauses between them, raw bytes, and optionally closing the connection afterwards.
//   Without a script each request is answered with code 0 and the payload "{}".
// - Command 153 (keyed settings): once setKeyedAnswer() has been called, its requests are
//   answered per task type (keyedanswers.h) before any script; the task array of every
//   command-153 request is kept (keyedTaskArrays()).
// - setStalled(true) keeps reading and recording but answers nothing (heartbeats neither).
// - Connections are served by Options::threads network threads (one by default), each
//   connection always by the same one, as if every terminal were a device of its own.
// - closeConnections() closes every open connection from the terminal's side;
//   sendUnsolicited()/sendRaw() write frames or bytes that no request asked for.
//
// DiscoveryResponder answers UDP discovery datagrams (magic + type 0x8855) with a discovery
// reply carrying a payload of the test's choosing; it records every datagram with its sender.
// It can run inside another network namespace (a path such as /proc/PID/ns/net) and be bound to
// one device, for discovery tests in namespaces that the test creates (netns.h).

#include "keyedanswers.h"
#include "simframe.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// One outgoing reply of the script.
struct SimReply {
    SimFrame frame; // sent as written (its length and checksums are filled in when sent)
    std::string raw; // when not empty, these bytes are sent instead of the frame
};

// What the simulator does for one request.
struct SimAnswer {
    std::vector<SimReply> replies;
    bool oneSegment = true; // all replies in one write; false: one write per reply
    std::size_t segmentSize = 0; // > 0: cut the bytes into writes of this size
    std::chrono::milliseconds segmentGap {0}; // pause between two writes
    bool closeAfter = false; // close the connection once everything is written

    static SimAnswer none() { return {}; }
    // A reply to req: same command and sequence, code delivered through the "type 2" form
    // (byte 15 = 2, bytes 12-13 = code) so that the SDK hands exactly this code on.
    static SimAnswer reply(const SimFrame& req, std::uint16_t code, const std::string& payload);
    static SimReply replyFrame(const SimFrame& req, std::uint16_t code, const std::string& payload);
};

using SimScript = std::function<SimAnswer(const SimFrame& request)>;

class TerminalSimulator {
public:
    struct Options {
        std::string address = "127.0.0.1";
        std::uint16_t port = 0;
        bool answerHeartbeats = true;
        bool record = true; // benchmarks switch recording off (counts are kept)
        int threads = 1; // network threads; connections are spread over them
        // Listen inside another network namespace (a path such as /proc/PID/ns/net); accepted
        // connections live there too. Empty: the caller's namespace.
        std::string netnsPath {};
    };

    explicit TerminalSimulator(Options options);
    TerminalSimulator()
        : TerminalSimulator(Options {})
    {
    }
    ~TerminalSimulator();
    TerminalSimulator(const TerminalSimulator&) = delete;
    TerminalSimulator& operator=(const TerminalSimulator&) = delete;

    const std::string& address() const;
    std::uint16_t port() const;

    void setScript(SimScript script);
    void setKeyedAnswer(const std::string& type, KeyedAnswer answer);
    void clearKeyedAnswers();
    std::vector<std::string> keyedTaskArrays() const;
    void setStalled(bool stalled);
    void setAnswerHeartbeats(bool answer);

    // Recorded frames, in arrival order.
    std::vector<SimFrame> received() const;
    std::vector<SimFrame> requests() const; // without heartbeats
    std::vector<SimFrame> requestsOf(std::uint16_t what) const; // of that command only
    std::vector<SimFrame> heartbeats() const;
    std::size_t receivedCount() const;
    void clearReceived();
    // Waits until at least count requests (non-heartbeat frames) have been recorded.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitForHeartbeats(std::size_t count, std::chrono::milliseconds timeout) const;

    std::size_t openConnections() const;
    std::size_t acceptedConnections() const;
    bool waitForConnections(std::size_t open, std::chrono::milliseconds timeout) const;
    // Waits until at least count connections have been accepted in all.
    bool waitForAccepted(std::size_t count, std::chrono::milliseconds timeout) const;

    // From the terminal's side.
    void closeConnections();
    // To every open connection (or only the newest one).
    void sendUnsolicited(const SimFrame& frame, bool newestOnly = true);
    void sendRaw(const std::string& bytes, bool newestOnly = true);

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

class DiscoveryResponder {
public:
    struct Options {
        std::string address = "0.0.0.0";
        std::uint16_t port = 16601;
        std::string payload = "{}";
        std::string netnsPath; // empty: the caller's network namespace
        std::string bindDevice; // empty: any device
    };
    struct Datagram {
        std::string senderIp;
        std::uint16_t senderPort = 0;
        std::string destinationIp; // the address the datagram was sent to
        std::string bytes;
    };

    explicit DiscoveryResponder(Options options);
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

    // False when the socket could not be made (the reason is in error()).
    bool ok() const;
    const std::string& error() const;
    std::vector<Datagram> datagrams() const;
    bool waitForDatagrams(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace testsupport
