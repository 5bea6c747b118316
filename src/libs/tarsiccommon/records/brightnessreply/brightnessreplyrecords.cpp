/*
 * Maps the reply and its tasks to JSON: a task needs all six keys, while the reply may lack its
 * time.
 */
#include "records/brightnessreply/brightnessreplyrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(PolicyBrightnessResponseTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(status, required),
    NS_FIELD(errorCode, required), NS_FIELD(data, required));

NS_RECORD(PolicyBrightnessResponseData, absentFails, NS_FIELD(currentTime, optional),
    NS_FIELD(taskArray, required));
