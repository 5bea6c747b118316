/*
 * Lists, for the terminal's manual and timed screen-switch replies, the JSON keys of each record
 * and whether each is needed. A missing key is handled as null, so a needed text, number or list
 * fails with a type error.
 */
#include "records/screenswitch/screenswitchrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(GetSwitchScreenStatusData, absentAsNull, NS_FIELD(state, required));

NS_RECORD(GetSwitchScreenResponseStatusTaskArray, absentAsNull, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(status, required),
    NS_FIELD(errorCode, required), NS_FIELD(data, required));

// Without "currentTime" the read succeeds and the record keeps the time it held.
NS_RECORD(GetSwitchScreenResponseStatus, absentAsNull, NS_FIELD(currentTime, optional),
    NS_FIELD(taskArray, required));

NS_RECORD(GetTimingSwitchScreenResponseCommandConditions, absentAsNull, NS_FIELD(cron, required),
    NS_FIELD(action, required), NS_FIELD(enable, required));

// A missing "source" does not fail, unlike the other two keys.
NS_RECORD(GetTimingSwitchScreenResponseCommandData, absentAsNull, NS_FIELD(source, required),
    NS_FIELD(enable, required), NS_FIELD(conditions, required));

NS_RECORD(GetTimingSwitchScreenResponseCommandTaskArray, absentAsNull, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(status, required),
    NS_FIELD(errorCode, required), NS_FIELD(data, required));

NS_RECORD(GetTimingSwitchScreenResponseCommand, absentAsNull, NS_FIELD(currentTime, optional),
    NS_FIELD(taskArray, required));
