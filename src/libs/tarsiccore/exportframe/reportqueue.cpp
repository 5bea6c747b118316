/*
 * Passes an operation's answers from the reporting thread to the blocked caller through one
 * mutex-guarded deque, where each report ends up either taken by next() or logged as dropped.
 */
#include "exportframe/reportqueue.h"

#include "logmask/logtext.h"
#include "spdlogger/spdlogger.h"

#include <utility>

ReportQueue::ReportQueue(std::string name)
    : m_name(std::move(name))
{
}

ResultCallback ReportQueue::reporter(std::shared_ptr<ReportQueue> queue)
{
    return [queue = std::move(queue)](
               unsigned short code, const char* text) { queue->push(code, text); };
}

void ReportQueue::push(unsigned short code, const char* text)
{
    TLOG_DEBUG("{} callback recdata", m_name);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed) {
        TLOG_DEBUG("{} report after the end dropped, code:{} data:{}", m_name, code,
            LogText::answer(text ? text : ""));
        return;
    }
    // The text is copied, so the operation's pointer need not outlive this call; null is stored as
    // an empty string.
    m_reports.push_back({code, text ? text : ""});
    m_arrived.notifyAll();
}

bool ReportQueue::next(std::chrono::steady_clock::time_point deadline, Report& report)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Only a queued report satisfies the wait, not m_closed, so next() after close() finds nothing
    // before its deadline.
    if (!m_arrived.waitUntil(lock, deadline, [this] { return !m_reports.empty(); }))
        return false;
    report = std::move(m_reports.front());
    m_reports.pop_front();
    return true;
}

void ReportQueue::close()
{
    std::deque<Report> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        // Swapping in the same locked section that sets m_closed leaves no gap for a push, and the
        // logging below runs unlocked.
        dropped.swap(m_reports);
    }
    for (const Report& report : dropped)
        TLOG_DEBUG("{} report after the end dropped, code:{} data:{}", m_name, report.code,
            LogText::answer(report.text));
}
