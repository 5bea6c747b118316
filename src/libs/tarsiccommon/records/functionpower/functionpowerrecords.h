#pragma once

// Power features of a terminal's function cards: the timed power-switch policy (a tree of
// cards, their commands and timed conditions), the manual switch of one power output, and the
// keyed-read reply with the state of the solid-power relay outputs.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"
#include "records/power/powerrecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One command of a function card: its timed conditions.
struct FunctionCardCommand {
    std::vector<PolicyCondition> conditions;
};
NS_DECLARE_JSON(FunctionCardCommand);

// The policy of one function card, by port and connection index.
struct FunctionCardPolicy {
    bool enable = false;
    std::int32_t portIndex = 0;
    std::int32_t connectIndex = 0;
    std::vector<FunctionCardCommand> commands;
};
NS_DECLARE_JSON(FunctionCardPolicy);

// The timed power-switch policy ("FUNCTIONPOWER") with the caller's source.
struct FunctionPowerPolicyDetail {
    std::string type;
    Source source;
    std::vector<FunctionCardPolicy> data;
};
NS_DECLARE_JSON(FunctionPowerPolicyDetail);

// The host's request that sets the timed power-switch policy.
struct FunctionPowerPolicy {
    std::string sn;
    FunctionPowerPolicyDetail taskInfo;
};
NS_DECLARE_JSON(FunctionPowerPolicy);

// Manual switch of one power output, passed through unchanged. Every key is optional.
struct FunctionCardManual {
    std::int32_t action = 0;
    std::string type;
    std::int32_t powerIndex = 0;
};
NS_DECLARE_JSON(FunctionCardManual);

// State of one relay output.
struct GetSolidPowerStatusTADataRelayStatus {
    std::string type;
    std::int32_t powerIndex = 0;
    std::int32_t status = 0;
};
NS_DECLARE_JSON(GetSolidPowerStatusTADataRelayStatus);

// The relay outputs reported by one result element. Every key is optional.
struct GetSolidPowerStatusTAData {
    std::vector<GetSolidPowerStatusTADataRelayStatus> relayStatus;
    Source source;
    std::int32_t orderId = 0;
};
NS_DECLARE_JSON(GetSolidPowerStatusTAData);

// One result element of the solid-power reply; its error code is a full 32-bit value.
struct GetSolidPowerStatusTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::int32_t errorCode = 0;
    std::int32_t status = 0;
    GetSolidPowerStatusTAData data;
};
NS_DECLARE_JSON(GetSolidPowerStatusTaskArray);

// The terminal's reply to the solid-power status read.
struct GetSolidPowerStatusResponseInfo {
    std::string currentTime;
    std::vector<GetSolidPowerStatusTaskArray> taskArray;
};
NS_DECLARE_JSON(GetSolidPowerStatusResponseInfo);

} // namespace ns
