#pragma once

// Ratios of the volume and brightness requests and replies, and the keyed-command body that
// sets the manual brightness.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// The ratio of the volume requests.
struct Ratio {
    float ratio = 0;
};
NS_DECLARE_JSON(Ratio);

// The ratio of the brightness requests.
struct Ratio0x99 {
    float ratio = 0;
};
NS_DECLARE_JSON(Ratio0x99);

// The ratio that a volume reply reports, with its order number.
struct RatioResponse {
    float ratio = 0;
    std::int32_t orderId = 0;
};
NS_DECLARE_JSON(RatioResponse);

// The brightness that a keyed-command reply reports, kept in whatever JSON form the terminal
// sent it (null until read).
struct RatioResponse0x99 {
    nlohmann::json ratio;
    std::int32_t orderId = 0;
};
NS_DECLARE_JSON(RatioResponse0x99);

struct LightTaskArrayDataFor0x99 {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    Ratio0x99 data;
};
NS_DECLARE_JSON(LightTaskArrayDataFor0x99);

// The keyed-command body that sets the manual brightness.
struct LightRequestDataFor0x99 {
    Source source;
    std::vector<LightTaskArrayDataFor0x99> taskArray;
};
NS_DECLARE_JSON(LightRequestDataFor0x99);

} // namespace ns
