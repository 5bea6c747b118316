#pragma once

// Volume: the host's volume and timed-volume requests, their keyed-command bodies and tasks,
// and the terminal's replies to the volume and timed-volume queries.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"
#include "records/ratio/ratiorecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One entry of a volume schedule, as the keyed command sets it.
struct SetTimingVolumeCondition {
    std::vector<std::string> cron;
    float value = 0.0f;
    bool enable = false;
    std::string startTime;
    std::string endTime;
};
NS_DECLARE_JSON(SetTimingVolumeCondition);

// A volume schedule: on or off, and its entries.
struct SetTimingVolumeTaskArrayData {
    bool enable = false;
    std::vector<SetTimingVolumeCondition> conditions;
};
NS_DECLARE_JSON(SetTimingVolumeTaskArrayData);

// The host's request of setTimingVolumeFor0x99.
struct SetTimingVolumeRequestData {
    std::string sn;
    SetTimingVolumeTaskArrayData data;
};
NS_DECLARE_JSON(SetTimingVolumeRequestData);

struct SetTimingVolumeTaskArrayFor0x99 {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    SetTimingVolumeTaskArrayData data;
};
NS_DECLARE_JSON(SetTimingVolumeTaskArrayFor0x99);

struct SetTimingVolumeDataFor0x99 {
    Source source;
    std::vector<SetTimingVolumeTaskArrayFor0x99> taskArray;
};
NS_DECLARE_JSON(SetTimingVolumeDataFor0x99);

// The host's request of setVolumeFor0x99.
struct SetVolumeRequest {
    std::string sn;
    Ratio data;
};
NS_DECLARE_JSON(SetVolumeRequest);

struct SetVolumeRequestTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    Ratio data;
};
NS_DECLARE_JSON(SetVolumeRequestTaskArray);

// A keyed-command volume request.
struct SetVolumeRequestData {
    Source source;
    std::vector<SetVolumeRequestTaskArray> taskArray;
};
NS_DECLARE_JSON(SetVolumeRequestData);

// A terminal and a keyed-command volume request for it.
struct SetVolumeRequestDataFor0x99 {
    std::string sn;
    SetVolumeRequestData data;
};
NS_DECLARE_JSON(SetVolumeRequestDataFor0x99);

// One timed volume condition.
struct TimingVolumeConditions {
    std::vector<std::string> cron;
    float value = 0.0f;
    bool enable = false;
    std::string startTime;
    std::string endTime;
};
NS_DECLARE_JSON(TimingVolumeConditions);

// A timed volume policy.
struct TimingVolumeInfo {
    std::string type;
    Source source;
    bool enable = false;
    std::vector<TimingVolumeConditions> conditions;
};
NS_DECLARE_JSON(TimingVolumeInfo);

// The host's request to set a timed volume policy.
struct TimingVolume {
    std::string sn;
    TimingVolumeInfo data;
};
NS_DECLARE_JSON(TimingVolume);

// The policy a timed-volume reply task carries.
struct TimingVolumeResponseTAData {
    std::vector<TimingVolumeConditions> conditions;
    bool enable = false;
    Source source;
    std::int32_t orderId = 0;
};
NS_DECLARE_JSON(TimingVolumeResponseTAData);

struct TimingVolumeResponseTaskArray {
    std::int32_t action = 0;
    std::int32_t errorCode = 0;
    std::int32_t orderId = 0;
    std::int32_t status = 0;
    std::string type;
    TimingVolumeResponseTAData data;
};
NS_DECLARE_JSON(TimingVolumeResponseTaskArray);

// The terminal's reply to the timed-volume query.
struct TimingVolumeResponseData {
    std::string currentTime;
    std::vector<TimingVolumeResponseTaskArray> taskArray;
};
NS_DECLARE_JSON(TimingVolumeResponseData);

// The volume ratio and the caller's source (read only when present).
struct VolumeInfo {
    float ratio = 0.0f;
    Source source;
};
NS_DECLARE_JSON(VolumeInfo);

// The host's request of setVolume.
struct Volume {
    std::string sn;
    VolumeInfo volumeInfo;
};
NS_DECLARE_JSON(Volume);

// One task of the keyed-command volume body.
struct VolumeTaskArrayDataFor0x99 {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    Ratio data;
};
NS_DECLARE_JSON(VolumeTaskArrayDataFor0x99);

// The keyed-command body that sets a terminal's volume.
struct VolumeRequestDataFor0x99 {
    Source source;
    std::vector<VolumeTaskArrayDataFor0x99> taskArray;
};
NS_DECLARE_JSON(VolumeRequestDataFor0x99);

struct VolumeResponseTaskArray {
    std::int32_t action = 0;
    std::int32_t errorCode = 0;
    std::int32_t orderId = 0;
    std::int32_t status = 0;
    std::string type;
    RatioResponse data;
};
NS_DECLARE_JSON(VolumeResponseTaskArray);

// The terminal's reply to the volume query.
struct VolumeResponseData {
    std::string currentTime;
    std::vector<VolumeResponseTaskArray> taskArray;
};
NS_DECLARE_JSON(VolumeResponseData);

} // namespace ns
