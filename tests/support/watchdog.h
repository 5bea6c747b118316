#pragma once

// Runs a call that might deadlock on a thread of its own, so that a deadlock fails the test
// within a bound instead of hanging the suite:
//
//   if (!testsupport::endsWithin(10s, [&] { helper.search(...); }))
//       testsupport::failAndExit("the search deadlocked");
//
// A thread that has not ended by then is left behind (detached); when what hangs would also
// hang the process's exit (a destructor joining a blocked thread), end the process.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// True when body ended within bound.
inline bool endsWithin(std::chrono::milliseconds bound, std::function<void()> body)
{
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    std::thread thread([state, body = std::move(body)] {
        body();
        std::lock_guard<std::mutex> lock(state->mutex);
        state->done = true;
        state->cv.notify_all();
    });
    bool done = false;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        done = state->cv.wait_for(lock, bound, [&] { return state->done; });
    }
    if (done)
        thread.join();
    else
        thread.detach();
    return done;
}

// Reports a failure and ends the process at once (no static destruction, no joins).
[[noreturn]] inline void failAndExit(const std::string& why)
{
    ADD_FAILURE() << why;
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace testsupport
