#pragma once

// What the paired operation benchmarks share: a waiter for answers that come on the transport's
// thread, the median of a series of timings, and a terminal simulator reached through a requester
// that is connected to it and logged in.

#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"

#include "benchsupport.h"
#include "simulatorlink.h"
#include "terminalsimulator.h"
#include "waiter.h"

#include <chrono>
#include <memory>
#include <string>

namespace benchpair {

using namespace std::chrono_literals;

using Waiter = ::Waiter;
using benchsupport::median;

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
        m_requester = testsupport::loopbackRequester(m_sim.port());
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
