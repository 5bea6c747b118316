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
    try {
        // The text quotes what a parser read, which need not be UTF-8.
        answer(code, Utf8Text::wellFormed(text).c_str());
    } catch (const std::exception& e) {
        TLOG_ERROR("answer after an exception threw again: {}", e.what());
    } catch (...) {
        TLOG_ERROR("answer after an exception threw again");
    }
}

void answerStd(const ResultCallback& answer, const std::string& text, const std::string& logData)
{
    TLOG_ERROR("std::exception {}, data: {}", text, LogText::maskedNetwork(logData));
    if (text == RequestGuard::badAllocation) {
        answerSafely(answer, ERR_JSON_EXCEPTION, text);
        TLOG_DEBUG("bad allocation {}", text);
    } else {
        answerSafely(answer, ERR_COMMON, text);
        TLOG_DEBUG("TarsicError::ERR_COMMON {}", text);
    }
}

} // namespace

void RequestGuard::answerCurrentException(const ResultCallback& answer, const char* logData)
{
    const std::string data = logData ? logData : "";
    try {
        throw;
    } catch (const nlohmann::json::exception& e) {
        TLOG_ERROR("json::exception {}, data: {}", LogText::parseError(e.what(), data),
            LogText::maskedNetwork(data));
        answerSafely(answer, ERR_JSON_EXCEPTION, e.what());
    } catch (const std::bad_alloc&) {
        // The text hosts know for a failed allocation, whatever this run-time calls it.
        answerStd(answer, badAllocation, data);
    } catch (const std::exception& e) {
        const char* what = e.what();
        answerStd(answer, (what && *what) ? what : "Unknown exception", data);
    } catch (...) {
        TLOG_ERROR("std::exception: {}", LogText::maskedNetwork(data));
    }
}
