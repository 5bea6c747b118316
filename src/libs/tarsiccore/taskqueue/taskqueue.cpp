#include "taskqueue/taskqueue.h"

#include "ownthreads/ownthreads.h"
#include "spdlogger/spdlogger.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

using Clock = std::chrono::steady_clock;

struct TaskQueue::State {
    mutable std::mutex mutex;
    std::condition_variable wake;
    // Ordered by due time, then by posting order.
    std::multimap<Clock::time_point, Task> tasks;
    bool stopping = false;
    // Declared last, so that its end runs first when the state goes (on the thread itself
    // when the thread holds the last reference).
    std::string name;
    OwnThreads thread;

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (stopping)
                return;
            if (tasks.empty()) {
                wake.wait(lock);
                continue;
            }
            auto first = tasks.begin();
            // A copy: the task (and its key) may be dropped while this thread waits.
            const Clock::time_point due = first->first;
            if (due > Clock::now()) {
                wake.wait_until(lock, due);
                continue;
            }
            Task task = std::move(first->second);
            tasks.erase(first);
            lock.unlock();
            try {
                task();
            } catch (const std::exception& e) {
                TLOG_ERROR("TaskQueue {} task threw: {}", name, e.what());
            } catch (...) {
                TLOG_ERROR("TaskQueue {} task threw", name);
            }
            // Whatever the task captured is released before the lock is taken again.
            task = nullptr;
            lock.lock();
        }
    }
};

TaskQueue::TaskQueue(const char* threadName)
    : m_state(std::make_shared<State>())
{
    m_state->name = threadName ? threadName : "tarsic-task";
    // The thread keeps the state alive, so that a stop from inside a task stays safe.
    std::shared_ptr<State> state = m_state;
    if (!m_state->thread.start(m_state->name.c_str(), [state] { state->run(); }))
        throw std::runtime_error("TaskQueue " + m_state->name + " has no thread");
}

TaskQueue::~TaskQueue()
{
    stop();
}

bool TaskQueue::post(Task task)
{
    return postAfter(std::chrono::milliseconds(0), std::move(task));
}

bool TaskQueue::postAfter(std::chrono::milliseconds delay, Task task)
{
    if (!task)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->stopping)
            return false;
        m_state->tasks.emplace(Clock::now() + delay, std::move(task));
    }
    m_state->wake.notify_all();
    return true;
}

void TaskQueue::stop()
{
    std::multimap<Clock::time_point, Task> dropped;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopping = true;
        dropped.swap(m_state->tasks);
    }
    m_state->wake.notify_all();
    // The dropped tasks go outside the lock: what they hold may post again (and is refused).
    dropped.clear();
    // From a task of this queue the thread is let go and ends after that task.
    m_state->thread.end();
}

std::size_t TaskQueue::pending() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->tasks.size();
}
