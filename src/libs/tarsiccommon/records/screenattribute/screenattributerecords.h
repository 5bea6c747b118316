#pragma once

// The layout of a screen: its scan areas, the screens of a terminal, the flat screen request
// of the SDK form, LED splicing parameters and the host's mosaic settings.

#include "records/engine/recorddecl.h"
#include "screenattributehelper/screenattributeinfos.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One scan area: its size, its place on the screen and within its output port.
struct ScanInfos {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t xInPort = 0;
    std::int32_t yInPort = 0;
    std::int32_t portIndex = 0;
    std::int32_t connectIndex = 0;
};
NS_DECLARE_JSON(ScanInfos);

// One screen of a terminal.
struct ScreenAttributeData {
    std::int32_t id = 0;
    std::int32_t screenSource = 0;
    std::int32_t xCount = 0;
    std::int32_t yCount = 0;
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;
    std::int32_t portNumber = 0;
    std::vector<std::int32_t> orders;
    std::vector<ScanInfos> scanInfos;
};
NS_DECLARE_JSON(ScreenAttributeData);

// The screens of a terminal.
struct ScreenAttribute {
    std::vector<ScreenAttributeData> screenAttributes;
};
NS_DECLARE_JSON(ScreenAttribute);

// The host's request of setScreenAttribute.
struct ScreenAttributeInfo {
    std::string sn;
    ScreenAttribute screenAttribute;
};
NS_DECLARE_JSON(ScreenAttributeInfo);

// ns::ScreenAttributeInfos, the flat screen request of setScreenAttributeSDK and
// batchSetScreenAttribute, is declared beside the cabinet-order helper that uses it.
NS_DECLARE_JSON(ScreenAttributeInfos);

// The splicing parameters of an LED splicer.
struct SpliceInfo {
    std::int32_t order = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::int32_t videoSource = 0;
    bool isScale = false;
    std::int32_t orderNum = 0;
};
NS_DECLARE_JSON(SpliceInfo);

// The host's request of SetSpliceInfo; the parameters stand under "SpliceInfo".
struct SpliceData {
    std::string sn;
    SpliceInfo spliceInfo;
};
NS_DECLARE_JSON(SpliceData);

// The host's system settings: mosaic size and number, language, demo flag and user type.
// Every key is read only when present, so a request merges into a stored record.
struct mosaicInfo {
    std::int32_t mosaicWidth = 256;
    std::int32_t mosaicHeight = 256;
    std::int32_t mosaicNum = 0;
    std::string lang;
    std::string userType = "user";
    bool demo = false;
};
NS_DECLARE_JSON(mosaicInfo);

} // namespace ns
