/*
 * The period starts at the first take after the last one ran out, not on a clock grid; the
 * held-back count survives into later periods until a line reports it.
 */
#include "tcp/linebudget.h"

LineBudget::LineBudget(std::size_t linesPerPeriod, Clock::duration period)
    : m_linesPerPeriod(linesPerPeriod)
    , m_period(period)
{
}

bool LineBudget::take(Clock::time_point now, std::size_t& heldBack)
{
    if (!m_started || now - m_periodStart >= m_period) {
        m_started = true;
        m_periodStart = now;
        m_written = 0;
    }
    if (m_written >= m_linesPerPeriod) {
        ++m_heldBack;
        return false;
    }
    ++m_written;
    heldBack = m_heldBack;
    m_heldBack = 0;
    return true;
}
