#pragma once

// The optical-failure setting of a brightness policy, with a fractional and with a whole-number
// screen brightness. A brightness of -1 marks an unset value; the policy writers leave the
// setting out while it holds that mark.

#include "records/engine/recorddecl.h"

#include <cstdint>

namespace ns {

struct OpticalFailureInfo {
    bool enable = false;
    double screenBrightness = -1.0;
};
NS_DECLARE_JSON(OpticalFailureInfo);

struct OpticalFailureInfoInt {
    bool enable = false;
    std::int32_t screenBrightness = -1;
};
NS_DECLARE_JSON(OpticalFailureInfoInt);

} // namespace ns
