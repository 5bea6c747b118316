/*
 * Defines the JSON readers and writers of the solid-power requests and replies. All keys here are
 * required, so a document that lacks one is rejected instead of leaving a default in the record.
 * Requests come in two forms: "sn" with "data", or "source" with a "taskArray" whose tasks carry
 * type, order id, action and data.
 */
#include "records/solidpower/solidpowerrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(SolidPowerRequestTaskArrayData, absentFails, NS_FIELD(type, required),
    NS_FIELD(powerIndex, required), NS_FIELD(status, required));

NS_RECORD(
    SetManualSolidPowerRequestData, absentFails, NS_FIELD(sn, required), NS_FIELD(data, required));

NS_RECORD(SolidPowerRequestTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(SetManualSolidPowerRequestInfo, absentFails, NS_FIELD(source, required),
    NS_FIELD(taskArray, required));

// Unlike SolidPowerRequestTaskArrayData, this entry names a type and an index but has no "status".
NS_RECORD(SetSolidPowerStatusRelayStatusInfo, absentFails, NS_FIELD(type, required),
    NS_FIELD(powerIndex, required));

NS_RECORD(SetSolidPowerStatusRelayStatus, absentFails, NS_FIELD(relayStatus, required));

NS_RECORD(SetSolidPowerRequestData, absentFails, NS_FIELD(sn, required), NS_FIELD(data, required));

NS_RECORD(SetSolidPowerStatusTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(SetSolidPowerRequestDataInfo, absentFails, NS_FIELD(source, required),
    NS_FIELD(taskArray, required));

// A schedule must carry "cron" as well as "startTime" and "endTime"; leaving out one of them fails
// the read.
NS_RECORD(TimingSolidPowerTaskArrayData, absentFails, NS_FIELD(cron, required),
    NS_FIELD(powerIndex, required), NS_FIELD(type, required), NS_FIELD(status, required),
    NS_FIELD(startTime, required), NS_FIELD(endTime, required), NS_FIELD(enable, required));

NS_RECORD(
    TimingSolidPowerRequestData, absentFails, NS_FIELD(sn, required), NS_FIELD(data, required));

NS_RECORD(TimingSolidPowerTaskarray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(TimingSolidPowerRequestInfo, absentFails, NS_FIELD(source, required),
    NS_FIELD(taskArray, required));

// "orderId" is needed here and again in the task record below; one does not stand in for the
// other.
NS_RECORD(TimingSolidPowerResponseTaskArrayData, absentFails, NS_FIELD(enable, required),
    NS_FIELD(relayPolicyTask, required), NS_FIELD(source, required), NS_FIELD(orderId, required));

// "errorCode" and "status" must be sent, so a reply without them fails and cannot pass for one
// with default values.
NS_RECORD(TimingSolidPowerResponseTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(errorCode, required),
    NS_FIELD(status, required), NS_FIELD(data, required));

NS_RECORD(TimingSolidPowerResponseInfo, absentFails, NS_FIELD(currentTime, required),
    NS_FIELD(taskArray, required));
