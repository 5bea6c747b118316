/*
 * Hands codes and texts to the host through one guarded call, answer, on which answerCode builds,
 * while codeOfReadError turns the outcome of an archive read into a code that answerCode can send.
 */
#include "updatehelper/updatehelperanswers.h"

#include "logmask/logtext.h"
#include "spdlogger/spdlogger.h"

#include <exception>

namespace updateanswers {

void answer(const ResultCallback& callback, unsigned short code, const char* text)
{
    if (!callback)
        return;
    try {
        // A null text reaches the host as an empty string.
        callback(code, text ? text : "");
    } catch (const std::exception& e) {
        TLOG_ERROR("UpdateHelper: the host's callback threw: {}", LogText::thrown(e.what()));
    } catch (...) {
        TLOG_ERROR("UpdateHelper: the host's callback threw");
    }
}

void answerCode(const ResultCallback& callback, TarsicError code)
{
    answer(callback, code, descriptionWithError(code).c_str());
}

TarsicError codeOfReadError(PackageContents::ReadError error)
{
    switch (error) {
    case PackageContents::READ_NO_FILE:
        return ERR_PATH_NOT_EXIST;
    case PackageContents::READ_BAD_ARCHIVE:
        return ERR_FILE_TUPAK_FAILED;
    case PackageContents::READ_EMPTY_ENTRY:
        return ERR_DESCRIPTION_JSON_NULL;
    case PackageContents::READ_OK:
        break;
    }
    // READ_OK ends here as 0, so a caller rules out success before asking for an error code.
    return static_cast<TarsicError>(0);
}

} // namespace updateanswers
