#pragma once

// The common request of the advanced features and hotspot operations, the keyed write that
// clears a terminal's media, and the terminal's reply to the keyed read of its timed-reboot
// policy.

#include "records/advanced/advancedrecords.h"
#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"
#include "records/reboot/rebootrecords.h"
#include "records/resolution/resolutionrecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// The host's request of the advanced-feature and hotspot operations; each operation uses "sn"
// and its own members. Every key is optional. "rebootInfo" and "channelId" are read but never
// written.
struct AdvancedOption {
    std::string sn;
    bool enable = false;
    RebootInfo rebootInfo;
    SetInfo setInfo;
    ModeInfo modeInfo;
    RequestInfo requestInfo;
    ResolutionInfo resolutionInfo;
    std::string aliasName;
    std::string suffix;
    std::string password;
    std::int32_t channelId = -1;
};
NS_DECLARE_JSON(AdvancedOption);

// What the terminal is to clear.
struct ClearMediaTaskArrayData {
    std::int32_t scope = 0;
};
NS_DECLARE_JSON(ClearMediaTaskArrayData);

// The host's request that clears a terminal's media.
struct ClearMediaFor0x99 {
    std::string sn;
    ClearMediaTaskArrayData data;
};
NS_DECLARE_JSON(ClearMediaFor0x99);

// One task of the clear-media keyed write.
struct ClearMediaTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    ClearMediaTaskArrayData data;
};
NS_DECLARE_JSON(ClearMediaTaskArray);

// The clear-media keyed write.
struct ClearMediaDataFor0x99 {
    Source source;
    std::vector<ClearMediaTaskArray> taskArray;
};
NS_DECLARE_JSON(ClearMediaDataFor0x99);

// The terminal's timed-reboot policy.
struct GetTimingRebootResponseTaskArrayData {
    Source source;
    std::vector<SetTimingRebootTaskArrayDataInfo> conditions;
};
NS_DECLARE_JSON(GetTimingRebootResponseTaskArrayData);

// One result element of the timed-reboot reply.
struct GetTimingRebootResponseTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::int32_t errorCode = 0;
    std::int32_t status = 0;
    GetTimingRebootResponseTaskArrayData data;
};
NS_DECLARE_JSON(GetTimingRebootResponseTaskArray);

// The terminal's reply to the timed-reboot read.
struct GetTimingRebootResponseData {
    Source source;
    std::vector<GetTimingRebootResponseTaskArray> taskArray;
};
NS_DECLARE_JSON(GetTimingRebootResponseData);

} // namespace ns
