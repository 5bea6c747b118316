#pragma once

#include <atomic>

// Request sequence numbers: 4, 5, ... 1000000, then 4 again. 0 is the heartbeat's and 1 to 3
// are never handed out, so a number can never be mistaken for a channel or a heartbeat.
class SequenceCounter {
public:
    static constexpr int kFirst = 4;
    static constexpr int kLast = 1000000;

    explicit SequenceCounter(int start = kFirst)
        : m_next(start)
    {
    }

    int next()
    {
        int current = m_next.load(std::memory_order_relaxed);
        int following = 0;
        do {
            following = current >= kLast ? kFirst : current + 1;
        } while (!m_next.compare_exchange_weak(current, following, std::memory_order_relaxed));
        return current;
    }

private:
    std::atomic<int> m_next;
};
