#pragma once

// Runs a call that might deadlock (a host calling the SDK again from inside an answer, a module
// destroyed from its own thread) on a thread of its own, so that a deadlock fails the test
// within a bound instead of hanging the suite:
//
//   testsupport::mustEndWithin(20s, "the blocking log-in", [&] { loginTerminal(request, &answer);
//   });
//
//   if (!testsupport::endsWithin(10s, [&] { helper.search(...); }))
//       testsupport::failAndExit("the search deadlocked");
//
// A call that must run on the thread it is on (a module destroyed inside its own answer) is
// watched from beside it instead:
//
//   { testsupport::Watch watch(10s, "zlInit inside the answer"); zlInit(...); }
//
// A call still running at the bound holds its locks for good, and what the test owns may be in
// its hands: neither the rest of the test nor the process's own exit (a destructor joining a
// blocked thread) could end. mustEndWithin therefore fails and ends the process at once with
// exit code 1; in a child of runInChild the parent sees that as the child's failure.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// True when body ended within bound; a body still running then is left behind (detached).
inline bool endsWithin(std::chrono::milliseconds bound, std::function<void()> body)
{
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    std::thread runner([state, body = std::move(body)] {
        try {
            body();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the call threw: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "the call threw";
        }
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->done = true;
        }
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

// Reports a failure and ends the process at once (no static destruction, no joins).
[[noreturn]] inline void failAndExit(const std::string& why)
{
    ADD_FAILURE() << why;
    std::fprintf(stderr, "%s: ending the process\n", why.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

// body within bound, or a failure naming what and the bound, and the end of the process.
inline void mustEndWithin(
    std::chrono::milliseconds bound, const std::string& what, std::function<void()> body)
{
    if (!endsWithin(bound, std::move(body)))
        failAndExit(
            what + " did not end within " + std::to_string(bound.count()) + " ms (deadlock?)");
}

// Watches the calling thread from beside it: a Watch not ended within its bound fails and ends
// the process, as mustEndWithin does.
class Watch {
public:
    Watch(std::chrono::milliseconds bound, std::string what)
        : m_state(std::make_shared<State>())
    {
        m_thread = std::thread([state = m_state, bound, what = std::move(what)] {
            std::unique_lock<std::mutex> lock(state->mutex);
            if (!state->ended.wait_for(lock, bound, [&] { return state->done; }))
                failAndExit(what + " did not end within " + std::to_string(bound.count())
                    + " ms (deadlock?)");
        });
    }
    ~Watch()
    {
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->done = true;
        }
        m_state->ended.notify_all();
        m_thread.join();
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace testsupport
