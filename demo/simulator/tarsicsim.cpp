// tarsic-sim: runs a program beside a few simulated terminals. Started inside a private network
// namespace (scripts/run-demo does this with unshare), it brings up loopback, puts the terminals
// in a peer namespace behind an adapter of their own, points the SDK at that adapter
// (TARSIC_ADAPTERS) and runs the program until it ends; the terminals go with it. TERM, INT and
// HUP end the program's whole process group (an X server that a wrapper started included) with
// TERM; once the program has ended, what is left of its group is ended too.
//
//   tarsic-sim [--terminals N] PROGRAM [ARGUMENTS...]
//   tarsic-sim --serial-numbers      the terminals' serial numbers, one a line
//   tarsic-sim --help                the usage
//
// Without --terminals there is one terminal for each serial number of the API window's samples.
// An option it does not know starts nothing.

#include "simulatedterminals.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const g_usage
    = "usage: tarsic-sim [--terminals N] PROGRAM [ARGUMENTS...]\n"
      "       tarsic-sim --serial-numbers\n"
      "       tarsic-sim --help\n"
      "\n"
      "Runs PROGRAM beside simulated terminals (N of 1-50; without --terminals one for each\n"
      "sample serial number) and ends them with it. It runs only inside a private network\n"
      "namespace, for example:\n"
      "  unshare --net --map-root-user tarsic-sim tarsic\n"
      "The terminals answer the search, log-in (admin, any password) and reads; the SDK in\n"
      "PROGRAM finds them through TARSIC_ADAPTERS, which tarsic-sim sets.\n"
      "--serial-numbers lists the terminals' serial numbers, one a line.\n";

// Ends what is left of the program's process group: TERM, then KILL after a grace period.
void endGroup(pid_t group)
{
    if (::kill(-group, SIGTERM) != 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (::kill(-group, 0) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(-group, SIGKILL);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    int count = SimulatedTerminals::sampleTerminalCount();
    int first = 1;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(g_usage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--serial-numbers") == 0) {
        for (int i = 0; i < count; ++i)
            std::printf("%s\n", SimulatedTerminals::serialNumber(i).c_str());
        return 0;
    }
    if (argc > 2 && std::strcmp(argv[1], "--terminals") == 0) {
        // The whole argument is the number: "3x" is a mistake, not three terminals.
        char* end = nullptr;
        const long value = std::strtol(argv[2], &end, 10);
        count = end != argv[2] && *end == '\0' && value >= 1 && value <= 50
            ? static_cast<int>(value)
            : 0;
        first = 3;
    }
    if (first >= argc || count < 1 || count > 50 || argv[first][0] == '-') {
        std::fputs(g_usage, stderr);
        return 2;
    }
    // The stop signals and the child's end are taken one at a time below; blocked from here on,
    // in every thread the terminals start, so that none is lost before the wait.
    sigset_t awaited;
    sigemptyset(&awaited);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        sigaddset(&awaited, signal);
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &awaited, &previous);
    // A shell starts a background command with INT ignored; an ignored signal never arrives.
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::signal(signal, SIG_DFL);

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

    // A stop signal that came during the set-up ends the run before the program starts.
    const timespec none {0, 0};
    siginfo_t early;
    while (::sigtimedwait(&awaited, &early, &none) > 0)
        if (early.si_signo != SIGCHLD)
            return 128 + early.si_signo;

    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("tarsic-sim: fork");
        return 1;
    }
    if (child == 0) {
        ::setpgid(0, 0);
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        ::execvp(argv[first], argv + first);
        std::perror("tarsic-sim: exec");
        std::_Exit(127);
    }
    ::setpgid(child, child); // both sides: the group exists before either goes on

    int status = 0;
    for (;;) {
        siginfo_t info;
        const int signal = ::sigwaitinfo(&awaited, &info);
        if (signal < 0)
            continue; // EINTR
        if (signal != SIGCHLD) {
            // TERM whatever came: an X server takes HUP as a reset, not as its end.
            ::kill(-child, SIGTERM);
            continue;
        }
        pid_t ended = 0;
        while ((ended = ::waitpid(child, &status, WNOHANG)) < 0 && errno == EINTR) { }
        if (ended == child)
            break;
    }
    endGroup(child);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}
