#pragma once

// Display resolution and mode values of the advanced features: the display mode a query
// names, a custom resolution, the resolution to set, and a mode value.

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>

namespace ns {

// The display mode that a resolution query names.
struct RequestInfo {
    std::int32_t displayMode = 0;
};
NS_DECLARE_JSON(RequestInfo);

// A display mode and a custom resolution in pixels.
struct ResolutionData {
    std::int32_t displayMode = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
NS_DECLARE_JSON(ResolutionData);

// A display mode and the resolution to set as text, such as "1280X720p-60".
struct ResolutionInfo {
    std::int32_t displayMode = 0;
    std::string resolutionValue;
};
NS_DECLARE_JSON(ResolutionInfo);

// A mode value of the advanced features.
struct ModeInfo {
    double value = 0;
};
NS_DECLARE_JSON(ModeInfo);

} // namespace ns
