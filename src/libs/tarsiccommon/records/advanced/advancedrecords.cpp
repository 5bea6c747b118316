/*
 * Ties the members of the advanced-setting structs to JSON keys of the same name, in absentFails
 * mode, where a required key has to be present for a read to succeed. The records nest: a request
 * with a taskArray also holds a source, its tasks hold a data record, and converting the outer
 * record runs the conversions of the inner ones.
 */
#include "records/advanced/advancedrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(
    SetCustomResolutionRequest, absentFails, NS_FIELD(sn, required), NS_FIELD(info, required));

NS_RECORD(SetImmediatelyRebootData, absentFails, NS_FIELD(sn, required), NS_FIELD(data, required));

NS_RECORD(SetImmediatelyRebootTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(SetImmediatelyRebootInfo, absentFails, NS_FIELD(source, required),
    NS_FIELD(taskArray, required));

// Reading an empty object leaves an earlier reason in place, so a reused struct can carry an old
// value; a reason that is present but not a string still fails.
NS_RECORD(SetInfo, absentFails, NS_FIELD(reason, optional));

NS_RECORD(SetPolicySourceOutModeData, absentFails, NS_FIELD(sn, required),
    NS_FIELD(currentSourceOutMode, required));

// This task data has a source of its own, besides the one at the top of
// SetPolicySourceOutModeInfo.
NS_RECORD(SetPolicySourceOutModeTaskArrayData, absentFails, NS_FIELD(source, required),
    NS_FIELD(currentSourceOutMode, required));

NS_RECORD(SetPolicySourceOutModeTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(SetPolicySourceOutModeInfo, absentFails, NS_FIELD(source, required),
    NS_FIELD(taskArray, required));

NS_RECORD(SetTerminalStatusValue, absentFails, NS_FIELD(value, required));

NS_RECORD(SetTerminalStatus, absentFails, NS_FIELD(sn, required), NS_FIELD(info, required));

NS_RECORD(SetTimingRebootTaskArrayDataInfo, absentFails, NS_FIELD(cron, required),
    NS_FIELD(enable, required));

// Both the host's request and the keyed task use this wrapper as their data. An empty list is
// written as {"conditions":[]}, not left out.
NS_RECORD(SetTimingRebootTaskArrayDataConditions, absentFails, NS_FIELD(conditions, required));

NS_RECORD(SetTimingRebootData, absentFails, NS_FIELD(sn, required), NS_FIELD(data, required));

NS_RECORD(SetTimingRebootTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(
    SetTimingRebootInfo, absentFails, NS_FIELD(source, required), NS_FIELD(taskArray, required));

NS_RECORD(SyncPlayTaskArrayDataFor0x99, absentFails, NS_FIELD(enable, required));

NS_RECORD(SyncPlayFor0x99, absentFails, NS_FIELD(sn, required), NS_FIELD(data, required));

NS_RECORD(SyncPlayTaskArrayFor0x99, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(
    SyncPlayDataFor0x99, absentFails, NS_FIELD(source, required), NS_FIELD(taskArray, required));

// All three keys are optional, so an empty object is accepted and changes nothing.
NS_RECORD(SyncPlayInfo, absentFails, NS_FIELD(type, optional), NS_FIELD(source, optional),
    NS_FIELD(enable, optional));

NS_RECORD(
    SyncPlayResponseData, absentFails, NS_FIELD(enable, optional), NS_FIELD(orderId, optional));
