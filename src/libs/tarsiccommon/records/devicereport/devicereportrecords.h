#pragma once

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

// Screenshot size, traffic figures and solution-transfer records offered to hosts. The
// solution request and its answer are read and written with the same keys.

namespace ns {

struct ScreenShot {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string type;
};
NS_DECLARE_JSON(ScreenShot);

// One traffic figure; both keys are required.
struct TrafficData {
    std::string type;
    std::int32_t size = 0;
};
NS_DECLARE_JSON(TrafficData);

// The traffic figures of one date; "date" is required, "traffics" is appended to.
struct TrafficInfo {
    std::string date;
    std::vector<TrafficData> traffics;
};
NS_DECLARE_JSON(TrafficInfo);

struct Solution {
    std::string name;
    std::string identifier;
};
NS_DECLARE_JSON(Solution);

// A request to start transferring a solution. "source" is a plain number here and
// "solutions" one solution object.
struct SolutionStart {
    std::string deviceIdentifier;
    std::int32_t totalSize = 0;
    std::string type;
    std::int32_t source = 0;
    bool local = false;
    Solution solutions;
};
NS_DECLARE_JSON(SolutionStart);

struct AppliedInfo {
    std::string name;
    std::string identifier;
    std::string uploadUrl;
    std::int32_t source = 0;
    std::int32_t statusCode = 0;
};
NS_DECLARE_JSON(AppliedInfo);

// The answer to ns::SolutionStart; "appliedInfos" is one object.
struct SolutionStartResponse {
    bool canTranster = false;
    std::string uploadMediaUrl;
    std::int32_t errorCode = 0;
    AppliedInfo appliedInfos;
};
NS_DECLARE_JSON(SolutionStartResponse);

} // namespace ns
