#pragma once

// Network namespaces for tests that need fixed ports, broadcast or several adapters.
//
//   TEST(UdpDiscovery, Something) {
//       TARSIC_RUN_IN_NETNS(); // re-runs this one test in a fresh user + network namespace
//       testsupport::PeerNamespace peer;          // a second namespace for the "terminals"
//       ASSERT_TRUE(testsupport::addVethPair("tv0a", "10.201.1.1/24", peer, "tv0b",
//       "10.201.1.2/24"));
//       ... bind sockets, run responders with DiscoveryResponder::Options::netnsPath = peer.path()
//   }
//
// Outside the namespace the macro runs the test program again as
// `unshare --net --map-root-user <self> --gtest_filter=<this test>` and reports its result;
// it skips (GTEST_SKIP) with a clear message where namespaces are not available. Inside, only
// the loopback device exists (brought up) and the addresses are the test's own.

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

bool insideNetworkNamespace();
// Inside a rerun made with ownMounts.
bool insideOwnMountNamespace();

struct NetnsRun {
    bool available = false;
    std::string reason; // why not available
    int exitCode = -1;
    std::string output;
};
// ownMounts: a mount namespace of the run's own as well (unshare --mount, mounts private), in
// which the test may mount over system files (see trustOnlyCertificate). With a resolver file
// the run has its own mounts too, and the file stands there as /etc/resolv.conf.
NetnsRun rerunCurrentTestInNetworkNamespace(bool ownMounts = false, const std::string& resolvConf = {});

// Runs a shell command; true on exit status 0. The output is appended to output if given.
bool shell(const std::string& command, std::string* output = nullptr);

// A second network namespace held by a sleeping child process, ended in the destructor.
class PeerNamespace {
public:
    PeerNamespace();
    ~PeerNamespace();
    PeerNamespace(const PeerNamespace&) = delete;
    PeerNamespace& operator=(const PeerNamespace&) = delete;

    bool ok() const { return m_pid > 0; }
    int pid() const { return m_pid; }
    std::string path() const; // /proc/PID/ns/net
    bool run(const std::string& command, std::string* output = nullptr) const;

private:
    int m_pid = -1;
};

// A veth pair: local end in this namespace, peer end moved into peer; both get their address
// and are brought up.
bool addVethPair(const std::string& localName, const std::string& localCidr,
    const PeerNamespace& peer, const std::string& peerName, const std::string& peerCidr);

} // namespace testsupport

#define TARSIC_RUN_IN_NETNS() TARSIC_RUN_IN_NETNS_MOUNTS(false, std::string())
// The same with a mount namespace of the test's own too.
#define TARSIC_RUN_IN_NETNS_AND_MOUNTS() TARSIC_RUN_IN_NETNS_MOUNTS(true, std::string())
// The same, with resolvConf as the namespace's /etc/resolv.conf (written by the caller).
#define TARSIC_RUN_IN_NETNS_WITH_RESOLVER(resolvConf) TARSIC_RUN_IN_NETNS_MOUNTS(true, resolvConf)
#define TARSIC_RUN_IN_NETNS_MOUNTS(ownMounts, resolvConf)                                          \
    do {                                                                                           \
        if (!::testsupport::insideNetworkNamespace()) {                                            \
            const ::testsupport::NetnsRun run_                                                     \
                = ::testsupport::rerunCurrentTestInNetworkNamespace(ownMounts, resolvConf);        \
            if (!run_.available)                                                                   \
                GTEST_SKIP() << "namespaces unavailable: " << run_.reason;                         \
            EXPECT_EQ(run_.exitCode, 0) << run_.output;                                            \
            return;                                                                                \
        }                                                                                          \
    } while (0)
