#include "servedwait/servedcondition.h"

#include <algorithm>

namespace {

thread_local int t_nested = 0; // serving waits under way on this thread

} // namespace

bool ServedCondition::wait(std::unique_lock<std::mutex>& lock, Clock::time_point deadline,
    const std::function<bool()>& ready)
{
    CallbackThread* serving = CallbackThread::current();
    if (serving && t_nested < kMostNested && !ready()) {
        ++t_nested;
        {
            std::lock_guard<std::mutex> guard(m_servingMutex);
            m_serving.push_back(serving);
        }
        std::mutex& mutex = *lock.mutex();
        lock.unlock();
        serving->serveUntil(
            [&] {
                std::lock_guard<std::mutex> relock(mutex);
                return ready();
            },
            deadline);
        lock.lock();
        --t_nested;
        {
            std::lock_guard<std::mutex> guard(m_servingMutex);
            m_serving.erase(std::find(m_serving.begin(), m_serving.end(), serving));
        }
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
