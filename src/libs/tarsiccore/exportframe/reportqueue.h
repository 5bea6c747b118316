#pragma once

#include "exportframe/exportframe.h"
#include "servedwait/servedcondition.h"

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

// The reports an operation gives a blocking call that passes several of them on, in the order
// they came. The reporting thread only appends and never waits for the host: the caller takes
// one report at a time and calls the host's callback with no lock held. Once the caller has
// the report that ends the call it closes the queue; what is still queued then, and whatever
// comes later, is dropped and logged.
class ReportQueue {
public:
    struct Report {
        unsigned short code = 0;
        std::string text;
    };

    // name leads the log lines: the runner's name, with the export's where it has one.
    explicit ReportQueue(std::string name);
    ReportQueue(const ReportQueue&) = delete;
    ReportQueue& operator=(const ReportQueue&) = delete;

    // The result callback handed to the operation; it keeps the queue alive for reports that
    // come after the call has returned.
    static ResultCallback reporter(std::shared_ptr<ReportQueue> queue);

    void push(unsigned short code, const char* text);
    // Takes the oldest report, waiting for one until the deadline; false when none came.
    bool next(std::chrono::steady_clock::time_point deadline, Report& report);
    // Ends the call's interest: queued and later reports are dropped.
    void close();

private:
    const std::string m_name;
    std::mutex m_mutex;
    ServedCondition m_arrived; // on a callback thread, its queue runs while next() waits
    std::deque<Report> m_reports;
    bool m_closed = false;
};
