#pragma once

#include "zlcommon_global.h"

#include <chrono>
#include <functional>

// A thread that runs queued callbacks one after another: a terminal connection's replies, a
// worker's tasks. A host may call a blocking export inside any answer, and the reply that call
// waits for may be queued behind the answer on this very thread. So the SDK's waits
// (ServedCondition) ask current() and, on such a thread, run the queue's callbacks themselves
// while they wait: in the order they came, on the same thread, so that the queue's callbacks
// still never run at the same time as each other.
class ZLCOMMON_EXPORT CallbackThread {
public:
    using Clock = std::chrono::steady_clock;

    // The queue the calling thread runs the callbacks of; null on every other thread.
    static CallbackThread* current();

    // On the queue's own thread, from inside one of its callbacks: runs the queued callbacks in
    // order until done() holds (true), the deadline passes or the queue is stopped (false, also
    // when done() still holds then). Sleeps while nothing is queued, until work comes or wake().
    // done() is asked before every callback it runs, with no lock of the queue held (a
    // ServedCondition's done() also holds once the deadline has passed).
    virtual bool serveUntil(const std::function<bool()>& done, Clock::time_point deadline) = 0;
    // Any thread: a serveUntil under way asks done() again.
    virtual void wake() = 0;

protected:
    CallbackThread() = default;
    ~CallbackThread() = default;
    CallbackThread(const CallbackThread&) = delete;
    CallbackThread& operator=(const CallbackThread&) = delete;

    // For its scope, the calling thread runs this queue's callbacks (current() gives it).
    class ZLCOMMON_EXPORT Running {
    public:
        explicit Running(CallbackThread* thread);
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        CallbackThread* m_previous;
    };
};
