/*
 * Checks the JSON forms of the resolution and mode records. A table gives each record's keys,
 * split into required and optional, and one loop runs the shared checks over it. A second test
 * reads and writes literal texts to pin values and key order.
 */
#include "records/resolution/resolutionrecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::sampledCase;

namespace {

const testsupport::RecordCase cases[] = {
    sampledCase<ns::RequestInfo>("RequestInfo", {"displayMode"}, {}, {"displayMode"}),
    sampledCase<ns::ResolutionData>("ResolutionData", {"displayMode", "width", "height"},
        {"displayMode", "width", "height"}, {}),
    sampledCase<ns::ResolutionInfo>("ResolutionInfo", {"displayMode", "resolutionValue"}, {},
        {"displayMode", "resolutionValue"}),
    sampledCase<ns::ModeInfo>("ModeInfo", {"value"}, {}, {"value"}),
};

} // namespace

TEST(ResolutionRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    testsupport::checkWriterTargets<ns::ResolutionData>("ResolutionData");
}

TEST(ResolutionRecords, CustomResolutionKeyOrder)
{
    // The text names height first and displayMode last, yet the output is sorted by key, since
    // nlohmann::json keeps object members in a sorted map by default.
    ns::ResolutionData data;
    ns::from_json(json::parse(R"({"height":720,"width":1280,"displayMode":1})"), data);
    EXPECT_EQ(data.width, 1280);
    EXPECT_EQ(data.height, 720);
    json j;
    ns::to_json(j, data);
    EXPECT_EQ(j.dump(), R"({"displayMode":1,"height":720,"width":1280})");

    ns::ResolutionInfo info;
    ns::from_json(json::parse(R"({"resolutionValue":"1280X720p-60"})"), info);
    EXPECT_EQ(info.resolutionValue, "1280X720p-60");
    // The key is optional and absent here, so the member keeps its initial 0.
    EXPECT_EQ(info.displayMode, 0);
}
