#pragma once

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>

// The three synchronisation channels of the time-synchronisation settings ("ntp", "lora" and
// "gps" of ns::TimingInfo).

namespace ns {

struct Ntp {
    bool enable = false;
    std::string server;
};
NS_DECLARE_JSON(Ntp);

// The LoRa radio channel; "mode" holds one of the LoRa mode names.
struct Lora {
    std::int32_t address = 0;
    std::int32_t channel = 0;
    bool enable = false;
    std::string groupId;
    std::string mode;
};
NS_DECLARE_JSON(Lora);

struct Gps {
    bool enable = false;
};
NS_DECLARE_JSON(Gps);

} // namespace ns
