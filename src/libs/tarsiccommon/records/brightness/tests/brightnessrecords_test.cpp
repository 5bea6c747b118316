/*
 * Checks how the brightness records are read from JSON and written back. A table hands one row per
 * record to checkNullCase, and the tests after it cover what depends on context: which members a
 * partial report resets or keeps, when "segmentConfig" is written, and how a nested request fails.
 * Expected errors are compared as the text that jsonFailure returns for the read it runs.
 */
#include "records/brightness/brightnessrecords.h"
#include "records/segment/segmentrecords.h"

#include "recordnullcheck.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::nullCase;
using testsupport::written;

namespace {

// The inner braces around a lone value make a JSON array, so "cron" and "args" are lists of one
// element here.
const json condition = {{"type", 1}, {"cron", {"0 0 8 * * ?"}}, {"startTime", "08:00"},
    {"endTime", "20:00"}, {"args", {1}}, {"enable", true}};
// Two samples are needed because the segment tables differ: the reported policy gets a whole
// screen brightness (25), the written policy a fractional one (2.5).
const json segmentInt = {{"environmentBrightness", 10}, {"screenBrightness", 25}};
const json segment = {{"environmentBrightness", 10}, {"screenBrightness", 2.5}};

// Rows with lists also pass sample values, so a filled element gets read. The "args" sample {1,
// "x"} mixes a number and a string, which only BrightnessAdjustDataDetail is given.
const testsupport::NullCase cases[] = {
    nullCase<ns::BrightnessAdjustModeInfo>(
        "BrightnessAdjustModeInfo", {"type", "source", "mode"}, {"mode"}, {"type", "source"}),
    nullCase<ns::BrightnessAdjustMode>("BrightnessAdjustMode", {"sn", "brightnessAdjustModeInfo"},
        {"sn", "brightnessAdjustModeInfo"}, {}),
    nullCase<ns::BrightnessPolicyInfo>(
        "BrightnessPolicyInfo", {"isSupportCompleteCron"}, {"isSupportCompleteCron"}, {}),
    nullCase<ns::BrightnessAdjustDataDetail>("BrightnessAdjustDataDetail",
        {"enable", "conditions", "segmentConfig", "timeStamp"},
        {"enable", "conditions", "segmentConfig", "timeStamp"}, {}, {},
        {{"conditions", {condition}},
            {"segmentConfig", {{"args", {1, "x"}}, {"segments", {segment}}}}}),
    // "source" is required, but a report without it reads it in its start state.
    nullCase<ns::DataResponse0x99>("DataResponse0x99",
        {"source", "enable", "conditions", "timeStamp"}, {},
        {"enable", "conditions", "segmentConfig", "timeStamp"}, {"source"},
        {{"conditions", {condition}},
            {"segmentConfig", {{"args", {1}}, {"segments", {segmentInt}}}}}),
    nullCase<ns::GetEnvironmentBrightnessInfo>("GetEnvironmentBrightnessInfo", {"sn"}, {"sn"}, {}),
    nullCase<ns::GetEnvironmentBrightnessReturnData>(
        "GetEnvironmentBrightnessReturnData", {"value"}, {"value"}, {}),
};

} // namespace

TEST(BrightnessRecords, Table)
{
    for (const auto& c : cases)
        testsupport::checkNullCase(c);
}

TEST(BrightnessRecords, ReportedPolicyReadsWhatItHas)
{
    // The record is filled first, so a member that is kept can be told from one that is reset. The
    // source {1, 2} means type 1, platform 2; reading {"type": 3} gives type 3 and platform 0, not
    // the old 2.
    ns::DataResponse0x99 policy;
    policy.enable = true;
    policy.timeStamp = "t0";
    policy.source = {1, 2};
    ns::from_json(json {{"source", {{"type", 3}}}}, policy);
    EXPECT_TRUE(policy.enable);
    EXPECT_EQ(policy.timeStamp, "t0");
    EXPECT_EQ(policy.source.type, 3);
    EXPECT_EQ(policy.source.platform, 0) << "a present source starts afresh";

    // An absent "source" is reset as well, while the absent "timeStamp" keeps "t0".
    policy.source = {1, 2};
    ns::from_json(json::object(), policy);
    EXPECT_EQ(policy.source.type, 0);
    EXPECT_EQ(policy.source.platform, 0);
    EXPECT_EQ(policy.timeStamp, "t0");
}

TEST(BrightnessRecords, SegmentConfigWrittenOnlyWithSegments)
{
    // Set args and an optical-failure brightness are not enough to get the section written; the
    // segment list alone decides. The dumped text can be compared as a whole because
    // nlohmann::json keeps object keys sorted.
    ns::DataResponse0x99 policy;
    policy.segmentConfig.args = {1, 2};
    policy.segmentConfig.opticalFailureInfo.screenBrightness = 40;
    const json without = written(policy);
    EXPECT_EQ(without.dump(),
        R"({"conditions":[],"enable":false,"source":{"platform":0,"type":0},)"
        R"("timeStamp":""})");

    policy.segmentConfig.segments.push_back({5, 50});
    const json with = written(policy);
    ASSERT_TRUE(with.contains("segmentConfig"));
    EXPECT_EQ(with["segmentConfig"]["segments"],
        json::parse(R"([{"environmentBrightness":5,)"
                    R"("screenBrightness":50}])"));

    // Read back, the policy writes the same.
    ns::DataResponse0x99 back;
    ns::from_json(with, back);
    EXPECT_EQ(written(back), with);
}

TEST(BrightnessRecords, AdjustModeRequestAndPayload)
{
    ns::BrightnessAdjustMode request;
    ns::from_json(
        json::parse(R"({"sn":"SN1","brightnessAdjustModeInfo":{"mode":"AUTO"}})"), request);
    EXPECT_EQ(request.brightnessAdjustModeInfo.mode, "AUTO");

    // The module fills in the kind and the SDK's source before sending the payload.
    request.brightnessAdjustModeInfo.type = "SCREEN_BRIGHTNESS";
    request.brightnessAdjustModeInfo.source = {0, 2};
    EXPECT_EQ(written(request.brightnessAdjustModeInfo).dump(),
        R"({"mode":"AUTO","source":{"platform":2,"type":0},"type":"SCREEN_BRIGHTNESS"})");

    // The "type" in this message is the library's word for a JSON type, not the key: the nested
    // object lacks "mode", which is then reported as a null where a string is needed.
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(
            json::parse(R"({"sn":"SN1","brightnessAdjustModeInfo":{"type":"X"}})"), request);
    }),
        "[json.exception.type_error.302] type must be string, but is null");
}

TEST(BrightnessRecords, WrittenPolicyNeedsEveryKey)
{
    // The segment table here holds only "args", so a table without "segments" is accepted.
    const json detail = {{"enable", true}, {"conditions", json::array()},
        {"segmentConfig", {{"args", json::array()}}}, {"timeStamp", "t"}};
    ns::BrightnessAdjustDataDetail policy;
    ns::from_json(detail, policy);
    EXPECT_TRUE(policy.conditions.empty());

    for (const char* key : {"enable", "conditions", "segmentConfig", "timeStamp"}) {
        // Each round starts from a full copy, so exactly one key is missing; an empty failure text
        // would mean that the read succeeded.
        json input = detail;
        input.erase(key);
        EXPECT_NE(jsonFailure([&] { ns::from_json(input, policy); }), "") << key;
    }
    json notArray = detail;
    notArray["conditions"] = json::object();
    EXPECT_EQ(jsonFailure([&] { ns::from_json(notArray, policy); }),
        "[json.exception.type_error.302] type must be array, but is object");
}
