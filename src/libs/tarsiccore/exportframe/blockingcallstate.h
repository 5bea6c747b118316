#pragma once

#include "servedwait/servedcondition.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

// What one blocking call shares with the result callback it hands to the operation. Both hold
// it through a std::shared_ptr, so a result that comes after the call has returned finds it
// finished and is dropped.
struct BlockingCallState {
    std::mutex m_mutex; // guards every field below
    // Signalled when a result is stored; on a callback thread the wait runs that thread's
    // queued callbacks meanwhile.
    ServedCondition m_cv;
    unsigned short codeTmp = 0xFFFF; // 0xFFFF while no result is stored
    std::string dataTmp;
    // At entry, on the steady clock: a wall clock set forward or back during the call moves
    // neither the wait nor the test for a late result.
    std::chrono::steady_clock::time_point startTime {};
    std::int64_t timeout = 0; // ms
    bool finished = false; // set by the caller when it stops waiting for good

    static constexpr unsigned short noResult = 0xFFFF;
};
