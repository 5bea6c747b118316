/*
 * Lists, for the brightness records, which members go to and from JSON and which keys may be
 * missing. A policy detail is read through its task info down to the conditions and segments. The
 * fractional and whole-number policies have the same keys and rules and differ only in their
 * struct types, so keep the two in step.
 */
#include "records/screenbrightness/screenbrightnessrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(ScreenBrightnessInfo, absentFails, NS_FIELD(ratio, required), NS_FIELD(source, optional));

NS_RECORD(ScreenBrightness, absentFails, NS_FIELD(sn, required),
    NS_FIELD(screenBrightnessInfo, required));

NS_RECORD(ScreenBrightnessPolicy, absentFails, NS_FIELD(sn, required),
    NS_FIELD(brightnessPolicyInfo, required));

NS_RECORD(ScreenBrightnessPolicyTaskInfo, absentFails, NS_FIELD(type, required),
    NS_FIELD(source, required), NS_FIELD(enable, required), NS_FIELD(conditions, required),
    NS_FIELD(segmentConfig, optional).writeIf([](const Rec& r) {
        // Looks at segments alone: a table with args but no segments is not written. As the key is
        // optional on reading, such output leaves the table of a record it is read into unchanged
        // and cannot clear it.
        return !r.segmentConfig.segments.empty();
    }),
    NS_FIELD(timeStamp, required));

NS_RECORD(ScreenBrightnessPolicyTaskInfoInt, absentFails, NS_FIELD(type, required),
    NS_FIELD(source, required), NS_FIELD(enable, required), NS_FIELD(conditions, required),
    NS_FIELD(segmentConfig, optional).writeIf([](const Rec& r) {
        return !r.segmentConfig.segments.empty();
    }),
    NS_FIELD(timeStamp, required));

NS_RECORD(ScreenBrightnessPolicyDetail, absentFails, NS_FIELD(sn, required),
    NS_FIELD(taskInfo, required));

NS_RECORD(ScreenBrightnessPolicyDetailInt, absentFails, NS_FIELD(sn, required),
    NS_FIELD(taskInfo, required));

NS_RECORD(ScreenBrightnessResponseTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(status, required),
    NS_FIELD(errorCode, required), NS_FIELD(data, required));

// currentTime may be missing from a reply, but taskArray may not, even when it is empty.
NS_RECORD(ScreenBrightnessResponseData, absentFails, NS_FIELD(currentTime, optional),
    NS_FIELD(taskArray, required));

NS_RECORD(
    SetBrightnessAdjustDataInfo, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(SetBrightnessAdjustTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(SetBrightnessAdjustRequest, absentFails, NS_FIELD(source, required),
    NS_FIELD(taskArray, required));

NS_RECORD(setScreenBrightness, absentFails, NS_FIELD(sn, required), NS_FIELD(data, required));
