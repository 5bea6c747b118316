/*
 * Gives the power-control records their JSON readers and writers, one field table per type, from
 * the single condition up to the whole request or reply. In this file a missing required key fails
 * with an error that names the key, while a missing optional key leaves the member unchanged.
 * Reading a list makes new elements, so there an absent optional key means the member's start
 * value.
 */
#include "records/power/powerrecords.h"

#include "records/engine/recordengine.h"

// For a condition without its three optional keys, powerIndex is 0, flag is empty and status is
// -1. Being optional concerns reading only: status is written even when it is -1.
NS_RECORD(PolicyCondition, absentFails, NS_FIELD(cron, required), NS_FIELD(action, required),
    NS_FIELD(type, required), NS_FIELD(startTime, required), NS_FIELD(endTime, required),
    NS_FIELD(enable, required), NS_FIELD(powerIndex, optional), NS_FIELD(flag, optional),
    NS_FIELD(status, optional));

// ---- manual switching

NS_RECORD(PowerControllerManualCondiotions, absentFails, NS_FIELD(action, required),
    NS_FIELD(type, required), NS_FIELD(powerIndex, required));

NS_RECORD(PowerControllerManualData, absentFails, NS_FIELD(conditions, required),
    NS_FIELD(portIndex, required), NS_FIELD(connectIndex, required));

NS_RECORD(
    PowerControllerManualInfo, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

// Has the same keys as the policy task further down, but the elements of data differ: these carry
// no enable, and their conditions have no schedule.
NS_RECORD(PowerControllerManualTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(PowerControllerManualRequest, absentFails, NS_FIELD(source, required),
    NS_FIELD(taskArray, required));

// ---- output policies

NS_RECORD(PowerControllerPolicyData, absentFails, NS_FIELD(conditions, required),
    NS_FIELD(enable, required), NS_FIELD(portIndex, required), NS_FIELD(connectIndex, required));

NS_RECORD(
    PowerControllerPolicyInfo, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(PowerControllerPolicyTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(PowerControllerPolicyRequest, absentFails, NS_FIELD(source, required),
    NS_FIELD(taskArray, required));

// ---- power mode

NS_RECORD(PowerModeData, absentFails, NS_FIELD(mode, required));

NS_RECORD(PowerModeInfo, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

// orderId and errorCode may be missing on reading, but both are still written, as 0 if none was
// given.
NS_RECORD(PowerModeTaskArray, absentFails, NS_FIELD(type, required), NS_FIELD(action, required),
    NS_FIELD(orderId, optional), NS_FIELD(errorCode, optional), NS_FIELD(data, required));

NS_RECORD(PowerModeRequest, absentFails, NS_FIELD(source, required), NS_FIELD(taskArray, required));

// Once a source object is present, both keys must be in it: {"type":2} fails on platform although
// the member starts at -1.
NS_RECORD(PowerModeSource, absentFails, NS_FIELD(type, required), NS_FIELD(platform, required));

// A reply without a source keeps the -1 mark and is written back without one; the test looks
// at the type alone.
NS_RECORD(PowerModeResponseData, absentFails,
    NS_FIELD(source, optional).writeIf([](const Rec& r) { return r.source.type != -1; }),
    NS_FIELD(mode, required));

// errorCode is required in this reply, unlike in the request task above.
NS_RECORD(PowerModeResponseTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(action, required), NS_FIELD(status, required), NS_FIELD(errorCode, required),
    NS_FIELD(data, required));

NS_RECORD(PowerModeResponse, absentFails, NS_FIELD(taskArray, required));

// ---- reported policies

NS_RECORD(PowerPolicyResponseDataInfo, absentFails, NS_FIELD(conditions, required),
    NS_FIELD(connectIndex, required), NS_FIELD(enable, required), NS_FIELD(portIndex, required));

// orderId occurs on two levels. Missing here it stays 0; missing in the task that encloses this
// record, it is an error.
NS_RECORD(PowerPolicyResponseData, absentFails, NS_FIELD(source, required),
    NS_FIELD(data, required), NS_FIELD(orderId, optional));

NS_RECORD(PowerPolicyResponseTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(status, required),
    NS_FIELD(errorCode, required), NS_FIELD(data, required));

NS_RECORD(PowerPolicyResponse, absentFails, NS_FIELD(taskArray, required));

// ---- reported output states

NS_RECORD(PowerStatusResponseUpdateStates, absentFails, NS_FIELD(action, required),
    NS_FIELD(type, required), NS_FIELD(powerIndex, required), NS_FIELD(state, required));

// An empty object is a valid element and reads as port 0, connection 0 and no outputs, so an
// absent index cannot be told from a given 0.
NS_RECORD(PowerStatusResponseCurrentInfo, absentFails, NS_FIELD(portIndex, optional),
    NS_FIELD(connectIndex, optional), NS_FIELD(updatePowerIndexStates, optional));

// source has no write condition here, so it is written even if the input had none, unlike in
// PowerModeResponseData.
NS_RECORD(PowerStatusResponseData, absentFails, NS_FIELD(source, optional),
    NS_FIELD(current_status_info, optional));

// data must be present but may be an empty object, since both of its keys are optional.
NS_RECORD(PowerStatusResponseTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, optional), NS_FIELD(action, required), NS_FIELD(status, required),
    NS_FIELD(errorCode, required), NS_FIELD(data, required));

NS_RECORD(PowerStatusResponse, absentFails, NS_FIELD(taskArray, required));

// ---- solid-state power

NS_RECORD(IsExistSolidPowerTaskArrayData, absentFails, NS_FIELD(isExist, required),
    NS_FIELD(orderId, required));

// Both this record and its data require an orderId, and the error for a missing one reads the same
// for either level.
NS_RECORD(IsExistSolidPowerTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(errorCode, required),
    NS_FIELD(status, required), NS_FIELD(data, required));

NS_RECORD(IsExistSolidPowerResponseInfo, absentFails, NS_FIELD(currentTime, required),
    NS_FIELD(taskArray, required));
