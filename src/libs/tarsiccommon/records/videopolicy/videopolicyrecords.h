#pragma once

// The source-out mode that a terminal reports, and the timed video-source policy: the host's
// request, the keyed-command body sent to set it, and the terminal's report of it.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// ---- source-out mode ----------------------------------------------------------------------

// The mode that a reply task reports.
struct PolicySourceOutModeTaskArrayData {
    std::string currentSourceOutMode;
    std::int32_t orderId = 0;
};
NS_DECLARE_JSON(PolicySourceOutModeTaskArrayData);

struct PolicySourceOutModeTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::int32_t errorCode = 0;
    std::int32_t status = 0;
    PolicySourceOutModeTaskArrayData data;
};
NS_DECLARE_JSON(PolicySourceOutModeTaskArray);

// The terminal's reply to the source-out-mode query.
struct PolicySourceOutModeInfo {
    std::string currentTime;
    std::vector<PolicySourceOutModeTaskArray> taskArray;
};
NS_DECLARE_JSON(PolicySourceOutModeInfo);

// ---- video-source policy --------------------------------------------------------------------

// One timed video-source switch: one cron text, the video source it selects (a number) and
// whether it is on.
struct PolicyVideoSetCondition {
    std::string cron;
    std::int32_t source = 0;
    bool enable = false;
};
NS_DECLARE_JSON(PolicyVideoSetCondition);

struct PolicyVideoSetData {
    bool enable = false;
    std::vector<PolicyVideoSetCondition> conditions;
};
NS_DECLARE_JSON(PolicyVideoSetData);

// The host's policy request.
struct PolicyVideoSetRequset {
    std::string sn;
    PolicyVideoSetData data;
};
NS_DECLARE_JSON(PolicyVideoSetRequset);

// One task of the keyed-command body. Written only.
struct PolicyVideoSetTaskFor0x99 {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    PolicyVideoSetData data;
};
NS_DECLARE_WRITER(PolicyVideoSetTaskFor0x99);

// The keyed-command body that sets the policy. Written only.
struct PolicyVideoSetRequestFor0x99 {
    Source source;
    std::vector<PolicyVideoSetTaskFor0x99> taskArray;
};
NS_DECLARE_WRITER(PolicyVideoSetRequestFor0x99);

// The policy that the terminal reports, with its scaling flag, picture offset, video mode and
// current source.
struct PolicyVideoStatusResponseData {
    std::vector<PolicyVideoSetCondition> conditions;
    bool enable = false;
    bool isScale = false;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::int32_t videoMode = 0;
    std::int32_t videoSource = 0;
    std::int32_t orderId = 0;
};
NS_DECLARE_JSON(PolicyVideoStatusResponseData);

struct PolicyVideoStatusResponseTask {
    std::int32_t action = 0;
    std::int32_t errorCode = 0;
    std::int32_t orderId = 0;
    std::int32_t status = 0;
    std::string type;
    PolicyVideoStatusResponseData data;
};
NS_DECLARE_JSON(PolicyVideoStatusResponseTask);

// The terminal's reply to the policy query.
struct PolicyVideoStatusResponseInfo {
    std::vector<PolicyVideoStatusResponseTask> taskArray;
};
NS_DECLARE_JSON(PolicyVideoStatusResponseInfo);

} // namespace ns
