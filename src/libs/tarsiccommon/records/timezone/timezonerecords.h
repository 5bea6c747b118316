#pragma once

// Time and time synchronisation: the host's time-and-zone requests and their keyed-command
// forms, the time-zone list, a terminal's time-synchronisation settings and the keyed-command
// body that sets them (NTP or LoRa tasks).

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"
#include "records/lora/lorarecords.h"
#include "records/timesync/timesyncrecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// The time settings of setTimeAndZone.
struct SetTimeAndZoneData {
    std::int64_t utcTimeMillis = 0;
    std::string timeZone;
    std::string gmt;
    bool isTimeOffsetEnable = false;
    std::string beginTime;
    std::string endTime;
    std::int32_t timeOffsetValue = 0;
};
NS_DECLARE_JSON(SetTimeAndZoneData);

// The host's request of setTimeAndZone.
struct SetTimeAndZone {
    std::string sn;
    SetTimeAndZoneData taskInfo;
};
NS_DECLARE_JSON(SetTimeAndZone);

// One task of the keyed-command time request. The writer leaves "orderId" out for the
// sensor-support item ("SUPPORT_SENSOR_INFO"), as every keyed-command task does.
struct SetTimeAndZoneTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    SetTimeAndZoneData data;
};
NS_DECLARE_JSON(SetTimeAndZoneTaskArray);

struct SetTimeAndZoneRequest {
    Source source;
    std::vector<SetTimeAndZoneTaskArray> taskArray;
};
NS_DECLARE_JSON(SetTimeAndZoneRequest);

// The time-zone settings of a time calibration. Hosts send "isTimeOffsetEnable" as a JSON
// boolean; the record keeps it as the text "true" or "false" and writes that text.
struct TimeZoneInfo {
    std::int64_t utcTimeMillis = 0;
    std::string timeZone;
    std::string gmt;
    std::string isTimeOffsetEnable;
    std::string beginTime;
    std::string endTime;
    std::int64_t timeOffsetValue = 0;
};
NS_DECLARE_JSON(TimeZoneInfo);

// The host's time-calibration request.
struct TimeAndZone {
    std::string sn;
    std::string currentTime;
    TimeZoneInfo timeZoneInfo;
};
NS_DECLARE_JSON(TimeAndZone);

// One selectable time zone.
struct TimeZoneListData {
    std::string id;
    std::string name;
};
NS_DECLARE_JSON(TimeZoneListData);

struct TimeZoneList {
    std::vector<TimeZoneListData> timeZoneListData;
};
NS_DECLARE_JSON(TimeZoneList);

// A compatibility flag of the time-synchronisation settings.
struct Compatibility {
    bool supportLoraInfo = false;
};
NS_DECLARE_JSON(Compatibility);

// A terminal's time-synchronisation settings. "type", "source" and "compatibility" are read
// only when present; an answer without "type" keeps "NET_TIMING".
struct TimingInfo {
    bool enable = false;
    std::string type = "NET_TIMING";
    Source source;
    Ntp ntp;
    Lora lora;
    Gps gps;
    Compatibility compatibility;
};
NS_DECLARE_JSON(TimingInfo);

// One time-synchronisation task. "data" holds the NTP settings for "NTP_CONFIG" and the LoRa
// settings for "LORA_SYNC" and is neither read nor written for any other type.
struct TaskArrays {
    std::string type;
    std::int32_t action = 0;
    NtpData ntpData;
    LoraData loraData;
};
NS_DECLARE_JSON(TaskArrays);

// The time-synchronisation setting as a keyed-command body.
struct TimingVertify {
    Source source;
    std::vector<TaskArrays> taskArray;
};
NS_DECLARE_JSON(TimingVertify);

// The host's request to set a terminal's time synchronisation; the body stands under
// "TimingInfo".
struct TimingVertifyInfo {
    std::string sn;
    TimingVertify timingInfo;
};
NS_DECLARE_JSON(TimingVertifyInfo);

// A terminal and its time-synchronisation settings ("TimingInfo", read only when present).
struct VerifyNetTimeInfo {
    std::string sn;
    TimingInfo timingInfo;
};
NS_DECLARE_JSON(VerifyNetTimeInfo);

} // namespace ns
