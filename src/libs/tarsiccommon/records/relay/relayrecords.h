#pragma once

// The power relays of a terminal over the keyed command: switching by hand, timed policies and
// lists of relay states, the terminal's reports of policies and states, and a second shape of
// the state and policy requests whose readers take every key as optional.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One relay: the name of its power supply, its index, and the state to switch it to.
struct RelayPowerManualData {
    std::string type;
    std::int32_t powerIndex = 0;
    std::int32_t status = 0;
};
NS_DECLARE_JSON(RelayPowerManualData);

// The host's manual-switching request.
struct RelayPowerManualInfo {
    std::string sn;
    std::vector<RelayPowerManualData> taskInfo;
};
NS_DECLARE_JSON(RelayPowerManualInfo);

struct RelayPowerManualTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::vector<RelayPowerManualData> data;
};
NS_DECLARE_JSON(RelayPowerManualTaskArray);

struct RelayPowerManualRequest {
    Source source;
    std::vector<RelayPowerManualTaskArray> taskArray;
};
NS_DECLARE_JSON(RelayPowerManualRequest);

// One timed relay policy: when it acts (cron texts, taken unchanged), the relay's index and
// power-supply name, the state to switch to, the time window and whether it is on.
struct RelayPowerPolicyData {
    std::vector<std::string> cron;
    std::int32_t powerIndex = 0;
    std::string type;
    std::int32_t status = 0;
    std::string startTime;
    std::string endTime;
    bool enable = false;
};
NS_DECLARE_JSON(RelayPowerPolicyData);

// The host's policy request.
struct RelayPowerPolicyInfo {
    std::string sn;
    std::vector<RelayPowerPolicyData> taskInfo;
};
NS_DECLARE_JSON(RelayPowerPolicyInfo);

struct RelayPowerPolicyTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::vector<RelayPowerPolicyData> data;
};
NS_DECLARE_JSON(RelayPowerPolicyTaskArray);

struct RelayPowerPolicyRequest {
    Source source;
    std::vector<RelayPowerPolicyTaskArray> taskArray;
};
NS_DECLARE_JSON(RelayPowerPolicyRequest);

// The policies that a reply task carries.
struct RelayPowerPolicyResponseData {
    Source source;
    std::vector<RelayPowerPolicyData> relayPolicyTask;
};
NS_DECLARE_JSON(RelayPowerPolicyResponseData);

// "data" is optional on reading.
struct RelayPowerPolicyResponseTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::int32_t status = 0;
    std::int32_t errorCode = 0;
    RelayPowerPolicyResponseData data;
};
NS_DECLARE_JSON(RelayPowerPolicyResponseTaskArray);

struct RelayPowerPolicyResponse {
    std::vector<RelayPowerPolicyResponseTaskArray> taskArray;
};
NS_DECLARE_JSON(RelayPowerPolicyResponse);

// One relay: the name of its power supply, its index and its state.
struct RelayStatus {
    std::string type;
    std::int32_t powerIndex = 0;
    std::int32_t status = 0;
};
NS_DECLARE_JSON(RelayStatus);

// A list of relays with their states.
struct RelayPowerStatusData {
    std::vector<RelayStatus> relayStatus;
};
NS_DECLARE_JSON(RelayPowerStatusData);

// The host's state request; its "taskInfo" is one object, not a list.
struct RelayPowerStatusInfo {
    std::string sn;
    RelayPowerStatusData taskInfo;
};
NS_DECLARE_JSON(RelayPowerStatusInfo);

// Its "data" is one object.
struct RelayPowerStatusTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    RelayPowerStatusData data;
};
NS_DECLARE_JSON(RelayPowerStatusTaskArray);

struct RelayPowerStatusRequest {
    Source source;
    std::vector<RelayPowerStatusTaskArray> taskArray;
};
NS_DECLARE_JSON(RelayPowerStatusRequest);

// The relay states that a reply task carries. Every key is optional on reading.
struct RelayPowerStatusResponseData {
    Source source;
    std::vector<RelayStatus> relayStatus;
};
NS_DECLARE_JSON(RelayPowerStatusResponseData);

// "data" is optional on reading.
struct RelayPowerStatusResponseTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::int32_t status = 0;
    std::int32_t errorCode = 0;
    RelayPowerStatusResponseData data;
};
NS_DECLARE_JSON(RelayPowerStatusResponseTaskArray);

struct RelayPowerStatusResponse {
    std::vector<RelayPowerStatusResponseTaskArray> taskArray;
};
NS_DECLARE_JSON(RelayPowerStatusResponse);

// ---- the second shape: every key optional on reading -------------------------------------

struct RelayPowerSwitchData {
    std::int32_t powerIndex = 0;
    std::int32_t status = 0;
};
NS_DECLARE_JSON(RelayPowerSwitchData);

struct RelayPowerSwitchInfo {
    Source source;
    std::vector<RelayPowerSwitchData> data;
};
NS_DECLARE_JSON(RelayPowerSwitchInfo);

struct RelayPowerSwitchRequest {
    std::string sn;
    RelayPowerSwitchInfo info;
};
NS_DECLARE_JSON(RelayPowerSwitchRequest);

struct RelayPowerPolicySwitchData {
    std::vector<std::string> cron;
    std::int32_t powerIndex = 0;
    std::int32_t status = 0;
    std::string startTime;
    std::string endTime;
    std::string type;
    bool enable = false;
};
NS_DECLARE_JSON(RelayPowerPolicySwitchData);

struct RelayPowerPolicySwitchInfo {
    Source source;
    std::vector<RelayPowerPolicySwitchData> data;
};
NS_DECLARE_JSON(RelayPowerPolicySwitchInfo);

struct RelayPowerPolicySwitchRequest {
    std::string sn;
    RelayPowerPolicySwitchInfo info;
};
NS_DECLARE_JSON(RelayPowerPolicySwitchRequest);

} // namespace ns
