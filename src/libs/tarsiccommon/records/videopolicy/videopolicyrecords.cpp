/*
 * Defines the JSON conversions of the source-out-mode and video-policy records. Replies nest a
 * task list, a task and its data, each converted by its own definition. Fields are marked
 * required, and the lists do not use appendTexts, unlike those of the update tasks.
 */
#include "records/videopolicy/videopolicyrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(PolicySourceOutModeTaskArrayData, absentFails, NS_FIELD(currentSourceOutMode, required),
    NS_FIELD(orderId, required));

NS_RECORD(PolicySourceOutModeTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(errorCode, required),
    NS_FIELD(status, required), NS_FIELD(data, required));

NS_RECORD(PolicySourceOutModeInfo, absentFails, NS_FIELD(currentTime, required),
    NS_FIELD(taskArray, required));

NS_RECORD(PolicyVideoSetCondition, absentFails, NS_FIELD(cron, required),
    NS_FIELD(source, required), NS_FIELD(enable, required));

NS_RECORD(
    PolicyVideoSetData, absentFails, NS_FIELD(enable, required), NS_FIELD(conditions, required));

NS_RECORD(PolicyVideoSetRequset, absentFails, NS_FIELD(sn, required), NS_FIELD(data, required));

// The command body is sent and not read back, so it and its task get a writer without a reader and
// name no rule for absent keys.
NS_RECORD_WRITER(PolicyVideoSetTaskFor0x99, NS_FIELD(type, required), NS_FIELD(orderId, required),
    NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD_WRITER(
    PolicyVideoSetRequestFor0x99, NS_FIELD(source, required), NS_FIELD(taskArray, required));

NS_RECORD(PolicyVideoStatusResponseData, absentFails, NS_FIELD(conditions, required),
    NS_FIELD(enable, required), NS_FIELD(isScale, required), NS_FIELD(offsetX, required),
    NS_FIELD(offsetY, required), NS_FIELD(videoMode, required), NS_FIELD(videoSource, required),
    NS_FIELD(orderId, required));

// Has the same six keys as PolicySourceOutModeTaskArray, listed in another order.
NS_RECORD(PolicyVideoStatusResponseTask, absentFails, NS_FIELD(action, required),
    NS_FIELD(errorCode, required), NS_FIELD(orderId, required), NS_FIELD(status, required),
    NS_FIELD(type, required), NS_FIELD(data, required));

NS_RECORD(PolicyVideoStatusResponseInfo, absentFails, NS_FIELD(taskArray, required));
