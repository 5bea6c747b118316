#pragma once

// Runs a call that might deadlock on a thread of its own and waits for it a bounded time, so
// that a deadlock fails the test within the bound instead of hanging the suite:
//
//   testsupport::endsWithin([&] { loginTerminal(request, &answer); }, 20s, "blocking log-in");
//
// A call that is still running at the bound is a failure; the process then ends at once with
// exit code 1 (its locks are held for good, so neither the rest of the test nor the process's
// own exit could end). In a child of runInChild the parent sees that as the child's failure.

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

inline void endsWithin(
    std::function<void()> body, std::chrono::milliseconds bound, const std::string& what)
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    auto shared = std::make_shared<Shared>();
    std::thread runner([shared, body = std::move(body)] {
        body();
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->done = true;
        }
        shared->ended.notify_all();
    });
    bool done = false;
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        done = shared->ended.wait_for(lock, bound, [&] { return shared->done; });
    }
    if (done) {
        runner.join();
        return;
    }
    ADD_FAILURE() << what << " did not end within " << bound.count() << " ms (deadlock?)";
    std::fprintf(stderr, "%s did not end within %lld ms: ending the process\n", what.c_str(),
        static_cast<long long>(bound.count()));
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace testsupport
