#pragma once

// The receiving cards of a screen: where each card sits, the monitoring data of the
// terminal's screens with a status code, and the upload of a receiving-card file.

#include "records/engine/recorddecl.h"
#include "records/screen/screenrecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One receiving card: the indexes of its sending card, output port and connection, its
// position on the screen and within its port, its size, and its row and column in the screen.
// The position keys begin with a capital letter ("X", "XInPort").
struct ReceiveCardRegionInfoData {
    std::int32_t senderIndex = 0;
    std::int32_t portIndex = 0;
    std::int32_t connectIndex = 0;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t XInPort = 0;
    std::int32_t YInPort = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t rowIndexInScreen = 0;
    std::int32_t colIndexInScreen = 0;
};
NS_DECLARE_JSON(ReceiveCardRegionInfoData);

// The receiving cards of a screen.
struct ReceiveCardRegionInfo {
    std::vector<ReceiveCardRegionInfoData> receiveCardRegionInfo;
};
NS_DECLARE_JSON(ReceiveCardRegionInfo);

// A status code and the receiving cards of the screen.
struct ReceiveCardInfo {
    std::int32_t status = 0;
    ReceiveCardRegionInfo data;
};
NS_DECLARE_JSON(ReceiveCardInfo);

// A status code and the monitoring data of the terminal's screens.
struct ReceiveCardMonitorInfos {
    std::int32_t status = 0;
    ScreenMonitorData data;
};
NS_DECLARE_JSON(ReceiveCardMonitorInfos);

// The terminal, the local path of the receiving-card file and the file's name.
struct RecvCardFileData {
    std::string sn;
    std::string filePath;
    std::string fileName;
};
NS_DECLARE_JSON(RecvCardFileData);

// The location that the terminal gives for the upload of that file.
struct RecvCardFileInfo {
    std::string uri;
};
NS_DECLARE_JSON(RecvCardFileInfo);

} // namespace ns
