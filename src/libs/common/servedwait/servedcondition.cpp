#include "servedwait/servedcondition.h"

#include <algorithm>

namespace {

thread_local int t_nested = 0; // serving waits under way on this thread

} // namespace

// For the scope of a serving wait: the thread counts as one level deeper and the condition
// knows whom to wake; undone also when a callback of the queue throws through the wait.
class ServedCondition::Serving {
public:
    Serving(ServedCondition& condition, CallbackThread* thread)
        : m_condition(condition)
        , m_thread(thread)
    {
        {
            std::lock_guard<std::mutex> guard(m_condition.m_servingMutex);
            m_condition.m_serving.push_back(m_thread);
        }
        ++t_nested;
    }
    ~Serving()
    {
        --t_nested;
        std::lock_guard<std::mutex> guard(m_condition.m_servingMutex);
        auto& serving = m_condition.m_serving;
        serving.erase(std::find(serving.begin(), serving.end(), m_thread));
    }
    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;

private:
    ServedCondition& m_condition;
    CallbackThread* m_thread;
};

bool ServedCondition::wait(std::unique_lock<std::mutex>& lock, Clock::time_point deadline,
    const std::function<bool()>& ready)
{
    CallbackThread* serving = CallbackThread::current();
    if (serving && t_nested < kMostNested && !ready()) {
        const Serving scope(*this, serving);
        std::mutex& mutex = *lock.mutex();
        lock.unlock();
        struct Relock {
            std::unique_lock<std::mutex>& lock;
            ~Relock() { lock.lock(); }
        } relock {lock};
        // The deadline is asked before every callback the wait runs: a queue that never runs
        // dry (a terminal that floods its channel) does not hold the wait past its time-out.
        serving->serveUntil(
            [&] {
                if (Clock::now() >= deadline)
                    return true;
                std::lock_guard<std::mutex> guard(mutex);
                return ready();
            },
            deadline);
        // A queue that stopped (its connection is going) serves no more: what is left of the
        // wait is an ordinary one.
    }
    return m_cv.wait_until(lock, deadline, ready);
}

void ServedCondition::notifyAll()
{
    m_cv.notify_all();
    std::lock_guard<std::mutex> guard(m_servingMutex);
    for (CallbackThread* serving : m_serving)
        serving->wake();
}
