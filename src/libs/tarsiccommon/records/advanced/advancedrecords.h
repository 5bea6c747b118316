#pragma once

// Advanced terminal settings: custom resolution, immediate and timed reboot, the video-output
// mode, a terminal status value and synchronous play, each as the host's request and, where a
// keyed command carries it, as the keyed-command request and its task.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"
#include "records/reboot/rebootrecords.h"
#include "records/resolution/resolutionrecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// The host's request of setCustomResolution.
struct SetCustomResolutionRequest {
    std::string sn;
    ResolutionData info;
};
NS_DECLARE_JSON(SetCustomResolutionRequest);

// The host's request of setImmediatelyReboot.
struct SetImmediatelyRebootData {
    std::string sn;
    ImmediatelyRebootTaskArrayData data;
};
NS_DECLARE_JSON(SetImmediatelyRebootData);

struct SetImmediatelyRebootTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    ImmediatelyRebootTaskArrayData data;
};
NS_DECLARE_JSON(SetImmediatelyRebootTaskArray);

struct SetImmediatelyRebootInfo {
    Source source;
    std::vector<SetImmediatelyRebootTaskArray> taskArray;
};
NS_DECLARE_JSON(SetImmediatelyRebootInfo);

// The reason of a setting, read only when present.
struct SetInfo {
    std::string reason;
};
NS_DECLARE_JSON(SetInfo);

// The host's request of setPolicySourceOutMode.
struct SetPolicySourceOutModeData {
    std::string sn;
    std::string currentSourceOutMode;
};
NS_DECLARE_JSON(SetPolicySourceOutModeData);

struct SetPolicySourceOutModeTaskArrayData {
    Source source;
    std::string currentSourceOutMode;
};
NS_DECLARE_JSON(SetPolicySourceOutModeTaskArrayData);

struct SetPolicySourceOutModeTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    SetPolicySourceOutModeTaskArrayData data;
};
NS_DECLARE_JSON(SetPolicySourceOutModeTaskArray);

struct SetPolicySourceOutModeInfo {
    Source source;
    std::vector<SetPolicySourceOutModeTaskArray> taskArray;
};
NS_DECLARE_JSON(SetPolicySourceOutModeInfo);

struct SetTerminalStatusValue {
    std::int32_t value = 0;
};
NS_DECLARE_JSON(SetTerminalStatusValue);

// The host's request of setHdmiOutputStatus.
struct SetTerminalStatus {
    std::string sn;
    SetTerminalStatusValue info;
};
NS_DECLARE_JSON(SetTerminalStatus);

// One entry of a reboot schedule.
struct SetTimingRebootTaskArrayDataInfo {
    std::vector<std::string> cron;
    bool enable = false;
};
NS_DECLARE_JSON(SetTimingRebootTaskArrayDataInfo);

struct SetTimingRebootTaskArrayDataConditions {
    std::vector<SetTimingRebootTaskArrayDataInfo> conditions;
};
NS_DECLARE_JSON(SetTimingRebootTaskArrayDataConditions);

// The host's request of setTimingReboot.
struct SetTimingRebootData {
    std::string sn;
    SetTimingRebootTaskArrayDataConditions data;
};
NS_DECLARE_JSON(SetTimingRebootData);

struct SetTimingRebootTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    SetTimingRebootTaskArrayDataConditions data;
};
NS_DECLARE_JSON(SetTimingRebootTaskArray);

struct SetTimingRebootInfo {
    Source source;
    std::vector<SetTimingRebootTaskArray> taskArray;
};
NS_DECLARE_JSON(SetTimingRebootInfo);

// Whether synchronous play is on.
struct SyncPlayTaskArrayDataFor0x99 {
    bool enable = false;
};
NS_DECLARE_JSON(SyncPlayTaskArrayDataFor0x99);

// The host's request of setSyncPlayFor0x99.
struct SyncPlayFor0x99 {
    std::string sn;
    SyncPlayTaskArrayDataFor0x99 data;
};
NS_DECLARE_JSON(SyncPlayFor0x99);

struct SyncPlayTaskArrayFor0x99 {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    SyncPlayTaskArrayDataFor0x99 data;
};
NS_DECLARE_JSON(SyncPlayTaskArrayFor0x99);

struct SyncPlayDataFor0x99 {
    Source source;
    std::vector<SyncPlayTaskArrayFor0x99> taskArray;
};
NS_DECLARE_JSON(SyncPlayDataFor0x99);

// The older synchronous-play request; every key is read only when present.
struct SyncPlayInfo {
    std::string type;
    Source source;
    bool enable = false;
};
NS_DECLARE_JSON(SyncPlayInfo);

// A synchronous-play state and its order number; every key is read only when present.
struct SyncPlayResponseData {
    bool enable = false;
    std::int32_t orderId = 0;
};
NS_DECLARE_JSON(SyncPlayResponseData);

} // namespace ns
