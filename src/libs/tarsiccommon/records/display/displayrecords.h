#pragma once

// The screen's display information and rotation as the terminal reports them to keyed reads,
// and the EDID timing written to a terminal.

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// An EDID timing. The field rate is written but never read, so a timing read from a request
// always carries 60.
struct EDIDInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t fieldRate = 60;
};
NS_DECLARE_JSON(EDIDInfo);

// The host's request that sets the EDID timing.
struct EDIDControl {
    std::string sn;
    EDIDInfo taskInfo;
};
NS_DECLARE_JSON(EDIDControl);

// The screen's display information.
struct GetDisplayInfoResponseData {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t rotation = 0;
};
NS_DECLARE_JSON(GetDisplayInfoResponseData);

// One result element of the display-information reply (it has no error code).
struct GetDisplayInfoResponseTaskArray {
    std::string type;
    std::int32_t action = 0;
    std::int32_t status = 0;
    GetDisplayInfoResponseData data;
};
NS_DECLARE_JSON(GetDisplayInfoResponseTaskArray);

// The terminal's reply to the display-information read.
struct GetDisplayInfoResponse {
    std::string currentTime;
    std::vector<GetDisplayInfoResponseTaskArray> taskArray;
};
NS_DECLARE_JSON(GetDisplayInfoResponse);

// The screen's rotation.
struct GetRotationData {
    std::int32_t rotationValue = 0;
};
NS_DECLARE_JSON(GetRotationData);

// One result element of the rotation reply. Its error code is kept in 16 bits.
struct GetRotationTaskArray {
    std::string type;
    std::int32_t action = 0;
    std::int32_t status = 0;
    std::int16_t errorCode = 0;
    GetRotationData data;
};
NS_DECLARE_JSON(GetRotationTaskArray);

// The terminal's reply to the rotation read.
struct GetRotationResponse {
    std::string currentTime;
    std::vector<GetRotationTaskArray> taskArray;
};
NS_DECLARE_JSON(GetRotationResponse);

} // namespace ns
