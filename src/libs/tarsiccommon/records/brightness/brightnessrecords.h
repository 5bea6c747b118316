#pragma once

// Brightness settings: the adjustment mode of the screen brightness, a brightness policy as the
// terminal reports it, and the requests of the environment-brightness read. The policy as the
// SDK writes it (BrightnessAdjustDataDetail) and the policy-read payload (BrightnessPolicyInfo)
// live with the brightness segments in records/segment.

#include "records/brightnesspolicy/brightnesspolicyrecords.h"
#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// The payload of the brightness-adjustment-mode write.
struct BrightnessAdjustModeInfo {
    std::string type;
    Source source;
    std::string mode;
};
NS_DECLARE_JSON(BrightnessAdjustModeInfo);

// The host's request that sets the brightness-adjustment mode.
struct BrightnessAdjustMode {
    std::string sn;
    BrightnessAdjustModeInfo brightnessAdjustModeInfo;
};
NS_DECLARE_JSON(BrightnessAdjustMode);

// A brightness policy as the terminal reports it. "segmentConfig" is written only while it
// holds at least one segment, so a policy without a curve carries no such key.
struct DataResponse0x99 {
    Source source;
    bool enable = false;
    std::vector<PolicyBrightnessResponseConditions> conditions;
    PolicyBrightnessResponseSegmentConfig segmentConfig;
    std::string timeStamp;
};
NS_DECLARE_JSON(DataResponse0x99);

// The host's request of the environment-brightness read.
struct GetEnvironmentBrightnessInfo {
    std::string sn;
};
NS_DECLARE_JSON(GetEnvironmentBrightnessInfo);

// An environment-brightness value.
struct GetEnvironmentBrightnessReturnData {
    std::int32_t value = 0;
};
NS_DECLARE_JSON(GetEnvironmentBrightnessReturnData);

} // namespace ns
