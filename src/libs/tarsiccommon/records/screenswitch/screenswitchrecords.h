#pragma once

// The terminal's replies to the keyed reads of the screen power switch: the manual switch
// state and the timed switch policy. Their result elements keep the error code in 16 bits.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// The manual switch state.
struct GetSwitchScreenStatusData {
    std::string state;
};
NS_DECLARE_JSON(GetSwitchScreenStatusData);

// One result element of the manual screen-switch reply.
struct GetSwitchScreenResponseStatusTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::int32_t status = 0;
    std::int16_t errorCode = 0;
    GetSwitchScreenStatusData data;
};
NS_DECLARE_JSON(GetSwitchScreenResponseStatusTaskArray);

// The terminal's reply to the manual screen-switch read.
struct GetSwitchScreenResponseStatus {
    std::string currentTime;
    std::vector<GetSwitchScreenResponseStatusTaskArray> taskArray;
};
NS_DECLARE_JSON(GetSwitchScreenResponseStatus);

// One timed switch of the policy ("OPEN" or "CLOSE" at the cron times).
struct GetTimingSwitchScreenResponseCommandConditions {
    std::vector<std::string> cron;
    std::string action;
    bool enable = false;
};
NS_DECLARE_JSON(GetTimingSwitchScreenResponseCommandConditions);

// The timed switch policy.
struct GetTimingSwitchScreenResponseCommandData {
    Source source;
    bool enable = false;
    std::vector<GetTimingSwitchScreenResponseCommandConditions> conditions;
};
NS_DECLARE_JSON(GetTimingSwitchScreenResponseCommandData);

// One result element of the timed screen-switch reply.
struct GetTimingSwitchScreenResponseCommandTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::int32_t status = 0;
    std::int16_t errorCode = 0;
    GetTimingSwitchScreenResponseCommandData data;
};
NS_DECLARE_JSON(GetTimingSwitchScreenResponseCommandTaskArray);

// The terminal's reply to the timed screen-switch read.
struct GetTimingSwitchScreenResponseCommand {
    std::string currentTime;
    std::vector<GetTimingSwitchScreenResponseCommandTaskArray> taskArray;
};
NS_DECLARE_JSON(GetTimingSwitchScreenResponseCommand);

} // namespace ns
