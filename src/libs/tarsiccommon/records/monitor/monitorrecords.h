#pragma once

// Monitoring values of a screen: the working state of its receiving and monitoring cards, the
// state of each module, and power-monitoring collections.

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <map>

namespace ns {

// The working state of the receiving cards of one screen.
struct ReceiveCardMonitorInfo {
    std::int32_t deviceWorkState = 0;
};
NS_DECLARE_JSON(ReceiveCardMonitorInfo);

// The working state of the monitoring card of one screen; only "deviceWorkState" has a JSON
// form.
struct MonitorCardMonitorInfo {
    std::int32_t deviceWorkState = 0;
};
NS_DECLARE_JSON(MonitorCardMonitorInfo);

// The state of one module: work status, bus, flash, row and column indexes, temperature,
// voltage and working time.
struct ModuleStatus {
    std::int32_t deviceWorkStatus = 0;
    std::int32_t busIndex = 0;
    std::int32_t flashIndex = 0;
    std::int32_t rowIndex = 0;
    std::int32_t colIndex = 0;
    float Temperature = 0;
    float voltage = 0;
    std::int32_t workTime = 0;
};
NS_DECLARE_JSON(ModuleStatus);

// Module states by module index; in JSON an array of [index, status] pairs.
struct ModuleUpdateInfoData {
    std::map<std::int32_t, ModuleStatus> data;
};
NS_DECLARE_JSON(ModuleUpdateInfoData);

struct ModuleUpdateInfo {
    ModuleUpdateInfoData moduleMonitorInfoCollection;
    bool isUpdate = false;
};
NS_DECLARE_JSON(ModuleUpdateInfo);

// Power-monitoring values by index; in JSON an array of [key, value] pairs.
struct PowerUpdateInfoData {
    std::map<std::int32_t, std::int32_t> data;
};
NS_DECLARE_JSON(PowerUpdateInfoData);

struct PowerUpdateInfo {
    PowerUpdateInfoData powerMonitorInfoCollection;
    bool isUpdate = false;
};
NS_DECLARE_JSON(PowerUpdateInfo);

} // namespace ns
