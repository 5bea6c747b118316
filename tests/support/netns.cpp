/*
 * Reruns the current test in a child process inside fresh Linux namespaces, and builds a second
 * network namespace that can be linked to the first by a veth pair. Environment markers set on the
 * child's command line tell the rerun test that it is already inside. Nearly all the work is done
 * by command line tools through shell(), which reports success only for exit status 0.
 */
#include "netns.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace testsupport {

namespace {

constexpr const char* kMarker = "TARSIC_TEST_IN_NETNS";
constexpr const char* kMountsMarker = "TARSIC_TEST_OWN_MOUNTS";

std::string quote(const std::string& text)
{
    // A single quote cannot be escaped within single quotes, so each one closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string selfPath()
{
    std::array<char, 4096> path {};
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    return n > 0 ? std::string(path.data(), std::size_t(n)) : std::string();
}

} // namespace

bool insideNetworkNamespace()
{
    const char* marker = std::getenv(kMarker);
    return marker && std::string(marker) == "1";
}

// The marker alone is not enough, as an inherited variable would pass for a real namespace. If the
// first process's link cannot be read, as is common without privileges, the marker decides.
bool insideOwnMountNamespace()
{
    const char* marker = std::getenv(kMountsMarker);
    if (!insideNetworkNamespace() || !marker || std::string(marker) != "1")
        return false;
    // Where the first process's namespace can be read, it must be another one.
    std::array<char, 256> own {};
    std::array<char, 256> first {};
    const ssize_t a = ::readlink("/proc/self/ns/mnt", own.data(), own.size() - 1);
    const ssize_t b = ::readlink("/proc/1/ns/mnt", first.data(), first.size() - 1);
    return a > 0 && (b <= 0 || std::string(own.data()) != std::string(first.data()));
}

bool shell(const std::string& command, std::string* output)
{
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return false;
    std::array<char, 4096> buffer {};
    std::size_t n = 0;
    // The pipe is drained even when the caller wants no output, so the command can finish writing.
    // Text is appended to output, which keeps what was there.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        if (output)
            output->append(buffer.data(), n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

NetnsRun rerunCurrentTestInNetworkNamespace(bool ownMounts, const std::string& resolvConf)
{
    // Binding a resolver file needs a mount namespace, so naming one asks for it too.
    ownMounts = ownMounts || !resolvConf.empty();
    NetnsRun run;
    std::string probe;
    const std::string unshare
        = ownMounts ? "unshare --net --mount --map-root-user" : "unshare --net --map-root-user";
    // A trial run with true separates a machine that cannot make namespaces, reported through
    // reason with available unset, from a test that fails inside one.
    if (!shell(unshare + " true", &probe)) {
        run.reason = "'" + unshare + "' failed: " + probe;
        return run;
    }
    if (!shell("command -v ip", &probe)) {
        run.reason = "the 'ip' tool is missing";
        return run;
    }
    run.available = true;
    // Must be called from within a running test; outside one there is no current test info.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    // The namespace's own resolver file, bound over the system's in its own mount namespace.
    const std::string resolver = resolvConf.empty()
        ? std::string()
        : "mount --bind " + quote(resolvConf) + " /etc/resolv.conf && ";
    // The markers stand before unshare so that the rerun inherits them. The path and filter are
    // quoted for the inner sh, then the whole text again for the outer one. Loopback is brought up
    // first because it starts down in a new network namespace.
    const std::string command = std::string(kMarker) + "=1 " + (ownMounts ? kMountsMarker : "")
        + (ownMounts ? "=1 " : "") + unshare + " sh -c "
        + quote("ip link set lo up && " + resolver + "exec " + quote(selfPath())
            + " --gtest_filter=" + quote(filter));
    std::string output;
    const bool ok = shell(command, &output);
    // A filter that matched nothing would pass silently: the one test must have run and passed.
    const bool ran = output.find("[  PASSED  ] 1 test.") != std::string::npos;
    run.exitCode = ok && ran ? 0 : 1;
    run.output = output;
    return run;
}

PeerNamespace::PeerNamespace()
{
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Held for as long as its owner lives: the destructor ends it, and so does the owner's
        // end, however it comes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the owner died before prctl took effect, its death signal would never come; a changed
        // parent shows that case.
        if (::getppid() != parent)
            ::_exit(0);
        ::execlp("unshare", "unshare", "--net", "sleep", "infinity", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0)
        return;
    m_pid = pid;
    // Wait until the child runs in its own namespace.
    std::string own;
    shell("readlink /proc/self/ns/net", &own);
    // Until unshare has acted, the child still shares this namespace, and the ip command below
    // would act on the wrong one. The sleeps add up to at most 2 seconds, after which it goes on
    // regardless.
    for (int i = 0; i < 200; ++i) {
        std::string other;
        shell("readlink /proc/" + std::to_string(pid) + "/ns/net", &other);
        if (!other.empty() && other != own)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run("ip link set lo up");
}

PeerNamespace::~PeerNamespace()
{
    // The wait after the kill reaps the child, so no zombie stays behind.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

std::string PeerNamespace::path() const
{
    return "/proc/" + std::to_string(m_pid) + "/ns/net";
}

// Only the network namespace is entered; the command sees the caller's files and processes.
bool PeerNamespace::run(const std::string& command, std::string* output) const
{
    return shell("nsenter -t " + std::to_string(m_pid) + " -n sh -c " + quote(command), output);
}

// The peer's end is moved before it gets its address, since moving an interface to another
// namespace drops its addresses. The first failing step ends the chain, and what was made before
// it stays.
bool addVethPair(const std::string& localName, const std::string& localCidr,
    const PeerNamespace& peer, const std::string& peerName, const std::string& peerCidr)
{
    const std::string pid = std::to_string(peer.pid());
    return shell("ip link add " + localName + " type veth peer name " + peerName)
        && shell("ip link set " + peerName + " netns " + pid)
        && shell("ip addr add " + localCidr + " dev " + localName)
        && shell("ip link set " + localName + " up")
        && peer.run(
            "ip addr add " + peerCidr + " dev " + peerName + " && ip link set " + peerName + " up");
}

} // namespace testsupport
