#pragma once

// The LoRa radio settings of a time-synchronisation task.

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>

namespace ns {

// Four switches of a LoRa setting: time, brightness, volume and environmental monitoring.
struct Regulation {
    bool timeEnable = false;
    bool brightnessEnable = false;
    bool volumeEnable = false;
    bool environmentalMonitoring = false;
};
NS_DECLARE_JSON(Regulation);

// The LoRa form of a time task's "data"; "mode" is "MASTER" or "SLAVE".
struct LoraData {
    std::int32_t address = 0;
    std::int32_t channel = 0;
    bool enable = false;
    std::string groupId;
    std::string mode;
    Regulation regulation;
};
NS_DECLARE_JSON(LoraData);

} // namespace ns
