#pragma once

#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

// The host's side of one transfer run: its callback, called under a lock so that reports keep
// their order and none follows the final one (an exception of the callback is logged and kept
// from the run's thread), and a wait that the run's stop ends early.
class TARSIC_EXPORT RunReports {
public:
    explicit RunReports(ResultCallback callback);
    virtual ~RunReports();
    RunReports(const RunReports&) = delete;
    RunReports& operator=(const RunReports&) = delete;

    // False when the run has already answered finally (the report is dropped).
    bool report(unsigned short code, const std::string& text, bool final);
    bool ended();

    // Waits up to the time or until the flag is cleared and wake() is called; true while the
    // flag is set.
    bool waitWhile(const std::atomic<bool>& flag, std::chrono::milliseconds time);
    void wake();

private:
    ResultCallback m_callback;
    std::mutex m_reportMutex;
    bool m_ended = false;
    std::mutex m_waitMutex;
    std::condition_variable m_wake;
};
