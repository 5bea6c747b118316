/*
 * Ties the relay structs to their JSON keys, from single relays and policies up to the requests
 * and replies that nest them. Manual, policy and status requests insist on every key, at each
 * level. Reply tasks insist on their codes but may come without data, and the switch records at
 * the end accept any key missing.
 */
#include "records/relay/relayrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(RelayPowerManualData, absentFails, NS_FIELD(type, required),
    NS_FIELD(powerIndex, required), NS_FIELD(status, required));

NS_RECORD(RelayPowerManualInfo, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(RelayPowerManualTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(RelayPowerManualRequest, absentFails, NS_FIELD(source, required),
    NS_FIELD(taskArray, required));

NS_RECORD(RelayPowerPolicyData, absentFails, NS_FIELD(cron, required),
    NS_FIELD(powerIndex, required), NS_FIELD(type, required), NS_FIELD(status, required),
    NS_FIELD(startTime, required), NS_FIELD(endTime, required), NS_FIELD(enable, required));

NS_RECORD(RelayPowerPolicyInfo, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(RelayPowerPolicyTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(RelayPowerPolicyRequest, absentFails, NS_FIELD(source, required),
    NS_FIELD(taskArray, required));

// Both keys are required here, so a reply task may leave out "data" altogether, but an empty
// "data" object fails. The status counterpart, RelayPowerStatusResponseData, accepts an empty
// object.
NS_RECORD(RelayPowerPolicyResponseData, absentFails, NS_FIELD(source, required),
    NS_FIELD(relayPolicyTask, required));

NS_RECORD(RelayPowerPolicyResponseTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(status, required),
    NS_FIELD(errorCode, required), NS_FIELD(data, optional));

// The reply has no source at this level; the source sits in the data of each task.
NS_RECORD(RelayPowerPolicyResponse, absentFails, NS_FIELD(taskArray, required));

NS_RECORD(RelayStatus, absentFails, NS_FIELD(type, required), NS_FIELD(powerIndex, required),
    NS_FIELD(status, required));

// This wrapper puts the relay list one level deeper than in the manual request: the path is
// taskInfo, then relayStatus, then the relays.
NS_RECORD(RelayPowerStatusData, absentFails, NS_FIELD(relayStatus, required));

NS_RECORD(RelayPowerStatusInfo, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(RelayPowerStatusTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(RelayPowerStatusRequest, absentFails, NS_FIELD(source, required),
    NS_FIELD(taskArray, required));

NS_RECORD(RelayPowerStatusResponseData, absentFails, NS_FIELD(source, optional),
    NS_FIELD(relayStatus, optional));

NS_RECORD(RelayPowerStatusResponseTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(status, required),
    NS_FIELD(errorCode, required), NS_FIELD(data, optional));

NS_RECORD(RelayPowerStatusResponse, absentFails, NS_FIELD(taskArray, required));

// There is no type here, unlike in RelayPowerManualData, so a relay is named by its index alone.
NS_RECORD(
    RelayPowerSwitchData, absentFails, NS_FIELD(powerIndex, optional), NS_FIELD(status, optional));

NS_RECORD(RelayPowerSwitchInfo, absentFails, NS_FIELD(source, optional), NS_FIELD(data, optional));

NS_RECORD(RelayPowerSwitchRequest, absentFails, NS_FIELD(sn, optional), NS_FIELD(info, optional));

// The keys are the same seven as in RelayPowerPolicyData, but none is required, so a new policy
// without "enable" reads as switched off.
NS_RECORD(RelayPowerPolicySwitchData, absentFails, NS_FIELD(cron, optional),
    NS_FIELD(powerIndex, optional), NS_FIELD(status, optional), NS_FIELD(startTime, optional),
    NS_FIELD(endTime, optional), NS_FIELD(type, optional), NS_FIELD(enable, optional));

NS_RECORD(
    RelayPowerPolicySwitchInfo, absentFails, NS_FIELD(source, optional), NS_FIELD(data, optional));

NS_RECORD(
    RelayPowerPolicySwitchRequest, absentFails, NS_FIELD(sn, optional), NS_FIELD(info, optional));
