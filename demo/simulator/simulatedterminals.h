#pragma once

#include "netns.h"
#include "simulatedreplies.h"
#include "terminalfleet.h"
#include "terminalsimulator.h"

#include <memory>
#include <string>
#include <vector>

// A few simulated terminals in a peer network namespace, for the demo: each answers discovery
// on its own address (TerminalFleet) and serves both TCP channels (16603, 16605) there. They
// accept the log-in "admin" with any password and answer every other request from a table of
// replies (SimulatedReplies): reads with a body of their reply record, writes with code 0. The
// first terminals carry the serial numbers of the API window's samples.
class SimulatedTerminals {
public:
    // prefix: the first three numbers of a /24 that exists only in these namespaces; replies:
    // the table the terminals answer from, which must outlive them.
    SimulatedTerminals(const testsupport::PeerNamespace& peer, const std::string& adapterName,
        const std::string& prefix, int count,
        const SimulatedReplies& replies = SimulatedReplies::demo());

    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }
    std::string adapter() const { return m_fleet->adapter(); }
    std::string address(int index) const { return m_fleet->address(index); }
    static std::string serialNumber(int index);
    static std::string aliasName(int index);
    // The number of terminals that carry a sample's serial number.
    static int sampleTerminalCount();
    // The command channel's simulator of terminal index.
    testsupport::TerminalSimulator& commandChannel(int index) { return *m_simulators[2 * index]; }
    int count() const { return m_fleet->count(); }

private:
    std::unique_ptr<testsupport::TerminalFleet> m_fleet;
    std::vector<std::unique_ptr<testsupport::TerminalSimulator>> m_simulators;
    bool m_ok = false;
    std::string m_error;
};
