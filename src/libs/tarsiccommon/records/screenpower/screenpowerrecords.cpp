/*
 * Lists which members of the screen power and screen switching records go to and from JSON and
 * which keys a read may miss. Two request shapes recur: sn with a taskInfo, and source with a
 * taskArray, whose task records carry type, orderId, action and data.
 */
#include "records/screenpower/screenpowerrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(ScreenConditions, absentFails, NS_FIELD(cron, required), NS_FIELD(action, required),
    NS_FIELD(enable, required));

// type and source may be missing and then keep the record's values, but a power request without
// state fails.
NS_RECORD(ScreenPowerInfo, absentFails, NS_FIELD(type, optional), NS_FIELD(source, optional),
    NS_FIELD(state, required));

NS_RECORD(ScreenPower, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(ScreenPowerModeInfo, absentFails, NS_FIELD(type, optional), NS_FIELD(source, optional),
    NS_FIELD(mode, required));

NS_RECORD(ScreenPowerMode, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(ScreenPowerPolicyInfo, absentFails, NS_FIELD(type, optional), NS_FIELD(source, optional),
    NS_FIELD(enable, required), NS_FIELD(conditions, required));

NS_RECORD(ScreenPowerPolicy, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

// All fields of this record and the next are optional, so an empty object is accepted and changes
// nothing.
NS_RECORD_READER(SetScreenPowerModeConditions, absentFails, NS_FIELD(action, optional),
    NS_FIELD(cron, optional), NS_FIELD(enable, optional), NS_FIELD(orderId, optional));

NS_RECORD_READER(SetScreenPowerModeResponse, absentFails, NS_FIELD(conditions, optional),
    NS_FIELD(enable, optional), NS_FIELD(source, optional), NS_FIELD(orderId, optional));

// Same keys as ScreenConditions, but with absentAsNull in place of absentFails, so a missing key
// is handled differently and the two are not interchangeable.
NS_RECORD(ConditionsData, absentAsNull, NS_FIELD(cron, required), NS_FIELD(action, required),
    NS_FIELD(enable, required));

NS_RECORD(SwitchScreenStatusInfo, absentFails, NS_FIELD(enable, required),
    NS_FIELD(conditions, required));

NS_RECORD(SwitchScreenStatus, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(SwitchScreenStatusTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(SwitchScreenStatusRequest, absentFails, NS_FIELD(source, required),
    NS_FIELD(taskArray, required));

NS_RECORD(SwitchingScreenInfo, absentFails, NS_FIELD(state, required));

NS_RECORD(SwitchingScreen, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(TaskArrayData, absentFails, NS_FIELD(type, required), NS_FIELD(orderId, required),
    NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(
    SwitchingScreenRequest, absentFails, NS_FIELD(source, required), NS_FIELD(taskArray, required));
