#pragma once

// Power control over the keyed command: manual switching and timed policies of the power
// controllers' outputs, the power mode, the terminal's reports of policies and output states,
// and the solid-state power check.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One timed condition of a power-output policy. "powerIndex", "flag" and "status" are read
// only when present; the other keys are required. A status of -1 means none was given.
struct PolicyCondition {
    std::vector<std::string> cron;
    std::int32_t action = 0;
    std::string type;
    std::string startTime;
    std::string endTime;
    bool enable = false;
    std::int32_t powerIndex = 0;
    std::string flag;
    std::int32_t status = -1;
};
NS_DECLARE_JSON(PolicyCondition);

// ---- manual switching -------------------------------------------------------------------

// One manual switching of one power output.
struct PowerControllerManualCondiotions {
    std::int32_t action = 0;
    std::string type;
    std::int32_t powerIndex = 0;
};
NS_DECLARE_JSON(PowerControllerManualCondiotions);

// The manual switchings of one power controller, addressed by its port and connection.
struct PowerControllerManualData {
    std::vector<PowerControllerManualCondiotions> conditions;
    std::int32_t portIndex = 0;
    std::int32_t connectIndex = 0;
};
NS_DECLARE_JSON(PowerControllerManualData);

// The host's manual-switching request.
struct PowerControllerManualInfo {
    std::string sn;
    std::vector<PowerControllerManualData> taskInfo;
};
NS_DECLARE_JSON(PowerControllerManualInfo);

struct PowerControllerManualTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::vector<PowerControllerManualData> data;
};
NS_DECLARE_JSON(PowerControllerManualTaskArray);

struct PowerControllerManualRequest {
    Source source;
    std::vector<PowerControllerManualTaskArray> taskArray;
};
NS_DECLARE_JSON(PowerControllerManualRequest);

// ---- output policies ----------------------------------------------------------------------

// The policy of one power controller.
struct PowerControllerPolicyData {
    std::vector<PolicyCondition> conditions;
    bool enable = false;
    std::int32_t portIndex = 0;
    std::int32_t connectIndex = 0;
};
NS_DECLARE_JSON(PowerControllerPolicyData);

// The host's policy request.
struct PowerControllerPolicyInfo {
    std::string sn;
    std::vector<PowerControllerPolicyData> taskInfo;
};
NS_DECLARE_JSON(PowerControllerPolicyInfo);

struct PowerControllerPolicyTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::vector<PowerControllerPolicyData> data;
};
NS_DECLARE_JSON(PowerControllerPolicyTaskArray);

struct PowerControllerPolicyRequest {
    Source source;
    std::vector<PowerControllerPolicyTaskArray> taskArray;
};
NS_DECLARE_JSON(PowerControllerPolicyRequest);

// ---- power mode ---------------------------------------------------------------------------

// The power mode to set, as a text.
struct PowerModeData {
    std::string mode;
};
NS_DECLARE_JSON(PowerModeData);

// The host's power-mode request.
struct PowerModeInfo {
    std::string sn;
    PowerModeData taskInfo;
};
NS_DECLARE_JSON(PowerModeInfo);

// "orderId" and "errorCode" are optional on reading.
struct PowerModeTaskArray {
    std::string type;
    std::int32_t action = 0;
    std::int32_t orderId = 0;
    std::int32_t errorCode = 0;
    PowerModeData data;
};
NS_DECLARE_JSON(PowerModeTaskArray);

struct PowerModeRequest {
    Source source;
    std::vector<PowerModeTaskArray> taskArray;
};
NS_DECLARE_JSON(PowerModeRequest);

// The source that a power-mode reply names; -1 marks a reply without one. Both keys are
// required on reading.
struct PowerModeSource {
    std::int32_t type = -1;
    std::int32_t platform = -1;
};
NS_DECLARE_JSON(PowerModeSource);

// The power mode that a reply task reports, as a number. "source" is optional on reading and
// written only when its type is not -1.
struct PowerModeResponseData {
    PowerModeSource source;
    std::int32_t mode = 0;
};
NS_DECLARE_JSON(PowerModeResponseData);

// One task of the power-mode reply; it has no "orderId".
struct PowerModeResponseTaskArray {
    std::string type;
    std::int32_t action = 0;
    std::int32_t status = 0;
    std::int32_t errorCode = 0;
    PowerModeResponseData data;
};
NS_DECLARE_JSON(PowerModeResponseTaskArray);

struct PowerModeResponse {
    std::vector<PowerModeResponseTaskArray> taskArray;
};
NS_DECLARE_JSON(PowerModeResponse);

// ---- reported policies ----------------------------------------------------------------------

// The policy of one power controller as the terminal reports it.
struct PowerPolicyResponseDataInfo {
    std::vector<PolicyCondition> conditions;
    std::int32_t connectIndex = 0;
    bool enable = false;
    std::int32_t portIndex = 0;
};
NS_DECLARE_JSON(PowerPolicyResponseDataInfo);

// "orderId" is optional on reading.
struct PowerPolicyResponseData {
    Source source;
    std::vector<PowerPolicyResponseDataInfo> data;
    std::int32_t orderId = 0;
};
NS_DECLARE_JSON(PowerPolicyResponseData);

struct PowerPolicyResponseTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::int32_t status = 0;
    std::int32_t errorCode = 0;
    PowerPolicyResponseData data;
};
NS_DECLARE_JSON(PowerPolicyResponseTaskArray);

struct PowerPolicyResponse {
    std::vector<PowerPolicyResponseTaskArray> taskArray;
};
NS_DECLARE_JSON(PowerPolicyResponse);

// ---- reported output states -----------------------------------------------------------------

// The state of one power output.
struct PowerStatusResponseUpdateStates {
    std::int32_t action = 0;
    std::string type;
    std::int32_t powerIndex = 0;
    std::int32_t state = 0;
};
NS_DECLARE_JSON(PowerStatusResponseUpdateStates);

// The outputs of one power controller. Every key is optional on reading.
struct PowerStatusResponseCurrentInfo {
    std::int32_t portIndex = 0;
    std::int32_t connectIndex = 0;
    std::vector<PowerStatusResponseUpdateStates> updatePowerIndexStates;
};
NS_DECLARE_JSON(PowerStatusResponseCurrentInfo);

// Every key is optional on reading.
struct PowerStatusResponseData {
    Source source;
    std::vector<PowerStatusResponseCurrentInfo> current_status_info;
};
NS_DECLARE_JSON(PowerStatusResponseData);

// "orderId" is optional on reading.
struct PowerStatusResponseTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::int32_t status = 0;
    std::int32_t errorCode = 0;
    PowerStatusResponseData data;
};
NS_DECLARE_JSON(PowerStatusResponseTaskArray);

struct PowerStatusResponse {
    std::vector<PowerStatusResponseTaskArray> taskArray;
};
NS_DECLARE_JSON(PowerStatusResponse);

// ---- solid-state power ----------------------------------------------------------------------

// Whether the terminal has solid-state power control.
struct IsExistSolidPowerTaskArrayData {
    bool isExist = false;
    std::int32_t orderId = 0;
};
NS_DECLARE_JSON(IsExistSolidPowerTaskArrayData);

struct IsExistSolidPowerTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::int32_t errorCode = 0;
    std::int32_t status = 0;
    IsExistSolidPowerTaskArrayData data;
};
NS_DECLARE_JSON(IsExistSolidPowerTaskArray);

struct IsExistSolidPowerResponseInfo {
    std::string currentTime;
    std::vector<IsExistSolidPowerTaskArray> taskArray;
};
NS_DECLARE_JSON(IsExistSolidPowerResponseInfo);

} // namespace ns
