#pragma once

// One data picker of a collector, and where it delivers its data.

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// Where a picker delivers its data, and whether the delivery is persistent.
struct Receiver {
    std::string outputDestination;
    bool persistent = false;
};
NS_DECLARE_JSON(Receiver);

// One picker. "receivers" is read from receiver objects or from the JSON texts of them, and
// the receivers read are appended to the list.
struct Picker {
    std::string type;
    std::string pickType;
    std::int32_t period = 0;
    std::vector<Receiver> receivers;
};
NS_DECLARE_JSON(Picker);

} // namespace ns
