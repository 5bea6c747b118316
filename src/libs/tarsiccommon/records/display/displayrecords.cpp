/*
 * Generates the JSON readers and writers of the display and rotation records, one field list per
 * record, with nested records going through their own generated functions. An absent required key
 * reads as null, so the member's conversion decides the error: a number, text or list fails with
 * 302, a nested record with 305.
 */
#include "records/display/displayrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(EDIDInfo, absentAsNull, NS_FIELD(width, required), NS_FIELD(height, required),
    NS_FIELD(fieldRate, none));

NS_RECORD(EDIDControl, absentAsNull, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(GetDisplayInfoResponseData, absentAsNull, NS_FIELD(width, required),
    NS_FIELD(height, required), NS_FIELD(rotation, required));

NS_RECORD(GetDisplayInfoResponseTaskArray, absentAsNull, NS_FIELD(type, required),
    NS_FIELD(action, required), NS_FIELD(status, required), NS_FIELD(data, required));

NS_RECORD(GetDisplayInfoResponse, absentAsNull, NS_FIELD(currentTime, optional),
    NS_FIELD(taskArray, required));

NS_RECORD(GetRotationData, absentAsNull, NS_FIELD(rotationValue, required));

NS_RECORD(GetRotationTaskArray, absentAsNull, NS_FIELD(type, required), NS_FIELD(action, required),
    NS_FIELD(status, required), NS_FIELD(errorCode, required), NS_FIELD(data, required));

NS_RECORD(GetRotationResponse, absentAsNull, NS_FIELD(currentTime, optional),
    NS_FIELD(taskArray, required));
