#pragma once

// Runs a call that might deadlock on a thread of its own, so that a deadlock fails the test
// within a bound instead of hanging the suite:
//
//   ASSERT_TRUE(testsupport::endsWithin([&] { editor.stopProgramTransfer(json, cb); }, 20s));
//
// A call that has not ended by then is left running (a deadlocked thread cannot be joined);
// the test fails, and the process should not go on using what the call holds.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace testsupport {

// True when call() returned within bound.
inline bool endsWithin(std::function<void()> call, std::chrono::milliseconds bound)
{
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    std::thread runner([state, call = std::move(call)] {
        call();
        std::lock_guard<std::mutex> lock(state->mutex);
        state->done = true;
        state->ended.notify_all();
    });
    bool done = false;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        done = state->ended.wait_for(lock, bound, [&] { return state->done; });
    }
    if (done)
        runner.join();
    else
        runner.detach();
    return done;
}

} // namespace testsupport
