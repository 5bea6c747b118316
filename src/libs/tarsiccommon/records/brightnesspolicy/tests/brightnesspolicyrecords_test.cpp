/*
 * Checks reading and writing of the reported brightness policy's conditions and segment table. The
 * table runs both records through the shared record and failure-text checks; the two tests after
 * it pin down when "segments" and "opticalFailureInfo" are written and which absent keys make a
 * read fail.
 */
#include "records/brightnesspolicy/brightnesspolicyrecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::sampledCase;

namespace {

// Brightness 0 differs from the -1 mark, so this setting counts as set and is written back.
const json optical = {{"enable", true}, {"screenBrightness", 0}};

// The first key set leaves out "segments" and "opticalFailureInfo", because a record in its start
// state does not write them; they appear only among the optional keys and in the samples.
const testsupport::RecordCase cases[] = {
    sampledCase<ns::PolicyBrightnessResponseConditions>("PolicyBrightnessResponseConditions",
        {"type", "cron", "startTime", "endTime", "args", "enable"}, {"type", "enable"},
        {"cron", "startTime", "endTime", "args", "segments", "opticalFailureInfo"},
        {{"cron", {"0 0 8 * * ?"}}, {"args", {1, 2}},
            {"segments", {{{"environmentBrightness", 10}, {"screenBrightness", 20.5}}}},
            {"opticalFailureInfo", optical}}),
    sampledCase<ns::PolicyBrightnessResponseSegmentConfig>("PolicyBrightnessResponseSegmentConfig",
        {"args"}, {"args"}, {"segments", "opticalFailureInfo"},
        {{"args", {3}}, {"segments", {{{"environmentBrightness", 10}, {"screenBrightness", 20}}}},
            {"opticalFailureInfo", {{"enable", true}, {"screenBrightness", 40}}}}),
};

// Keys come out in sorted order, as nlohmann::json stores them, so an expected list must be
// alphabetical.
json keysOf(const json& j)
{
    json keys = json::array();
    for (const auto& item : j.items())
        keys.push_back(item.key());
    return keys;
}

} // namespace

TEST(BrightnessPolicyRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    testsupport::checkWriterTargets<ns::PolicyBrightnessResponseConditions>(
        "PolicyBrightnessResponseConditions");
}

TEST(BrightnessPolicyRecords, ConditionLeavesOutUnsetParts)
{
    ns::PolicyBrightnessResponseConditions cond;
    json j;
    ns::to_json(j, cond);
    EXPECT_EQ(keysOf(j), json({"args", "cron", "enable", "endTime", "startTime", "type"}));

    // Setting only the brightness is enough to bring the whole object back, including "enable"
    // with its start value false.
    cond.opticalFailureInfo.screenBrightness = 0;
    json k;
    ns::to_json(k, cond);
    EXPECT_EQ(k["opticalFailureInfo"], (json {{"enable", false}, {"screenBrightness", 0.0}}));

    // A list element read without the setting is written again without it.
    ns::PolicyBrightnessResponseConditions element;
    ns::from_json(json::parse(R"({"type":1,"enable":true,"cron":["0 0 8 * * ?"]})"), element);
    EXPECT_EQ(element.opticalFailureInfo.screenBrightness, -1.0);
    json again;
    ns::to_json(again, element);
    EXPECT_FALSE(again.contains("opticalFailureInfo"));
    EXPECT_FALSE(again.contains("segments"));

    for (const char* key : {"type", "enable"}) {
        json without = json::parse(R"({"type":1,"enable":true})");
        without.erase(key);
        EXPECT_EQ(jsonFailure([&] { ns::from_json(without, element); }),
            testsupport::missingKeyText(key));
    }
}

TEST(BrightnessPolicyRecords, SegmentConfig)
{
    ns::PolicyBrightnessResponseSegmentConfig config;
    // A present segment list does not make up for the missing "args".
    EXPECT_EQ(jsonFailure([&] { ns::from_json(json::parse(R"({"segments":[]})"), config); }),
        testsupport::missingKeyText("args"));

    ns::from_json(
        json::parse(R"({"args":[1],"opticalFailureInfo":{"enable":true,"screenBrightness":-1}})"),
        config);
    // The setting was read, "enable" included, yet the output below lacks it: the writer looks
    // only at the brightness, and -1 means not set.
    EXPECT_TRUE(config.opticalFailureInfo.enable);
    json j;
    ns::to_json(j, config);
    EXPECT_EQ(j.dump(), R"({"args":[1]})");

    config.segments.push_back({5, 6});
    config.opticalFailureInfo.screenBrightness = 30;
    json k;
    ns::to_json(k, config);
    EXPECT_EQ(k.dump(),
        R"({"args":[1],"opticalFailureInfo":{"enable":true,"screenBrightness":30},)"
        R"("segments":[{"environmentBrightness":5,"screenBrightness":6}]})");
}
