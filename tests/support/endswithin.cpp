/*
 * Runs the call on a second thread and waits on a condition variable until that thread reports its
 * end or the bound passes; an exception becomes a test failure, and a timeout ends the whole
 * process with code 1.
 */
#include "endswithin.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace testsupport {

void endsWithin(
    std::chrono::milliseconds bound, const std::string& what, std::function<void()> call)
{
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    // Shared by both threads, so the mutex and the condition variable live until the later of them
    // lets go.
    auto state = std::make_shared<State>();
    std::thread runner([state, call = std::move(call)] {
        try {
            call();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the call threw: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "the call threw";
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        state->done = true;
        state->ended.notify_all();
    });
    bool done = false;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        // The predicate covers a call that ended before the wait began, and spurious wake-ups.
        done = state->ended.wait_for(lock, bound, [&] { return state->done; });
    }
    if (done) {
        runner.join();
        return;
    }
    // The stuck thread holds locks that the program's own ending would wait for.
    std::fprintf(stderr, "FAILED: %s did not end within %lld ms (deadlock)\n", what.c_str(),
        static_cast<long long>(bound.count()));
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace testsupport
