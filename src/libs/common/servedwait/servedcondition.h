#pragma once

#include "servedwait/callbackthread.h"
#include "zlcommon_global.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// What a blocking call waits on for a result that another thread, or a callback of the waiting
// thread's own queue, stores: a condition variable that, on a callback thread
// (CallbackThread::current()), runs that thread's queued callbacks while it waits. A blocking
// export made inside an answer on a connection's callback thread thus gets the reply that this
// thread must deliver, and the connection's other replies reach the host meanwhile, in order.
//
//   std::unique_lock<std::mutex> lock(state.mutex);
//   state.arrived.waitUntil(lock, deadline, [&] { return state.code != noResult; });
//   ... on the storing side, after the result is stored: state.arrived.notifyAll();
class ZLCOMMON_EXPORT ServedCondition {
public:
    using Clock = std::chrono::steady_clock;

    // Waits nested in one thread (a blocking call inside an answer that a wait runs, inside
    // another...) that serve the queue; one deeper waits as a plain condition variable (until
    // what it waits for comes from another thread, or its deadline), so that a host that blocks
    // in every answer under a flood of replies cannot grow the thread's stack without end.
    static constexpr int kMostNested = 32;

    ServedCondition() = default;
    ServedCondition(const ServedCondition&) = delete;
    ServedCondition& operator=(const ServedCondition&) = delete;

    // lock holds the mutex that guards what ready() reads, and holds it again on return; while
    // the queue's callbacks run it is let go. True when ready() held before the deadline. The
    // deadline holds also while callbacks keep coming: the wait runs none after it.
    template <class Ready>
    bool waitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point deadline, Ready ready)
    {
        return wait(lock, deadline, std::function<bool()>(std::move(ready)));
    }
    template <class Ready, class Rep, class Period>
    bool waitFor(
        std::unique_lock<std::mutex>& lock, std::chrono::duration<Rep, Period> timeout, Ready ready)
    {
        return waitUntil(lock, Clock::now() + timeout, std::move(ready));
    }

    // With the waiter's mutex held or not.
    void notifyAll();

private:
    class Serving;

    bool wait(std::unique_lock<std::mutex>& lock, Clock::time_point deadline,
        const std::function<bool()>& ready);

    std::condition_variable m_cv;
    std::mutex m_servingMutex; // m_serving; taken after the waiter's mutex
    std::vector<CallbackThread*> m_serving; // threads that serve their queue in this wait
};
