#pragma once

// Solid-state power outputs: switching them by hand, setting relay states, and their timed
// switching policies, each as the host's request, the keyed-command request and its task, and
// the terminal's reply to the timed-policy query.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One power supply switched by hand: its name, index and the state to give it.
struct SolidPowerRequestTaskArrayData {
    std::string type;
    std::int32_t powerIndex = 0;
    std::int32_t status = 0;
};
NS_DECLARE_JSON(SolidPowerRequestTaskArrayData);

// The host's request of setManualSolidPower.
struct SetManualSolidPowerRequestData {
    std::string sn;
    std::vector<SolidPowerRequestTaskArrayData> data;
};
NS_DECLARE_JSON(SetManualSolidPowerRequestData);

// One task of the manual request; its "data" is a list.
struct SolidPowerRequestTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::vector<SolidPowerRequestTaskArrayData> data;
};
NS_DECLARE_JSON(SolidPowerRequestTaskArray);

struct SetManualSolidPowerRequestInfo {
    Source source;
    std::vector<SolidPowerRequestTaskArray> taskArray;
};
NS_DECLARE_JSON(SetManualSolidPowerRequestInfo);

// One relay: the power supply it switches and its index.
struct SetSolidPowerStatusRelayStatusInfo {
    std::string type;
    std::int32_t powerIndex = 0;
};
NS_DECLARE_JSON(SetSolidPowerStatusRelayStatusInfo);

struct SetSolidPowerStatusRelayStatus {
    std::vector<SetSolidPowerStatusRelayStatusInfo> relayStatus;
};
NS_DECLARE_JSON(SetSolidPowerStatusRelayStatus);

// The host's request of setSolidPowerStatus.
struct SetSolidPowerRequestData {
    std::string sn;
    SetSolidPowerStatusRelayStatus data;
};
NS_DECLARE_JSON(SetSolidPowerRequestData);

struct SetSolidPowerStatusTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    SetSolidPowerStatusRelayStatus data;
};
NS_DECLARE_JSON(SetSolidPowerStatusTaskArray);

struct SetSolidPowerRequestDataInfo {
    Source source;
    std::vector<SetSolidPowerStatusTaskArray> taskArray;
};
NS_DECLARE_JSON(SetSolidPowerRequestDataInfo);

// One timed policy of an output: its cron schedules, time window and the state it sets.
struct TimingSolidPowerTaskArrayData {
    std::vector<std::string> cron;
    std::int32_t powerIndex = 0;
    std::string type;
    std::int32_t status = 0;
    std::string startTime;
    std::string endTime;
    bool enable = false;
};
NS_DECLARE_JSON(TimingSolidPowerTaskArrayData);

// The host's request to set the timed policies.
struct TimingSolidPowerRequestData {
    std::string sn;
    std::vector<TimingSolidPowerTaskArrayData> data;
};
NS_DECLARE_JSON(TimingSolidPowerRequestData);

// One task of the keyed-command body; its "data" is a list.
struct TimingSolidPowerTaskarray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::vector<TimingSolidPowerTaskArrayData> data;
};
NS_DECLARE_JSON(TimingSolidPowerTaskarray);

struct TimingSolidPowerRequestInfo {
    Source source;
    std::vector<TimingSolidPowerTaskarray> taskArray;
};
NS_DECLARE_JSON(TimingSolidPowerRequestInfo);

// The policies that a reply task carries.
struct TimingSolidPowerResponseTaskArrayData {
    bool enable = false;
    std::vector<TimingSolidPowerTaskArrayData> relayPolicyTask;
    Source source;
    std::int32_t orderId = 0;
};
NS_DECLARE_JSON(TimingSolidPowerResponseTaskArrayData);

// One task of the reply; its "data" is one object.
struct TimingSolidPowerResponseTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::int32_t errorCode = 0;
    std::int32_t status = 0;
    TimingSolidPowerResponseTaskArrayData data;
};
NS_DECLARE_JSON(TimingSolidPowerResponseTaskArray);

// The terminal's reply to the timed-policy query.
struct TimingSolidPowerResponseInfo {
    std::string currentTime;
    std::vector<TimingSolidPowerResponseTaskArray> taskArray;
};
NS_DECLARE_JSON(TimingSolidPowerResponseInfo);

} // namespace ns
