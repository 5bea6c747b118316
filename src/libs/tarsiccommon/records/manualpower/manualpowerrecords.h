#pragma once

// The manual power switch of the function cards: the host's request and the switch orders for
// each card at an output port and connection index. Every key is optional on reading.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"
#include "records/functionpower/functionpowerrecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// The switch orders of the function card at one output port and connection index.
struct ManualPowerSwitchStatusData {
    std::vector<FunctionCardManual> conditions;
    std::int32_t portIndex = 0;
    std::int32_t connectIndex = 0;
};
NS_DECLARE_JSON(ManualPowerSwitchStatusData);

struct ManualPowerSwitchStatus {
    std::string type;
    Source source;
    std::vector<ManualPowerSwitchStatusData> data;
};
NS_DECLARE_JSON(ManualPowerSwitchStatus);

// The host's request.
struct ManualPowerSwitchStatusInfo {
    std::string sn;
    ManualPowerSwitchStatus data;
};
NS_DECLARE_JSON(ManualPowerSwitchStatusInfo);

} // namespace ns
