#pragma once

// Screen power: the host's power state, mode and timed policy requests (whose task "type" and
// "source" the module fills in), the timed and manual screen switching of the keyed command,
// and the read-only screen-power schedule reply.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One condition of a timed screen-power policy: when (cron), what ("OPEN"/"CLOSE"), on or off.
struct ScreenConditions {
    std::vector<std::string> cron;
    std::string action;
    bool enable = false;
};
NS_DECLARE_JSON(ScreenConditions);

// The power state to set; "type" and "source" are read only when present.
struct ScreenPowerInfo {
    std::string type;
    Source source;
    std::string state;
};
NS_DECLARE_JSON(ScreenPowerInfo);

struct ScreenPower {
    std::string sn;
    ScreenPowerInfo taskInfo;
};
NS_DECLARE_JSON(ScreenPower);

// The power mode to set; "type" and "source" are read only when present.
struct ScreenPowerModeInfo {
    std::string type;
    Source source;
    std::string mode;
};
NS_DECLARE_JSON(ScreenPowerModeInfo);

struct ScreenPowerMode {
    std::string sn;
    ScreenPowerModeInfo taskInfo;
};
NS_DECLARE_JSON(ScreenPowerMode);

// The timed power policy; "type" and "source" are read only when present.
struct ScreenPowerPolicyInfo {
    std::string type;
    Source source;
    bool enable = false;
    std::vector<ScreenConditions> conditions;
};
NS_DECLARE_JSON(ScreenPowerPolicyInfo);

struct ScreenPowerPolicy {
    std::string sn;
    ScreenPowerPolicyInfo taskInfo;
};
NS_DECLARE_JSON(ScreenPowerPolicy);

// One condition of a screen-power schedule reply (read only; every key optional).
struct SetScreenPowerModeConditions {
    std::string action;
    std::vector<std::string> cron;
    bool enable = false;
    std::int32_t orderId = 0;
};
NS_DECLARE_READER(SetScreenPowerModeConditions);

// A screen-power schedule reply (read only; every key optional).
struct SetScreenPowerModeResponse {
    std::vector<SetScreenPowerModeConditions> conditions;
    bool enable = false;
    Source source;
    std::int32_t orderId = 0;
};
NS_DECLARE_READER(SetScreenPowerModeResponse);

// One timed switch of the keyed-command screen-switch policy.
struct ConditionsData {
    std::vector<std::string> cron;
    std::string action;
    bool enable = false;
};
NS_DECLARE_JSON(ConditionsData);

// A screen-power schedule: on or off, and its conditions.
struct SwitchScreenStatusInfo {
    bool enable = false;
    std::vector<ConditionsData> conditions;
};
NS_DECLARE_JSON(SwitchScreenStatusInfo);

// The host's request of setScreenPowerPolicy0x99.
struct SwitchScreenStatus {
    std::string sn;
    SwitchScreenStatusInfo taskInfo;
};
NS_DECLARE_JSON(SwitchScreenStatus);

struct SwitchScreenStatusTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    SwitchScreenStatusInfo data;
};
NS_DECLARE_JSON(SwitchScreenStatusTaskArray);

// The keyed-command request of the schedule.
struct SwitchScreenStatusRequest {
    Source source;
    std::vector<SwitchScreenStatusTaskArray> taskArray;
};
NS_DECLARE_JSON(SwitchScreenStatusRequest);

// The screen-power state to switch to by hand.
struct SwitchingScreenInfo {
    std::string state;
};
NS_DECLARE_JSON(SwitchingScreenInfo);

// The host's request of setScreenPowerManual0x99.
struct SwitchingScreen {
    std::string sn;
    SwitchingScreenInfo taskInfo;
};
NS_DECLARE_JSON(SwitchingScreen);

// One screen-switching task.
struct TaskArrayData {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    SwitchingScreenInfo data;
};
NS_DECLARE_JSON(TaskArrayData);

// The keyed-command request of the manual switch.
struct SwitchingScreenRequest {
    Source source;
    std::vector<TaskArrayData> taskArray;
};
NS_DECLARE_JSON(SwitchingScreenRequest);

} // namespace ns
