/*
 * Queues a run's reports under one mutex and lets a single thread at a time pass them to the
 * callback with the mutex released. The stop wait uses a mutex of its own, so it never holds up a
 * report.
 */
#include "workerthreads/runreports.h"

#include "logmask/logtext.h"
#include "spdlogger/spdlogger.h"

RunReports::RunReports(ResultCallback callback)
    : m_callback(std::move(callback))
{
}

RunReports::~RunReports() = default;

bool RunReports::report(unsigned short code, const std::string& text, bool final)
{
    {
        std::lock_guard<std::mutex> lock(m_reportMutex);
        if (m_ended || (m_progressEnded && !final))
            return false;
        if (final)
            m_ended = true;
        // Without a callback the report still counts as accepted, and a final one has already
        // ended the run.
        if (!m_callback)
            return true;
        m_pending.push_back(Pending {code, text, final});
        // The thread that delivers now makes this one after its own, in order.
        if (m_delivering)
            return true;
        m_delivering = true;
    }
    for (;;) {
        std::pair<unsigned short, std::string> next;
        {
            std::lock_guard<std::mutex> lock(m_reportMutex);
            // The empty check and the clearing of m_delivering share one lock; otherwise a report
            // queued between them would find a deliverer that is about to leave.
            if (m_pending.empty()) {
                m_delivering = false;
                return true;
            }
            const bool wasFinal = m_pending.front().final;
            next = {m_pending.front().code, std::move(m_pending.front().text)};
            m_pending.pop_front();
            // Progress queued before endProgress() is not made after it.
            if (m_progressEnded && !wasFinal)
                continue;
        }
        // An exception escaping here would leave m_delivering set, and later reports would be
        // queued but never made.
        try {
            m_callback(next.first, next.second.c_str());
        } catch (const std::exception& e) {
            TLOG_ERROR("RunReports host callback threw: {}", LogText::thrown(e.what()));
        } catch (...) {
            TLOG_ERROR("RunReports host callback threw an unknown exception");
        }
    }
}

void RunReports::endProgress()
{
    std::lock_guard<std::mutex> lock(m_reportMutex);
    m_progressEnded = true;
}

bool RunReports::ended()
{
    std::lock_guard<std::mutex> lock(m_reportMutex);
    return m_ended;
}

bool RunReports::waitWhile(const std::atomic<bool>& flag, std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> lock(m_waitMutex);
    // The flag is tested again on each wake-up, so a spurious one does not end the wait.
    m_wake.wait_for(lock, time, [&] { return !flag.load(); });
    return flag.load();
}

void RunReports::wake()
{
    // Clear the flag before calling this. The lock keeps the notification from falling between a
    // waiter's test of the flag and its sleep.
    std::lock_guard<std::mutex> lock(m_waitMutex);
    m_wake.notify_all();
}
