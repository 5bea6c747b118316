#pragma once

#include "screenattributehelper/screenattributeinfos.h"
#include "zlcommon_global.h"

#include <map>
#include <vector>

// The order in which the cabinets of a screen are chained.
class ZLCOMMON_EXPORT ScreenAttributeHelper {
public:
    ScreenAttributeHelper();

    // One single-entry map {k: v} per cabinet, in chaining order, for the wiring order
    // given by the first element of orders (0 to 7); k lies in 0..yCount-1 and v in
    // 0..xCount-1. Empty for an unknown order, an empty orders list or an empty grid.
    // Empty as well for a grid of more than maxCabinets cabinets.
    std::vector<std::map<int, int>> getScreenAttributeIndex(const ns::ScreenAttributeInfos& info);

    static constexpr long long maxCabinets = 1 << 20;
};
