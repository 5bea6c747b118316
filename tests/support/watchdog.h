#pragma once

// Runs a call that could deadlock (a host that calls the SDK again from inside an answer, a
// module destroyed from its own thread) on a thread of its own and waits for it within a bound,
// so that a deadlock fails the test instead of hanging the suite:
//
//   EXPECT_TRUE(testsupport::endsWithin(10s, [&] { helper.updateApp(request, reentrant); }));
//
// A call that has not ended by then cannot be joined or safely left behind (it holds what the
// test owns): the process is ended at once with a message naming the bound, which fails the test.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace testsupport {

inline bool endsWithin(std::chrono::milliseconds bound, std::function<void()> call)
{
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    std::thread worker([state, call = std::move(call)] {
        call();
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->done = true;
        }
        state->ended.notify_all();
    });
    std::unique_lock<std::mutex> lock(state->mutex);
    if (!state->ended.wait_for(lock, bound, [&] { return state->done; })) {
        std::fprintf(stderr, "watchdog: the call did not end within %lld ms (a deadlock?)\n",
            static_cast<long long>(bound.count()));
        std::fflush(stderr);
        std::_Exit(3);
    }
    lock.unlock();
    worker.join();
    return true;
}

} // namespace testsupport
