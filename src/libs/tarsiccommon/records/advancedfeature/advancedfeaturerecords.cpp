/*
 * Ties the members of the advanced-feature structs to JSON keys of the same name, with missing
 * keys read as null. The clear-media and timed-reboot records nest from a source and taskArray
 * down to each task's data, and all their keys are required.
 */
#include "records/advancedfeature/advancedfeaturerecords.h"

#include "records/engine/recordengine.h"

// Every key is optional, so one struct can take in requests that fill different parts of it. The
// two noWrite() fields, rebootInfo and channelId, are read but left out when the record is
// written, so a written copy does not carry them.
NS_RECORD(AdvancedOption, absentAsNull, NS_FIELD(sn, optional), NS_FIELD(enable, optional),
    NS_FIELD(rebootInfo, optional).noWrite(), NS_FIELD(setInfo, optional),
    NS_FIELD(modeInfo, optional), NS_FIELD(requestInfo, optional),
    NS_FIELD(resolutionInfo, optional), NS_FIELD(aliasName, optional), NS_FIELD(suffix, optional),
    NS_FIELD(password, optional), NS_FIELD(channelId, optional).noWrite());

NS_RECORD(ClearMediaTaskArrayData, absentAsNull, NS_FIELD(scope, required));

NS_RECORD(ClearMediaFor0x99, absentAsNull, NS_FIELD(sn, required), NS_FIELD(data, required));

NS_RECORD(ClearMediaTaskArray, absentAsNull, NS_FIELD(type, required), NS_FIELD(orderId, required),
    NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(
    ClearMediaDataFor0x99, absentAsNull, NS_FIELD(source, required), NS_FIELD(taskArray, required));

NS_RECORD(GetTimingRebootResponseTaskArrayData, absentAsNull, NS_FIELD(source, required),
    NS_FIELD(conditions, required));

NS_RECORD(GetTimingRebootResponseTaskArray, absentAsNull, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(errorCode, required),
    NS_FIELD(status, required), NS_FIELD(data, required));

NS_RECORD(GetTimingRebootResponseData, absentAsNull, NS_FIELD(source, required),
    NS_FIELD(taskArray, required));
