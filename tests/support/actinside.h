#pragma once

// A host that ends a module's life from inside one of a run's answers: it records every answer
// and, inside the n-th answer that matches, makes one call (releases the module, calls zlInit
// again), once the call that started the run has returned (arm()). The test waits for that
// call to return under the watchdog and then counts the run's final answers:
//
//   testsupport::ActInside host(isProgress, 1, [&] { slot.release(); });
//   module->run(request, host.callback());
//   host.arm();
//   host.mustHaveActedWithin(20s, "the release inside a progress report");
//   ASSERT_TRUE(host.answers().waitForAnswer(isFinal, 20s));
//
// The call runs on the thread that made the answer, with no lock of this helper held.

#include "callbackrecorder.h"
#include "waituntil.h"
#include "watchdog.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace testsupport {

class ActInside {
public:
    using Matches = std::function<bool(const RecordedAnswer&)>;

    ActInside(Matches matches, int occurrence, std::function<void()> act)
        : m_state(std::make_shared<State>())
    {
        m_state->matches = std::move(matches);
        m_state->occurrence = occurrence;
        m_state->act = std::move(act);
    }

    // Records into answers(); stays valid after this object is gone (it then only records).
    std::function<void(unsigned short, const char*)> callback() const
    {
        return [state = m_state, record = m_recorder.callback()](
                   unsigned short code, const char* text) {
            RecordedAnswer answer;
            answer.code = code;
            answer.text = text ? text : "";
            bool now = false;
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                if (!state->taken && state->matches(answer) && ++state->seen == state->occurrence) {
                    state->taken = true;
                    now = true;
                }
            }
            // Recorded once decided: a test that has seen the answer may let this callback go,
            // which then touches nothing of it unless it acts (the test waits for that).
            record(code, text);
            if (!now)
                return;
            // The call that started the run has returned before the module goes.
            waitUntil([&] { return state->armed.load(); }, std::chrono::seconds(20));
            state->act();
            state->acted = true;
        };
    }

    void arm() { m_state->armed = true; }
    bool acted() const { return m_state->acted; }
    bool taken() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->taken;
    }

    // Waits until the call made inside the answer has returned; a call still running at the
    // bound (a deadlock) ends the process with the failure.
    void mustHaveActedWithin(std::chrono::milliseconds bound, const std::string& what) const
    {
        const std::shared_ptr<State> state = m_state;
        mustEndWithin(bound, what,
            [state] { waitUntil([&] { return state->acted.load(); }, std::chrono::hours(1)); });
    }

    const CallbackRecorder& answers() const { return m_recorder; }

private:
    struct State {
        std::mutex mutex;
        Matches matches;
        int occurrence = 1;
        int seen = 0;
        bool taken = false;
        std::function<void()> act;
        std::atomic<bool> armed {false};
        std::atomic<bool> acted {false};
    };
    std::shared_ptr<State> m_state;
    CallbackRecorder m_recorder;
};

// One module of a C++ host, released from whichever thread calls release() first.
template <class Module> class HeldModule {
public:
    explicit HeldModule(std::unique_ptr<Module> module)
        : m_module(std::move(module))
    {
    }
    ~HeldModule() { release(); }
    HeldModule(const HeldModule&) = delete;
    HeldModule& operator=(const HeldModule&) = delete;

    // The module, for calls made before it may be released.
    Module& operator*() const { return *m_module; }
    Module* operator->() const { return m_module.get(); }

    // Destroys the module on the calling thread, with no lock held.
    void release()
    {
        std::unique_ptr<Module> gone;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            gone = std::move(m_module);
        }
        gone.reset();
    }

private:
    std::mutex m_mutex;
    std::unique_ptr<Module> m_module;
};

} // namespace testsupport
