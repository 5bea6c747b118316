#pragma once

#include "tarsiccommon_global.h"

#include <chrono>
#include <cstddef>

// Lets a log line that a terminal can cause once per frame through a few times per period and
// counts the rest, so that a terminal flooding frames cannot push the whole log history out
// (the files rotate at a fixed size) or copy a line per frame to standard output. Not locked:
// its owner's lock guards it.
class TARSICCOMMON_EXPORT LineBudget {
public:
    using Clock = std::chrono::steady_clock;

    LineBudget(std::size_t linesPerPeriod, Clock::duration period);

    // True when a line may be written at now; heldBack then says how many were held back since
    // the last one written, for the line to mention.
    bool take(Clock::time_point now, std::size_t& heldBack);

private:
    std::size_t m_linesPerPeriod;
    Clock::duration m_period;
    Clock::time_point m_periodStart {};
    bool m_started = false;
    std::size_t m_written = 0; // in the current period
    std::size_t m_heldBack = 0; // since the last line written
};
