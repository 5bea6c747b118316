// One connection against the terminal simulator when the terminal sends faster than the
// connection's callbacks run: the callback queue stays bounded, the pause is no idleness, and
// every frame still arrives in order.
#include "tcp/tcpclient.h"

#include "callbackrecorder.h"
#include "simframe.h"
#include "terminalsimulator.h"
#include "waituntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;
using testsupport::SimFrame;
using testsupport::TerminalSimulator;

namespace {

// Holds the callback thread in its first callback until opened.
class Gate {
public:
    void pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

TEST(TcpClientQueue, ATerminalThatOutrunsTheCallbacksIsReadOnlyAsFastAsTheyRun)
{
    // About eight times what the queue may hold, sent in pieces of 100 frames one right after
    // the other. The client's short idle time-out runs from the connect: made beforehand and
    // handed over piece by piece, the burst starts arriving at once even where the simulator
    // takes seconds to take it all (under ThreadSanitizer), so the terminal is never silent.
    constexpr int kFrames = 8000;
    constexpr int kFramesPerPiece = 100;
    std::vector<std::string> flood(kFrames / kFramesPerPiece);
    for (int i = 1; i <= kFrames; ++i) {
        SimFrame f;
        f.sequence = i;
        f.what = 24;
        f.payload = std::string(4096, 'f');
        flood[(i - 1) / kFramesPerPiece] += testsupport::simEncode(f);
    }
    TerminalSimulator sim({"127.0.0.1", 0});
    Gate gate;
    std::mutex seenMutex;
    std::vector<std::int32_t> sequences;
    std::size_t peak = 0;
    {
        TcpClient client;
        client.setIpAndPort("127.0.0.1", sim.port());
        client.setIdleTimeout(300);
        client.onReceive([&](unsigned short, const std::string& frame) {
            gate.pass();
            std::size_t consumed = 0;
            const auto decoded = testsupport::simDecode(frame, consumed);
            const std::size_t queued = client.queuedBytes();
            std::lock_guard<std::mutex> lock(seenMutex);
            sequences.push_back(decoded ? decoded->sequence : -1);
            peak = std::max(peak, queued);
        });
        // Opened before the client is destroyed, whatever fails: its destructor waits for the
        // callback thread.
        struct OpenAtExit {
            Gate& gate;
            ~OpenAtExit() { gate.open(); }
        } openAtExit {gate};
        CallbackRecorder events;
        client.connectToHost(events.callback());
        ASSERT_TRUE(events.waitFor(1, 3s));
        ASSERT_EQ(events.at(0).code, 65297);
        ASSERT_TRUE(sim.waitForAccepted(1, 3s));

        for (const std::string& piece : flood)
            sim.sendRaw(piece);
        // The queue fills as fast as this machine moves the burst (slowly under a sanitizer);
        // a connection that drops ends the wait at once.
        testsupport::waitUntil(
            [&] { return client.queuedBytes() > TcpClient::kQueueBytes || !client.isConnected(); },
            60s);
        ASSERT_TRUE(client.isConnected());
        ASSERT_GT(client.queuedBytes(), TcpClient::kQueueBytes);
        // Paused much longer than the idle time-out, the connection stays: the bytes wait on
        // this side, the terminal is not silent.
        EXPECT_FALSE(sim.waitForConnections(0, 900ms));
        gate.open();
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(seenMutex);
                return sequences.size() >= std::size_t(kFrames);
            },
            60s));
        std::lock_guard<std::mutex> lock(seenMutex);
        ASSERT_EQ(sequences.size(), std::size_t(kFrames));
        for (int i = 0; i < kFrames; ++i)
            ASSERT_EQ(sequences[i], i + 1);
        // The queue never held much more than its limit: beyond it at most what one read
        // completes (a frame of the receive buffer's size).
        EXPECT_LE(peak, TcpClient::kQueueBytes + 2 * std::size_t(TcpClient::kReceiveBufferBytes));
    }
    EXPECT_EQ(testsupport::countThreadsNamed("tarsic-cb"), 0u);
    // The network thread ends once the last handler of the connection has let go of it, which
    // after a burst this size can be a moment after the client is gone.
    EXPECT_TRUE(testsupport::waitUntil(
        [] { return testsupport::countThreadsNamed("tarsic-io") == 0; }, 5s));
}

} // namespace
