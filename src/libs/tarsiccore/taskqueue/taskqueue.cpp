#include "taskqueue/taskqueue.h"

#include "logmask/logtext.h"
#include "ownthreads/ownthreads.h"
#include "servedwait/callbackthread.h"
#include "spdlogger/spdlogger.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

using Clock = std::chrono::steady_clock;

struct TaskQueue::State : CallbackThread {
    mutable std::mutex mutex;
    std::condition_variable arrived;
    // Ordered by due time, then by posting order.
    std::multimap<Clock::time_point, Task> tasks;
    bool stopping = false;
    bool woken = false; // a serveUntil asks its done() again
    // Declared last, so that its end runs first when the state goes (on the thread itself
    // when the thread holds the last reference).
    std::string name;
    OwnThreads thread;

    void run()
    {
        const Running running(this);
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (stopping)
                return;
            if (!runDue(lock))
                waitForWork(lock, Clock::time_point::max());
        }
    }

    // With the lock held: runs the first task if it is due (true); the lock is let go meanwhile.
    bool runDue(std::unique_lock<std::mutex>& lock)
    {
        if (tasks.empty() || tasks.begin()->first > Clock::now())
            return false;
        auto first = tasks.begin();
        Task task = std::move(first->second);
        tasks.erase(first);
        lock.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            TLOG_ERROR("TaskQueue {} task threw: {}", name, LogText::thrown(e.what()));
        } catch (...) {
            TLOG_ERROR("TaskQueue {} task threw", name);
        }
        // Whatever the task captured is released before the lock is taken again.
        task = nullptr;
        lock.lock();
        return true;
    }

    // With the lock held: sleeps until a task is posted or the first one is due, until the
    // deadline at the latest.
    void waitForWork(std::unique_lock<std::mutex>& lock, Clock::time_point deadline)
    {
        // A copy: the task (and its key) may be dropped while this thread waits.
        const Clock::time_point due
            = tasks.empty() ? deadline : std::min(deadline, tasks.begin()->first);
        const std::size_t before = tasks.size();
        woken = false;
        if (due == Clock::time_point::max())
            arrived.wait(lock);
        else
            arrived.wait_until(
                lock, due, [&] { return stopping || woken || tasks.size() != before; });
    }

    // A wait inside one of this queue's tasks (a blocking export made inside an answer): the
    // tasks due meanwhile run, in order, so that what the wait needs from this queue still runs.
    bool serveUntil(const std::function<bool()>& done, Clock::time_point deadline) override
    {
        for (;;) {
            if (done())
                return true;
            std::unique_lock<std::mutex> lock(mutex);
            if (stopping)
                return false;
            if (runDue(lock))
                continue;
            if (woken || Clock::now() >= deadline) {
                const bool again = woken;
                woken = false;
                if (again)
                    continue;
                return false;
            }
            waitForWork(lock, deadline);
        }
    }

    void wake() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            woken = true;
        }
        arrived.notify_all();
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
    m_state->arrived.notify_all();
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
    m_state->arrived.notify_all();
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
