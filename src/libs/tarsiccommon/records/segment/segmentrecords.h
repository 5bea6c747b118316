#pragma once

// Brightness segment tables and the timed conditions of a brightness policy, each in a
// fractional and a whole-number form. A segment table leaves out its optical-failure brightness
// while it holds the "not set" mark (-1), and its segment list while it is empty.

#include "records/engine/recorddecl.h"
#include "records/opticalfailure/opticalfailurerecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One segment: the screen brightness that goes with an environment brightness.
struct Segments {
    std::int32_t environmentBrightness = 0;
    double screenBrightness = 0.0;
};
NS_DECLARE_JSON(Segments);

// The whole-number form of a segment.
struct SegmentsInt {
    std::int32_t environmentBrightness = 0;
    std::int32_t screenBrightness = 0;
};
NS_DECLARE_JSON(SegmentsInt);

// The segment table of a brightness policy: its arguments (any JSON values), its segments and
// the screen brightness to use when the light sensor fails.
struct SegmentConfig {
    std::vector<nlohmann::json> args;
    std::vector<Segments> segments;
    OpticalFailureInfo opticalFailureInfo;
};
NS_DECLARE_JSON(SegmentConfig);

struct SegmentConfigInt {
    std::vector<std::int32_t> args;
    std::vector<SegmentsInt> segments;
    OpticalFailureInfoInt opticalFailureInfo;
};
NS_DECLARE_JSON(SegmentConfigInt);

// One timed condition of a brightness policy.
struct Conditions {
    std::int32_t type = 0;
    std::vector<std::string> cron;
    std::string startTime;
    std::string endTime;
    std::vector<nlohmann::json> args;
    std::vector<Segments> segments;
    OpticalFailureInfo opticalFailureInfo;
    bool enable = false;
};
NS_DECLARE_JSON(Conditions);

struct ConditionsInt {
    std::int32_t type = 0;
    std::vector<std::string> cron;
    std::string startTime;
    std::string endTime;
    std::vector<std::int32_t> args;
    std::vector<SegmentsInt> segments;
    OpticalFailureInfoInt opticalFailureInfo;
    bool enable = false;
};
NS_DECLARE_JSON(ConditionsInt);

// Whether a terminal takes complete cron texts in its brightness policy.
struct BrightnessPolicyInfo {
    bool isSupportCompleteCron = false;
};
NS_DECLARE_JSON(BrightnessPolicyInfo);

// A brightness policy as it is sent to a terminal.
struct BrightnessAdjustDataDetail {
    bool enable = false;
    std::vector<Conditions> conditions;
    SegmentConfig segmentConfig;
    std::string timeStamp;
};
NS_DECLARE_JSON(BrightnessAdjustDataDetail);

} // namespace ns
