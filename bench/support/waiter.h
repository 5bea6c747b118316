#pragma once

// One answer awaited at a time, for the benchmarks that time a request until its callback:
// reset before the request, signal from the callback, wait until it came (false after the
// time-out, so that a lost answer ends a run instead of hanging it).

#include <chrono>
#include <condition_variable>
#include <mutex>

class Waiter {
public:
    void reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = false;
    }
    void signal()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_condition.notify_one();
    }
    bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(3))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_for(lock, timeout, [this] { return m_done; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_done = false;
};
