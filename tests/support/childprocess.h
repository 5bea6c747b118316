#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A helper program run beside a test (a local server). It dies with the test process and is
// stopped (SIGTERM, then SIGKILL) when the object goes.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // argv[0] is the program's path. Standard output and error go to outputFile (appended), or
    // are dropped when it is empty. False when the program could not be started.
    bool start(const std::vector<std::string>& argv, const std::string& outputFile = {});
    // Runs body in a forked child of this process, which ends with _exit(0) once body returns
    // (no static destruction). Fork only from a test that has started no threads.
    bool startForked(const std::function<void()>& body);
    void stop();
    // Ends the child at once with SIGKILL, as a crash or the system would, and reaps it.
    void kill();
    bool running();
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

// A TCP port on 127.0.0.1 that refuses every connection for the rest of the test process: it
// is held by a bound socket that never listens, so no other test's server can take it.
int closedLoopbackPort();

// Waits until a TCP connection to 127.0.0.1:port is accepted.
bool waitForPort(int port, int timeoutMs);

// Debian's interpreter, which sees Debian's Python packages (pyftpdlib).
inline constexpr const char* systemPython = "/usr/bin/python3";

} // namespace testsupport
