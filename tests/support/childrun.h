#pragma once

// Runs a piece of a test in a forked child process, for state that exists once per process (the
// SDK's start-up, the settings file, the crash handler). GoogleTest assertions work inside the
// body as usual; their failures are printed by the child and turn into a failure of the parent
// test. The child ends with exit(), so static destruction runs there too (and the sanitizers'
// checks at exit).
//
//   EXPECT_TRUE(testsupport::runInChild([&] {
//       EXPECT_EQ(zlInit(root.c_str(), ""), 0);
//   }));
//
// Fork only from a parent that has started no threads: the parent must not touch the SDK.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace testsupport {

struct ChildResult {
    bool exited = false;
    int exitCode = -1;
    bool signalled = false;
    int signal = 0;
};

// Forks, runs body in the child and waits for it. The child exits with 0 when body added no
// failure, else 1.
inline ChildResult runChild(const std::function<void()>& body)
{
    std::fflush(stdout);
    std::fflush(stderr);
    ChildResult result;
    const pid_t pid = ::fork();
    if (pid < 0)
        return result;
    if (pid == 0) {
        body();
        std::fflush(stdout);
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) { }
    result.exited = WIFEXITED(status);
    result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
    result.signalled = WIFSIGNALED(status);
    result.signal = result.signalled ? WTERMSIG(status) : 0;
    return result;
}

// True when the child ran body without a failure and exited cleanly.
inline ::testing::AssertionResult runInChild(const std::function<void()>& body)
{
    const ChildResult r = runChild(body);
    if (r.exited && r.exitCode == 0)
        return ::testing::AssertionSuccess();
    if (r.signalled)
        return ::testing::AssertionFailure() << "child died by signal " << r.signal;
    return ::testing::AssertionFailure() << "child exited with " << r.exitCode;
}

// Forks one process per body, lets them start together (each waits until all are forked), and
// waits for all: success when every one ran its body without a failure and exited cleanly.
inline ::testing::AssertionResult runInProcessesTogether(
    const std::vector<std::function<void()>>& bodies)
{
    int gate[2];
    if (::pipe(gate) != 0)
        return ::testing::AssertionFailure() << "no pipe";
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<pid_t> children;
    for (const auto& body : bodies) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char byte = 0;
            while (::read(gate[0], &byte, 1) > 0) { } // until the parent lets go of the gate
            body();
            std::fflush(stdout);
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    bool clean = true;
    for (pid_t pid : children) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) { }
        clean = clean && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return clean ? ::testing::AssertionSuccess()
                 : ::testing::AssertionFailure() << "a process failed";
}

} // namespace testsupport
