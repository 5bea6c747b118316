#pragma once

// The conditions and the segment table of a brightness policy as a terminal reports it. Their
// writers leave out an empty segment list and an optical-failure setting that holds the "not
// set" mark (-1), so a reply that lacked them is written again without them.

#include "records/engine/recorddecl.h"
#include "records/opticalfailure/opticalfailurerecords.h"
#include "records/segment/segmentrecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One condition of a reported brightness policy. "type" and "enable" are required on reading,
// the other keys optional.
struct PolicyBrightnessResponseConditions {
    std::int32_t type = 0;
    std::vector<std::string> cron;
    std::string startTime;
    std::string endTime;
    std::vector<std::int32_t> args;
    std::vector<Segments> segments;
    OpticalFailureInfo opticalFailureInfo;
    bool enable = false;
};
NS_DECLARE_JSON(PolicyBrightnessResponseConditions);

// The segment table of a reported brightness policy; "args" is required on reading.
struct PolicyBrightnessResponseSegmentConfig {
    std::vector<std::int32_t> args;
    std::vector<SegmentsInt> segments;
    OpticalFailureInfoInt opticalFailureInfo;
};
NS_DECLARE_JSON(PolicyBrightnessResponseSegmentConfig);

} // namespace ns
