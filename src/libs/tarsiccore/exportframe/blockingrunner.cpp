#include "exportframe/blockingrunner.h"

#include "errortext/errortext.h"
#include "exportframe/blockingcallstate.h"
#include "exportframe/reportqueue.h"
#include "logmask/logmask.h"
#include "logmask/logtext.h"
#include "records/collector/collectorrecords.h"
#include "spdlogger/spdlogger.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr unsigned short kTimeout = BlockingCallState::noResult;

const std::string& timeoutText()
{
    return descriptionWithError(kTimeout);
}

std::chrono::steady_clock::time_point deadlineAfter(std::int64_t ms)
{
    return std::chrono::steady_clock::now()
        + std::chrono::milliseconds(std::max<std::int64_t>(ms, 0));
}

// Waits until a result is stored or the deadline passes; a wake-up without a result waits on.
bool waitForResult(BlockingCallState& state, std::unique_lock<std::mutex>& lock,
    std::chrono::steady_clock::time_point deadline)
{
    return state.m_cv.waitUntil(
        lock, deadline, [&state] { return state.codeTmp != BlockingCallState::noResult; });
}

std::string masked(const char* data)
{
    return LogMask::maskRequest(data ? data : "");
}

// An answer as the log shows it: the success of an export whose answer is a secret by its
// length only (a failure carries the cloud's reply or a parser's error, shown as any answer).
std::string shownAnswer(unsigned short code, const std::string& text, bool secretAnswer)
{
    return secretAnswer && code == 0 ? LogMask::lengthOnly(text) : LogText::answer(text);
}

// Hands the answer, or the time-out, to the host's callback. Called with no lock held, so that
// a report that comes meanwhile is dropped at once instead of holding up the reporting thread
// (the transport's callback thread serves every terminal) until the host returns.
void deliver(unsigned short code, const std::string& text, const ResultCallback& callback,
    bool timedOut, bool secretAnswer)
{
    if (!callback) {
        TLOG_ERROR("exportFuncAPI error");
        return;
    }
    if (timedOut) {
        TLOG_DEBUG("exportFuncAPI callback time out");
        callback(kTimeout, timeoutText().c_str());
    } else {
        TLOG_DEBUG("exportFuncAPI callback:{}", shownAnswer(code, text, secretAnswer));
        callback(code, text.c_str());
    }
}

// The result callback handed to the operation: it stores the first answer and wakes the
// waiting call. A later answer, one after the call has stopped waiting and, with a deadline,
// one after the call's time-out is dropped (without a time-out the call does not wait: only an
// answer given before the operation returns can be taken). Keeping the first answer makes the
// outcome independent of when the waiting thread wakes up.
ResultCallback storingInto(std::shared_ptr<BlockingCallState> state, std::string arrivedLine,
    bool secretAnswer, bool withDeadline = false)
{
    return [state = std::move(state), arrivedLine = std::move(arrivedLine), secretAnswer,
               withDeadline](unsigned short code, const char* text) {
        TLOG_DEBUG("{}", arrivedLine);
        std::lock_guard<std::mutex> lock(state->m_mutex);
        const bool late = withDeadline && state->timeout > 0
            && std::chrono::steady_clock::now() - state->startTime
                >= std::chrono::milliseconds(state->timeout);
        const bool taken = state->codeTmp != BlockingCallState::noResult;
        if (taken || state->finished || late) {
            if (!taken && withDeadline)
                TLOG_ERROR("exportFuncAPI time out,but callback coming");
            else
                TLOG_DEBUG("exportFuncAPI answer after the first dropped, code:{} data:{}", code,
                    shownAnswer(code, text ? text : "", secretAnswer));
            return;
        }
        state->dataTmp = text ? text : "";
        state->codeTmp = code;
        state->m_cv.notifyAll();
    };
}

// Waits for the single answer (or the deadline) and ends the call's interest in later ones.
void takeAnswer(BlockingCallState& state, std::chrono::steady_clock::time_point deadline,
    unsigned short& code, std::string& text)
{
    std::unique_lock<std::mutex> lock(state.m_mutex);
    waitForResult(state, lock, deadline);
    state.finished = true;
    code = state.codeTmp;
    text = state.dataTmp;
}

// Closes the queue however the call ends, so that no report piles up after it.
struct ClosesQueue {
    ReportQueue& queue;
    ~ClosesQueue() { queue.close(); }
};

} // namespace

void BlockingRunner::exportFuncAPI(
    BoundOperation op, const char* data, ResultCallback callback, std::int64_t timeoutMs)
{
    try {
        auto state = std::make_shared<BlockingCallState>();
        state->startTime = std::chrono::steady_clock::now();
        state->timeout = timeoutMs;
        const bool secretAnswer = ExportFrame::blockingAnswerIsSecret();
        TLOG_DEBUG("exportFuncAPI  begin data:{}", masked(data));
        op(data ? data : "", storingInto(state, "exportFuncAPI callback ok1", secretAnswer, true));
        unsigned short code = kTimeout;
        std::string text;
        // Counted from the call's start, as the late test counts: an operation that ran on this
        // thread past the time-out (a synchronous network check, FTP fetches) has nothing left
        // to wait for, since every answer from here on is dropped as late.
        takeAnswer(*state,
            state->startTime + std::chrono::milliseconds(std::max<std::int64_t>(timeoutMs, 0)),
            code, text);
        deliver(code, text, callback, code == kTimeout, secretAnswer);
    } catch (...) {
        TLOG_ERROR("exportFuncAPI error");
    }
}

void BlockingRunner::exportFuncFeedBackAPI(
    BoundOperation op, const char* data, ResultCallback callback, std::int64_t timeoutMs)
{
    try {
        auto state = std::make_shared<BlockingCallState>();
        state->startTime = std::chrono::steady_clock::now();
        state->timeout = timeoutMs;
        const bool secretAnswer = ExportFrame::blockingAnswerIsSecret();
        TLOG_DEBUG("exportFuncAPI  begin data:{}", masked(data));
        op(data ? data : "", storingInto(state, "exportFuncAPI callback ok1", secretAnswer));
        unsigned short code = kTimeout;
        std::string text;
        takeAnswer(*state, deadlineAfter(timeoutMs), code, text);
        if (code == ERR_FEEDBACK_STOP_UPLOAD)
            return;
        deliver(code, text, callback, code == kTimeout || code == ERR_FEEDBACK_POST_TIMEOUT,
            secretAnswer);
    } catch (...) {
        TLOG_ERROR("exportFuncAPI error");
    }
}

void BlockingRunner::exportCollectorCallBack(
    BoundOperation op, const char* data, ResultCallback callback, std::int64_t waitMs)
{
    try {
        ns::CollectorRequest request;
        try {
            ns::from_json(nlohmann::json::parse(data ? data : ""), request);
        } catch (const std::exception&) {
            request.info.pickers.clear();
        }
        if (request.info.pickers.empty())
            return;
        const bool periodic = request.info.pickers.front().pickType == "PERIOD";

        // A terminal may send the next report before the host's callback has taken the last,
        // and none may be lost.
        auto reports = std::make_shared<ReportQueue>("exportAlwaysCallBackAPI");
        ClosesQueue closes {*reports};
        op(data ? data : "", ReportQueue::reporter(reports));
        // A time-out after the first report carries no text.
        for (bool first = true;; first = false) {
            ReportQueue::Report report;
            if (!reports->next(deadlineAfter(waitMs), report))
                report = {kTimeout, first ? timeoutText() : std::string()};
            if (report.code != 0 || !periodic)
                reports->close();
            if (report.code != 0) {
                TLOG_DEBUG("exportAlwaysCallBackAPI callback time out:{}", report.code);
                if (callback)
                    callback(report.code, report.text.c_str());
                else
                    TLOG_ERROR("exportAlwaysCallBackAPI  error");
                return;
            }
            TLOG_DEBUG("exportAlwaysCallBackAPI callback ok 2:{}", report.code);
            if (callback)
                callback(0, report.text.c_str());
            else
                TLOG_ERROR("exportAlwaysCallBackAPI  error");
            if (!periodic)
                return;
        }
    } catch (...) {
        TLOG_ERROR("exportAlwaysCallBackAPI  error");
    }
}

void BlockingRunner::collectorExport(
    BoundOperation op, const char* data, ResultCallback callback, std::int64_t /*unused*/)
{
    exportCollectorCallBack(
        std::move(op), data, std::move(callback), ExportFrame::effectiveTimeout(collectorWaitMs));
}

void BlockingRunner::runMulti(const char* funcName, BoundOperation op, const char* data,
    ResultCallback callback, std::int64_t firstWaitMs, std::vector<unsigned short> continuing)
{
    const std::string name = funcName ? funcName : "";
    const std::vector<unsigned short> keepGoing = std::move(continuing);
    try {
        // Every report is passed on in the order it came, however fast they come; the first
        // one with a code that does not keep the call going ends it, and what comes after that
        // is dropped.
        auto reports = std::make_shared<ReportQueue>("exportFuncAPI " + name);
        ClosesQueue closes {*reports};
        op(data ? data : "", ReportQueue::reporter(reports));
        for (;;) {
            // Every wait, not only the first, ends at the latest after the first wait's length:
            // a module that stops reporting never holds the host's thread for ever.
            ReportQueue::Report report;
            const bool came = reports->next(deadlineAfter(firstWaitMs), report);
            if (!came)
                report = {kTimeout, timeoutText()};
            const bool goesOn = came
                && std::find(keepGoing.begin(), keepGoing.end(), report.code) != keepGoing.end();
            if (goesOn) {
                TLOG_DEBUG("exportFuncAPI {} codeTmp:{}", name, report.code);
            } else {
                TLOG_DEBUG("exportFuncAPI {} callback  codeTmp break:{}", name, report.code);
                reports->close();
            }
            if (callback)
                callback(report.code, report.text.c_str());
            if (!goesOn)
                return;
        }
    } catch (...) {
        TLOG_ERROR("exportFuncAPI {} error", name);
    }
}
