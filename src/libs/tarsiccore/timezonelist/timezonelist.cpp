/*
 * Answers on the calling thread with the fixed list text; without a callback the request ends in a
 * log line.
 */
#include "timezonelist/timezonelist.h"

#include "errortext/errortext.h"
#include "spdlogger/spdlogger.h"
#include "timezonedata/timezonedata.h"

void TimeZoneList::getTimeZone(const std::string& json, ResultCallback callback)
{
    (void)json;
    if (!callback) {
        TLOG_ERROR("TimeZoneList::getTimeZone CALLBACK_IS_NULL, err: {}",
            descriptionWithError(ERR_CALLBACK_IS_NULL));
        return;
    }
    callback(ERR_SUCCESS, timeZoneListData().c_str());
}
