#pragma once

#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

// The host's side of one transfer run: its callback, which hears the reports one at a time in
// the order they were made and none after the final one (an exception of the callback is
// logged and kept from the run's thread), and a wait that the run's stop ends early.
//
// No lock is held while the host is called: a report made meanwhile (by another thread of the
// run, or by the host from inside the callback) is queued and made by the thread that is
// calling the host, right after. So a host may stop or tear down the module from inside any
// report without waiting for a thread that waits to report.
class TARSIC_EXPORT RunReports {
public:
    explicit RunReports(ResultCallback callback);
    virtual ~RunReports();
    RunReports(const RunReports&) = delete;
    RunReports& operator=(const RunReports&) = delete;

    // False when the run has already answered finally (the report is dropped). True also when
    // the report was queued for the thread that calls the host now.
    bool report(unsigned short code, const std::string& text, bool final);
    bool ended();
    // From here on only the final report is made (a stopped run that has let its slot go):
    // progress reports are dropped, also one queued behind the report that is with the host.
    void endProgress();

    // Waits up to the time or until the flag is cleared and wake() is called; true while the
    // flag is set.
    bool waitWhile(const std::atomic<bool>& flag, std::chrono::milliseconds time);
    void wake();

private:
    ResultCallback m_callback;
    std::mutex m_reportMutex;
    bool m_ended = false;
    bool m_progressEnded = false;
    bool m_delivering = false; // a thread is calling the host
    struct Pending {
        unsigned short code;
        std::string text;
        bool final;
    };
    std::deque<Pending> m_pending;
    std::mutex m_waitMutex;
    std::condition_variable m_wake;
};
