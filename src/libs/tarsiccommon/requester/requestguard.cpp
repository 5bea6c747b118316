/*
 * Turns the exception in flight into at most one answer to the host plus log lines. The exception
 * is rethrown and sorted by type, its text picks the code, and the answer goes out behind a second
 * guard so that a throwing callback can't escape.
 */
#include "requester/requestguard.h"

#include "errortext/errortext.h"
#include "logmask/logmask.h"
#include "logmask/logtext.h"
#include "spdlogger/spdlogger.h"
#include "utf8text/utf8text.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <new>

namespace {

void answerSafely(const ResultCallback& answer, unsigned short code, const std::string& text)
{
    if (!answer)
        return;
    // The callback is host code and runs while another exception is being handled, so whatever it
    // throws ends here.
    try {
        // The text quotes what a parser read, which need not be UTF-8.
        answer(code, Utf8Text::wellFormed(text).c_str());
    } catch (const std::exception& e) {
        TLOG_ERROR("answer after an exception threw again: {}", LogText::thrown(e.what()));
    } catch (...) {
        TLOG_ERROR("answer after an exception threw again");
    }
}

// shownData() makes the request's log form inside the log call, which swallows a failure.
template <class ShownData>
void answerStd(const ResultCallback& answer, const std::string& text, const ShownData& shownData)
{
    TLOG_ERROR("std::exception {}, data: {}", LogText::parseError(text), shownData());
    // Compares contents, not pointers, so a standard exception carrying this text gets the same
    // code as a real std::bad_alloc.
    if (text == RequestGuard::badAllocation) {
        answerSafely(answer, ERR_JSON_EXCEPTION, text);
        TLOG_DEBUG("bad allocation {}", text);
    } else {
        answerSafely(answer, ERR_COMMON, text);
        TLOG_DEBUG("TarsicError::ERR_COMMON {}", LogText::parseError(text));
    }
}

} // namespace

// Call it only while an exception is being handled: the bare rethrow below ends the program when
// there is none.
void RequestGuard::answerCurrentException(
    const ResultCallback& answer, const char* logData, bool secretData)
{
    const std::string data = logData ? logData : "";
    const auto shown
        = [&] { return secretData ? LogMask::lengthOnly(data) : LogText::maskedRequest(data); };
    // JSON exceptions and std::bad_alloc both derive from std::exception, so their handlers must
    // stay ahead of the general one.
    try {
        throw;
    } catch (const nlohmann::json::exception& e) {
        TLOG_ERROR("json::exception {}, data: {}", LogText::parseError(e.what()), shown());
        answerSafely(answer, ERR_JSON_EXCEPTION, e.what());
    } catch (const std::bad_alloc&) {
        // The text hosts know for a failed allocation, whatever this run-time calls it.
        answerStd(answer, badAllocation, shown);
    } catch (const std::exception& e) {
        const char* what = e.what();
        answerStd(answer, (what && *what) ? what : "Unknown exception", shown);
    } catch (...) {
        TLOG_ERROR("std::exception: {}", shown());
    }
}
