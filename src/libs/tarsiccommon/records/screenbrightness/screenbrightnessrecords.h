#pragma once

// Screen brightness requests: a manual ratio, the brightness policy in its fractional and
// whole-number forms, the keyed-command brightness-adjustment request and the terminal's reply
// to the manual-brightness query.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"
#include "records/ratio/ratiorecords.h"
#include "records/segment/segmentrecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// The ratio to set and the caller's source; the source is read only when present.
struct ScreenBrightnessInfo {
    float ratio = 0.0f;
    Source source;
};
NS_DECLARE_JSON(ScreenBrightnessInfo);

// The host's request of setScreenBrightness.
struct ScreenBrightness {
    std::string sn;
    ScreenBrightnessInfo screenBrightnessInfo;
};
NS_DECLARE_JSON(ScreenBrightness);

// The host's request of getBrightnessPolicy.
struct ScreenBrightnessPolicy {
    std::string sn;
    BrightnessPolicyInfo brightnessPolicyInfo;
};
NS_DECLARE_JSON(ScreenBrightnessPolicy);

// A brightness policy. The segment table is read only when present and written only when it
// holds segments.
struct ScreenBrightnessPolicyTaskInfo {
    std::string type;
    Source source;
    bool enable = false;
    std::vector<Conditions> conditions;
    SegmentConfig segmentConfig;
    std::string timeStamp;
};
NS_DECLARE_JSON(ScreenBrightnessPolicyTaskInfo);

struct ScreenBrightnessPolicyTaskInfoInt {
    std::string type;
    Source source;
    bool enable = false;
    std::vector<ConditionsInt> conditions;
    SegmentConfigInt segmentConfig;
    std::string timeStamp;
};
NS_DECLARE_JSON(ScreenBrightnessPolicyTaskInfoInt);

// The host's request of setBrightnessPolicy, for terminals that take fractional values.
struct ScreenBrightnessPolicyDetail {
    std::string sn;
    ScreenBrightnessPolicyTaskInfo taskInfo;
};
NS_DECLARE_JSON(ScreenBrightnessPolicyDetail);

// The same request for terminals that take whole numbers only.
struct ScreenBrightnessPolicyDetailInt {
    std::string sn;
    ScreenBrightnessPolicyTaskInfoInt taskInfo;
};
NS_DECLARE_JSON(ScreenBrightnessPolicyDetailInt);

// One task of the terminal's reply to the manual-brightness query.
struct ScreenBrightnessResponseTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::int32_t status = 0;
    std::int16_t errorCode = 0;
    RatioResponse0x99 data;
};
NS_DECLARE_JSON(ScreenBrightnessResponseTaskArray);

// The terminal's reply to the manual-brightness query.
struct ScreenBrightnessResponseData {
    std::string currentTime;
    std::vector<ScreenBrightnessResponseTaskArray> taskArray;
};
NS_DECLARE_JSON(ScreenBrightnessResponseData);

// The host's request of setPolicyBrightnessFor0x99.
struct SetBrightnessAdjustDataInfo {
    std::string sn;
    BrightnessAdjustDataDetail taskInfo;
};
NS_DECLARE_JSON(SetBrightnessAdjustDataInfo);

// One task of the keyed-command brightness-adjustment request.
struct SetBrightnessAdjustTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    BrightnessAdjustDataDetail data;
};
NS_DECLARE_JSON(SetBrightnessAdjustTaskArray);

// The keyed-command brightness-adjustment request.
struct SetBrightnessAdjustRequest {
    Source source;
    std::vector<SetBrightnessAdjustTaskArray> taskArray;
};
NS_DECLARE_JSON(SetBrightnessAdjustRequest);

// The host's request of setManualBrightnessFor0x99.
struct setScreenBrightness {
    std::string sn;
    Ratio0x99 data;
};
NS_DECLARE_JSON(setScreenBrightness);

} // namespace ns
