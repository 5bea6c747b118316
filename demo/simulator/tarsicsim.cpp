// tarsic-sim: runs a program beside a few simulated terminals. Started inside a private network
// namespace (scripts/run-demo does this with unshare), it brings up loopback, puts the terminals
// in a peer namespace behind an adapter of their own, points the SDK at that adapter
// (TARSIC_ADAPTERS) and runs the program until it ends; the terminals go with it.
//
//   tarsic-sim [--terminals N] PROGRAM [ARGUMENTS...]

#include "simulatedterminals.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    int count = 3;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--terminals") == 0) {
        count = std::atoi(argv[2]);
        first = 3;
    }
    if (first >= argc || count < 1 || count > 50) {
        std::fprintf(stderr, "usage: tarsic-sim [--terminals N (1-50)] PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    // Only in a namespace of its own: one that has no device but loopback yet.
    std::string links;
    testsupport::shell("ip -o link show | grep -v ': lo:'", &links);
    if (!links.empty()) {
        std::fprintf(stderr,
            "tarsic-sim runs only inside a private network namespace (unshare --net); "
            "scripts/run-demo starts it so\n");
        return 2;
    }
    testsupport::shell("ip link set lo up");
    testsupport::PeerNamespace peer;
    if (!peer.ok()) {
        std::fprintf(stderr, "tarsic-sim: cannot make the terminals' namespace\n");
        return 1;
    }
    SimulatedTerminals terminals(peer, "sim", "10.231.7", count);
    if (!terminals.ok()) {
        std::fprintf(stderr, "tarsic-sim: %s\n", terminals.error().c_str());
        return 1;
    }
    ::setenv("TARSIC_ADAPTERS", terminals.adapter().c_str(), 1);
    for (int i = 0; i < count; ++i)
        std::printf("simulated terminal %s \"%s\" at %s (log in as admin, any password)\n",
            SimulatedTerminals::serialNumber(i).c_str(), SimulatedTerminals::aliasName(i).c_str(),
            terminals.address(i).c_str());
    std::fflush(stdout);

    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("tarsic-sim: fork");
        return 1;
    }
    if (child == 0) {
        ::execvp(argv[first], argv + first);
        std::perror("tarsic-sim: exec");
        std::_Exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
