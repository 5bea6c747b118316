#pragma once

#include "tarsiccore_global.h"

#include <chrono>
#include <functional>
#include <memory>

// One worker thread that runs posted tasks one after another, each at or after its due time
// (tasks due at the same time run in posting order). Modules use it to take slow work off the
// transport's threads and to run something later without holding a caller's thread. A task that
// waits through ServedCondition (a host's blocking export inside an answer) runs the tasks due
// meanwhile itself, in order, on this same thread.
//
// stop() (and the destructor) drops the tasks that have not started, waits for the running one
// and joins the thread; tasks posted after that are dropped. A task that throws is logged and
// the queue goes on. stop() called from a task of this queue ends the thread after that task.
class TARSIC_EXPORT TaskQueue {
public:
    using Task = std::function<void()>;

    explicit TaskQueue(const char* threadName = "tarsic-task");
    ~TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // False once the queue is stopped (the task is dropped).
    bool post(Task task);
    bool postAfter(std::chrono::milliseconds delay, Task task);
    void stop();

    // Tasks waiting to run (not counting the running one).
    std::size_t pending() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
