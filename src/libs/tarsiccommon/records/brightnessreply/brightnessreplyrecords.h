#pragma once

// A terminal's reply to the keyed read of its brightness policy: the terminal's time and one
// task per policy.

#include "records/brightness/brightnessrecords.h"
#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One task of the reply; "errorCode" is a 16-bit result code (ERR_CALLBACK_TIMEOUT reads as -1).
struct PolicyBrightnessResponseTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::int32_t status = 0;
    std::int16_t errorCode = 0;
    DataResponse0x99 data;
};
NS_DECLARE_JSON(PolicyBrightnessResponseTaskArray);

// "currentTime" is optional on reading, "taskArray" required.
struct PolicyBrightnessResponseData {
    std::string currentTime;
    std::vector<PolicyBrightnessResponseTaskArray> taskArray;
};
NS_DECLARE_JSON(PolicyBrightnessResponseData);

} // namespace ns
