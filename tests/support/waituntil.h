#pragma once

// Waits for a condition that nothing signals (a line in a log file, a stored value, a thread
// that has ended) by checking it again every few milliseconds until it holds or the time is up:
//
//   ASSERT_TRUE(testsupport::waitUntil([&] { return fs::exists(path); }, 5s));
//
// Answers, frames, datagrams and HTTP requests have waits of their own that wake at once
// (CallbackRecorder::waitFor, TerminalSimulator::waitForRequests, HttpTestServer::waitForRequests
// and the like); use those where they fit.

#include <chrono>
#include <thread>

namespace testsupport {

// True as soon as condition() is; false when it still is not once timeout has passed.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout,
    std::chrono::milliseconds step = std::chrono::milliseconds(10))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

} // namespace testsupport
