#pragma once

// Records of the generic keyed command (153): a request names settings by key text, one task
// each, and the reply carries one result element per task.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"
#include "records/lora/lorarecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One task of a keyed read: the setting's key text, the order id (-1 for a read) and the
// action (5 = read). The writer leaves "orderId" out for the sensor-support item.
struct TaskArrayFor0x99 {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
};
NS_DECLARE_JSON(TaskArrayFor0x99);

// Request body of the keyed read.
struct GetFuncDataFor0x99 {
    Source source;
    std::vector<TaskArrayFor0x99> taskArray;
};
NS_DECLARE_JSON(GetFuncDataFor0x99);

// A keyed read of the same shape, kept for hosts.
struct GetVolumeDataFor0x99 {
    Source source;
    std::vector<TaskArrayFor0x99> taskArray;
};
NS_DECLARE_JSON(GetVolumeDataFor0x99);

// A host request wrapping GetVolumeDataFor0x99.
struct GetVolumeRequestDataFor0x99 {
    std::string sn;
    GetVolumeDataFor0x99 data;
};
NS_DECLARE_JSON(GetVolumeRequestDataFor0x99);

// One result element of a keyed-command reply. "orderId" is written but never read.
struct GetResponseTaskArray {
    std::int32_t action = 0;
    std::int32_t errorCode = 0; // the terminal's result for the task, 0 for success
    std::int32_t orderId = 0;
    std::int32_t status = 0;
    std::string type;
};
NS_DECLARE_JSON(GetResponseTaskArray);

// The terminal's reply to a keyed command; users look only at the first element's errorCode.
struct GetResponseData {
    std::string currentTime;
    std::vector<GetResponseTaskArray> taskArray;
};
NS_DECLARE_JSON(GetResponseData);

// One time-synchronisation task. "data" carries the NTP settings for "NTP_CONFIG" and the LoRa
// settings for "LORA_SYNC"; both are kept as members of their own. -1 in status or errorCode
// means not set; data is written only with status 1.
struct GetTaskArray {
    std::string type;
    std::int32_t action = 0;
    std::int32_t status = -1;
    std::int32_t errorCode = -1;
    NtpData ntpData;
    LoraData loraData;
};
NS_DECLARE_JSON(GetTaskArray);

// The keyed-command shape of the time-synchronisation settings.
struct GetTimingVertify {
    Source source;
    std::vector<GetTaskArray> taskArray;
};
NS_DECLARE_JSON(GetTimingVertify);

} // namespace ns
