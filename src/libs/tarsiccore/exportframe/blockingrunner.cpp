#include "exportframe/blockingrunner.h"

#include "errortext/errortext.h"
#include "exportframe/blockingcallstate.h"
#include "logmask/logmask.h"
#include "quiltime/quiltime.h"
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
    return state.m_cv.wait_until(
        lock, deadline, [&state] { return state.codeTmp != BlockingCallState::noResult; });
}

std::string masked(const char* data)
{
    return LogMask::maskSecrets(data ? data : "");
}

// Hands the stored answer, or the time-out, to the host's callback.
void deliver(const BlockingCallState& state, const ResultCallback& callback, bool timedOut)
{
    if (!callback) {
        TLOG_ERROR("exportFuncAPI error");
        return;
    }
    if (timedOut) {
        TLOG_DEBUG("exportFuncAPI callback time out");
        callback(kTimeout, timeoutText().c_str());
    } else {
        TLOG_DEBUG("exportFuncAPI callback:{}", LogMask::maskSecrets(state.dataTmp));
        callback(state.codeTmp, state.dataTmp.c_str());
    }
}

// The result callback handed to the operation: it stores an answer and wakes the waiting call,
// unless the call has stopped waiting for good. With a deadline, an answer after the call's
// time-out is dropped too (without a time-out the call does not wait: only an answer given
// before the operation returns can be taken).
ResultCallback storingInto(
    std::shared_ptr<BlockingCallState> state, std::string arrivedLine, bool withDeadline = false)
{
    return [state = std::move(state), arrivedLine = std::move(arrivedLine), withDeadline](
               unsigned short code, const char* text) {
        TLOG_DEBUG("{}", arrivedLine);
        std::lock_guard<std::mutex> lock(state->m_mutex);
        const bool late = withDeadline && state->timeout > 0
            && QuilTime::getCurrentMilliseconds() - state->startTime >= state->timeout;
        if (state->finished || late) {
            if (withDeadline)
                TLOG_ERROR("exportFuncAPI time out,but callback coming");
            return;
        }
        state->dataTmp = text ? text : "";
        state->codeTmp = code;
        state->m_cv.notify_one();
    };
}

} // namespace

void BlockingRunner::exportFuncAPI(
    BoundOperation op, const char* data, ResultCallback callback, std::int64_t timeoutMs)
{
    try {
        auto state = std::make_shared<BlockingCallState>();
        state->startTime = QuilTime::getCurrentMilliseconds();
        state->timeout = timeoutMs;
        TLOG_DEBUG("exportFuncAPI  begin data:{}", masked(data));
        op(data ? data : "", storingInto(state, "exportFuncAPI callback ok1", true));
        std::unique_lock<std::mutex> lock(state->m_mutex);
        waitForResult(*state, lock, deadlineAfter(timeoutMs));
        state->finished = true;
        deliver(*state, callback, state->codeTmp == kTimeout);
    } catch (...) {
        TLOG_ERROR("exportFuncAPI error");
    }
}

void BlockingRunner::exportFuncFeedBackAPI(
    BoundOperation op, const char* data, ResultCallback callback, std::int64_t timeoutMs)
{
    try {
        auto state = std::make_shared<BlockingCallState>();
        state->startTime = QuilTime::getCurrentMilliseconds();
        state->timeout = timeoutMs;
        TLOG_DEBUG("exportFuncAPI  begin data:{}", masked(data));
        op(data ? data : "", storingInto(state, "exportFuncAPI callback ok1"));
        std::unique_lock<std::mutex> lock(state->m_mutex);
        waitForResult(*state, lock, deadlineAfter(timeoutMs));
        state->finished = true;
        if (state->codeTmp == ERR_FEEDBACK_STOP_UPLOAD)
            return;
        deliver(*state, callback,
            state->codeTmp == kTimeout || state->codeTmp == ERR_FEEDBACK_POST_TIMEOUT);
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

        // The reports in arrival order: a terminal may send the next one before the host's
        // callback has taken the last, and none may be lost.
        struct Reports {
            std::mutex mutex;
            std::condition_variable arrived;
            std::deque<std::pair<unsigned short, std::string>> queue;
            bool finished = false;
        };
        auto reports = std::make_shared<Reports>();
        op(data ? data : "", [reports](unsigned short code, const char* text) {
            TLOG_DEBUG("exportAlwaysCallBackAPI func callback ok");
            std::lock_guard<std::mutex> lock(reports->mutex);
            if (reports->finished)
                return;
            reports->queue.emplace_back(code, text ? text : "");
            reports->arrived.notify_one();
        });
        // A time-out after the first report carries no text.
        for (bool first = true;; first = false) {
            std::pair<unsigned short, std::string> report {
                kTimeout, first ? timeoutText() : std::string()};
            {
                std::unique_lock<std::mutex> lock(reports->mutex);
                reports->arrived.wait_until(
                    lock, deadlineAfter(waitMs), [&] { return !reports->queue.empty(); });
                if (!reports->queue.empty()) {
                    report = std::move(reports->queue.front());
                    reports->queue.pop_front();
                }
                if (report.first != 0 || !periodic)
                    reports->finished = true;
            }
            if (report.first != 0) {
                TLOG_DEBUG("exportAlwaysCallBackAPI callback time out:{}", report.first);
                if (callback)
                    callback(report.first, report.second.c_str());
                else
                    TLOG_ERROR("exportAlwaysCallBackAPI  error");
                return;
            }
            TLOG_DEBUG("exportAlwaysCallBackAPI callback ok 2:{}", report.first);
            if (callback)
                callback(0, report.second.c_str());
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
        auto state = std::make_shared<BlockingCallState>();
        state->dataTmp = timeoutText();
        op(data ? data : "", storingInto(state, "exportFuncAPI " + name + " callback recdata"));
        std::unique_lock<std::mutex> lock(state->m_mutex);
        for (;;) {
            // Every wait, not only the first, ends at the latest after the first wait's length:
            // a module that stops reporting never holds the host's thread for ever.
            const bool stored = waitForResult(*state, lock, deadlineAfter(firstWaitMs));
            if (!stored)
                state->dataTmp = timeoutText();
            const unsigned short code = state->codeTmp;
            const bool goesOn
                = stored && std::find(keepGoing.begin(), keepGoing.end(), code) != keepGoing.end();
            if (goesOn) {
                TLOG_DEBUG("exportFuncAPI {} codeTmp:{}", name, code);
                if (callback)
                    callback(code, state->dataTmp.c_str());
                state->codeTmp = kTimeout;
                state->dataTmp.clear();
                continue;
            }
            TLOG_DEBUG("exportFuncAPI {} callback  codeTmp break:{}", name, code);
            state->finished = true;
            if (callback)
                callback(code, state->dataTmp.c_str());
            return;
        }
    } catch (...) {
        TLOG_ERROR("exportFuncAPI {} error", name);
    }
}
