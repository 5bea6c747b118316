/*
 * Builds the whole fleet in the constructor: a veth pair from this namespace into the peer's, then
 * a bridge there with one link per terminal, then the responders bound to those links. Each stage
 * needs the devices of the one before. The first failure sets the error text and returns, leaving
 * ok() false, so callers check that before using the fleet.
 */
#include "terminalfleet.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace testsupport {

TerminalFleet::TerminalFleet(const PeerNamespace& peer, const std::string& name,
    const std::string& prefix, int count, Payload payload, bool bothChannels)
    : m_name(name)
    , m_prefix(prefix)
    , m_count(count)
{
    // Terminal i gets host number 2 + i, so 253 terminals end at .254, just below the broadcast
    // address .255.
    if (!peer.ok() || count < 1 || count > 253) {
        m_error = "no peer namespace or a count outside 1..253";
        return;
    }
    const std::string far = name + "p";
    if (!shell("ip link add " + adapter() + " type veth peer name " + far)
        || !shell("ip link set " + far + " netns " + std::to_string(peer.pid()))
        || !shell("ip addr add " + hostAddress() + "/24 dev " + adapter())
        || !shell("ip link set " + adapter() + " up")) {
        m_error = "veth pair to the peer namespace failed";
        return;
    }
    // One batch of ip commands builds the bridge and the terminals' links.
    std::ostringstream batch;
    // The bridge comes first because the later lines name it as master.
    batch << "link add " << name << "br type bridge\n";
    batch << "link set " << name << "br up\n";
    batch << "link set " << far << " master " << name << "br\n";
    batch << "link set " << far << " up\n";
    for (int i = 0; i < count; ++i) {
        const std::string port = name + "b" + std::to_string(i);
        const std::string device = name + "t" + std::to_string(i);
        batch << "link add " << port << " type veth peer name " << device << "\n";
        batch << "link set " << port << " master " << name << "br\n";
        batch << "link set " << port << " up\n";
        batch << "addr add " << address(i) << "/24 dev " << device << "\n";
        batch << "link set " << device << " up\n";
    }
    const std::string file = "/tmp/terminalfleet-" + std::to_string(::getpid()) + "-" + name;
    {
        // The inner scope closes the stream, so the batch is fully written before ip reads it.
        std::ofstream out(file);
        out << batch.str();
    }
    // The /proc loops run after the batch so that their globs include the new devices. Reverse
    // path filtering goes off because all terminal links share one /24: a datagram arriving on one
    // link may have its return route on another and would be dropped.
    std::string output;
    // Each terminal answers ARP only for its own address on its own link.
    const bool built = peer.run("ip -batch " + file
            + " && for f in /proc/sys/net/ipv4/conf/*/arp_ignore; do echo 1 > $f; done"
              " && for f in /proc/sys/net/ipv4/conf/*/arp_announce; do echo 2 > $f; done"
              " && for f in /proc/sys/net/ipv4/conf/*/rp_filter; do echo 0 > $f; done",
        &output);
    ::unlink(file.c_str());
    if (!built) {
        m_error = "building the terminals' links failed: " + output;
        return;
    }
    for (int i = 0; i < count; ++i) {
        const std::string ip = address(i);
        const std::string device = name + "t" + std::to_string(i);
        for (int channel = 0; channel < (bothChannels ? 2 : 1); ++channel) {
            DiscoveryResponder::Options options;
            options.port = channel == 0 ? 16601 : 16611;
            // Called once per channel, so twice for a terminal that answers on both ports.
            options.payload = payload(i, ip);
            options.netnsPath = peer.path();
            options.bindDevice = device;
            auto responder = std::make_unique<DiscoveryResponder>(options);
            if (!responder->ok()) {
                m_error = "terminal " + std::to_string(i) + ": " + responder->error();
                return;
            }
            (channel == 0 ? m_channel0 : m_channel1).push_back(std::move(responder));
        }
    }
    m_ok = true;
}

TerminalFleet::~TerminalFleet() = default;

std::string TerminalFleet::address(int index) const
{
    return m_prefix + "." + std::to_string(2 + index);
}

std::size_t TerminalFleet::datagramsOf(int index) const
{
    // Comparing with the responders present rather than m_count also covers a fleet whose
    // construction stopped early.
    if (index < 0 || index >= static_cast<int>(m_channel0.size()))
        return 0;
    return m_channel0[static_cast<std::size_t>(index)]->datagrams().size();
}

} // namespace testsupport
