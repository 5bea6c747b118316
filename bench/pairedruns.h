#pragma once

// What the paired operation benchmarks share: a waiter for answers that come on the transport's
// thread, the median of a series of timings, and a terminal simulator reached through a requester
// that is connected to it and logged in.

#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"

#include "terminalsimulator.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace benchpair {

using namespace std::chrono_literals;

struct Waiter {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    void reset()
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = false;
    }
    void signal()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        cv.notify_one();
    }
    bool wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, 3s, [&] { return done; });
    }
};

inline double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// A simulator that answers every request with one reply text, and a requester connected to it
// for sn with the terminal logged in; heartbeats are out of the way for the whole run.
class SimulatedTerminal {
public:
    SimulatedTerminal(const std::string& sn, std::string reply)
        : m_sim(withoutRecording())
    {
        m_sim.setScript([reply = std::move(reply)](const testsupport::SimFrame& request) {
            return testsupport::SimAnswer::reply(request, 0, reply);
        });
        TcpHelperOptions options;
        options.heartbeatInterval = 1h;
        options.lookup = [port = m_sim.port()](const std::string&) {
            StoredTerminal t;
            t.ip = "127.0.0.1";
            t.tcpPort = port;
            return t;
        };
        m_requester = std::make_unique<TarsicRequester>(std::make_unique<TcpHelper>(options));
        Waiter connected;
        m_requester->request(TarsicRequestData(WHAT_CONNECT, sn, ""),
            [&](unsigned short, const char*) { connected.signal(); });
        connected.wait();
        TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_COMMAND, LoginedBySelf);
    }

    TarsicRequester& requester() { return *m_requester; }

private:
    static testsupport::TerminalSimulator::Options withoutRecording()
    {
        testsupport::TerminalSimulator::Options options;
        options.record = false;
        return options;
    }

    testsupport::TerminalSimulator m_sim;
    std::unique_ptr<TarsicRequester> m_requester;
};

} // namespace benchpair
