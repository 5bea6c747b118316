#pragma once

// Many simulated terminals for discovery tests and benchmarks, all in one peer network
// namespace, each with an address of its own in one /24 network.
//
//   TARSIC_RUN_IN_NETNS();
//   testsupport::PeerNamespace peer;
//   testsupport::TerminalFleet fleet(peer, "tf", "10.202.1", 250, [](int i, const std::string& ip)
//   {
//       return R"({"sn":"T)" + std::to_string(i) + R"("})";
//   });
//   ASSERT_TRUE(fleet.ok()) << fleet.error();
//   // this namespace now has the adapter "tf0" with 10.202.1.1/24; terminal i answers from
//   // fleet.address(i) (10.202.1.2 and up) on ports 16601 and 16611
//
// Inside the peer namespace a bridge joins the far end of the SDK's adapter to one veth pair
// per terminal; each terminal's DiscoveryResponder is bound to its own device, so a broadcast
// reaches every terminal once and each answers from its own address.

#include "netns.h"
#include "terminalsimulator.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class TerminalFleet {
public:
    using Payload = std::function<std::string(int index, const std::string& ip)>;

    // prefix: the first three numbers of the /24 network ("10.202.1"); the SDK side gets
    // prefix.1 on adapter name + "0". Terminals answer on both discovery ports unless
    // bothChannels is false (then only 16601).
    TerminalFleet(const PeerNamespace& peer, const std::string& name, const std::string& prefix,
        int count, Payload payload, bool bothChannels = true);
    ~TerminalFleet();
    TerminalFleet(const TerminalFleet&) = delete;
    TerminalFleet& operator=(const TerminalFleet&) = delete;

    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }
    std::string adapter() const { return m_name + "0"; }
    std::string hostAddress() const { return m_prefix + ".1"; }
    std::string address(int index) const;
    int count() const { return m_count; }
    // Discovery datagrams received by terminal index on port 16601.
    std::size_t datagramsOf(int index) const;

private:
    std::string m_name;
    std::string m_prefix;
    int m_count = 0;
    bool m_ok = false;
    std::string m_error;
    std::vector<std::unique_ptr<DiscoveryResponder>> m_channel0;
    std::vector<std::unique_ptr<DiscoveryResponder>> m_channel1;
};

} // namespace testsupport
