/*
 * Checks how the segment, segment-configuration, condition and policy records are read from and
 * written to JSON. Two tables put the record types through the shared testsupport checks, one for
 * records that reject an absent required key and one for records that read it as null. The later
 * tests pin finer rules: when segments and opticalFailureInfo are written, which number types are
 * accepted, and what a target keeps after an absent key or a failed read. Failure texts are
 * compared word for word, so they also fix which JSON library exception is thrown.
 */
#include "records/segment/segmentrecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

using json = nlohmann::json;
using testsupport::sampledCase;

namespace {

const json kSegments = {{"segments", {{{"environmentBrightness", 3}, {"screenBrightness", 12.5}}}},
    {"opticalFailureInfo", {{"enable", true}, {"screenBrightness", 40.5}}}};
// Same shape as kSegments but with whole numbers, so a record that stores integers can return what
// it was given.
const json kSegmentsInt = {{"segments", {{{"environmentBrightness", 3}, {"screenBrightness", 12}}}},
    {"opticalFailureInfo", {{"enable", true}, {"screenBrightness", 40}}}};

// Compares key names alone, without values, so a record holding NaN can be checked although NaN
// does not equal itself.
std::set<std::string> keysOf(const json& j)
{
    std::set<std::string> keys;
    for (const auto& item : j.items())
        keys.insert(item.key());
    return keys;
}

} // namespace

TEST(SegmentRecords, Table)
{
    // The configuration rows name segments and opticalFailureInfo as optional and leave them out
    // of the first key set, because a default configuration writes just "args". The patch supplies
    // both so that they take part in the check.
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::Segments>("Segments", {"environmentBrightness", "screenBrightness"},
            {"environmentBrightness", "screenBrightness"}, {}),
        sampledCase<ns::SegmentsInt>("SegmentsInt", {"environmentBrightness", "screenBrightness"},
            {"environmentBrightness", "screenBrightness"}, {}),
        sampledCase<ns::SegmentConfig>(
            "SegmentConfig", {"args"}, {"args"}, {"segments", "opticalFailureInfo"}, kSegments),
        sampledCase<ns::SegmentConfigInt>("SegmentConfigInt", {"args"}, {"args"},
            {"segments", "opticalFailureInfo"}, kSegmentsInt),
    };
    testsupport::checkTable(rows);
}

// The conditions and policy details read an absent required key as null.
TEST(SegmentRecords, AbsentAsNullTable)
{
    // The six keys that a default condition writes; segments and opticalFailureInfo join them when
    // they are set.
    const std::set<std::string> conditionKeys
        = {"type", "cron", "startTime", "endTime", "args", "enable"};
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::Conditions>("Conditions", conditionKeys, {"type", "enable"},
            {"cron", "startTime", "endTime", "args", "segments", "opticalFailureInfo"},
            [] {
                json patch = kSegments;
                // Braces around a single string make a JSON array with one element, which is the
                // form "cron" has in the record.
                patch["cron"] = {"0 0 8 * * ?"};
                // Arguments of this variant may mix a number, a text and null; the Int variant
                // below gets numbers alone.
                patch["args"] = {1, "a", nullptr};
                return patch;
            }()),
        sampledCase<ns::ConditionsInt>("ConditionsInt", conditionKeys, {"type", "enable"},
            {"cron", "startTime", "endTime", "args", "segments", "opticalFailureInfo"},
            [] {
                json patch = kSegmentsInt;
                patch["args"] = {1, 2};
                return patch;
            }()),
        sampledCase<ns::BrightnessPolicyInfo>(
            "BrightnessPolicyInfo", {"isSupportCompleteCron"}, {"isSupportCompleteCron"}, {}),
        sampledCase<ns::BrightnessAdjustDataDetail>("BrightnessAdjustDataDetail",
            {"enable", "conditions", "segmentConfig", "timeStamp"},
            {"enable", "conditions", "segmentConfig", "timeStamp"}, {},
            {{"conditions", {testsupport::sampleOf<ns::Conditions>(kSegments)}}}),
    };
    testsupport::checkTable(rows, testsupport::Absent::readsNull);

    ns::Conditions condition;
    // The absent "enable" is read as null, so the failure is a type error about a boolean and not
    // a missing-key error.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"type", 1}}, condition);
    }),
        "[json.exception.type_error.302] type must be boolean, but is null");
    EXPECT_EQ(condition.type, 1) << "keys read before the failure keep their values";
    ns::BrightnessAdjustDataDetail detail;
    // The absent "segmentConfig" also becomes null. Null is then handed on to the reader of the
    // nested record, which fails on its own key lookup, hence the different exception.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"enable", true}, {"conditions", json::array()}}, detail);
    }),
        "[json.exception.type_error.305] cannot use operator[] with a string argument with null");
}

TEST(SegmentRecords, OpticalFailureAndSegmentsAreWrittenOnlyWhenSet)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double brightness;
        int segments;
        std::set<std::string> keys;
    };
    // Exactly -1 means "not set" for the brightness. The value -1.5 is written although it is
    // negative, 0.0 is written because it is a real value, and NaN is written because it compares
    // unequal to -1. Segments are written when the list is not empty, independently of the
    // brightness.
    for (const Case& c : {Case {-1.0, 0, {"args"}}, Case {-1.0, 2, {"args", "segments"}},
             Case {0.0, 0, {"args", "opticalFailureInfo"}},
             Case {nan, 0, {"args", "opticalFailureInfo"}},
             Case {-1.5, 1, {"args", "opticalFailureInfo", "segments"}}}) {
        SCOPED_TRACE(c.brightness);
        ns::SegmentConfig config;
        config.opticalFailureInfo.screenBrightness = c.brightness;
        config.segments.resize(c.segments);
        json j;
        ns::to_json(j, config);
        EXPECT_EQ(keysOf(j), c.keys);

        ns::Conditions condition;
        condition.opticalFailureInfo.screenBrightness = c.brightness;
        condition.segments.resize(c.segments);
        json k;
        ns::to_json(k, condition);
        std::set<std::string> expected = {"type", "cron", "startTime", "endTime", "args", "enable"};
        // A condition follows the same omission rule as a configuration, so its expected keys are
        // the six fixed ones plus the keys of the case; "args" is in both and the set absorbs the
        // duplicate.
        for (const auto& key : c.keys)
            expected.insert(key);
        EXPECT_EQ(keysOf(k), expected);
        if (k.contains("opticalFailureInfo")) {
            EXPECT_EQ(keysOf(k["opticalFailureInfo"]),
                (std::set<std::string> {"enable", "screenBrightness"}));
        }
    }
    // The integer records use the same marker: -1 is left out, while 0 and 255 are written.
    for (int brightness : {-1, 0, 255}) {
        SCOPED_TRACE(brightness);
        ns::SegmentConfigInt config;
        config.opticalFailureInfo.screenBrightness = brightness;
        ns::ConditionsInt condition;
        condition.opticalFailureInfo.screenBrightness = brightness;
        json j, k;
        ns::to_json(j, config);
        ns::to_json(k, condition);
        EXPECT_EQ(j.contains("opticalFailureInfo"), brightness != -1);
        EXPECT_EQ(k.contains("opticalFailureInfo"), brightness != -1);
        EXPECT_FALSE(j.contains("segments"));
    }
    // A default record has brightness -1 and no segments, so both optional keys are missing from
    // the text.
    EXPECT_EQ(testsupport::writtenText(ns::SegmentConfigInt {}), R"({"args":[]})");
    EXPECT_EQ(testsupport::writtenText(ns::SegmentConfig {}), R"({"args":[]})");
    // Keys appear in alphabetical order because the JSON library's default object is a sorted map,
    // not because of the order of the fields.
    EXPECT_EQ(testsupport::writtenText(ns::Conditions {}),
        R"({"args":[],"cron":[],"enable":false,"endTime":"","startTime":"","type":0})");
    // An omitted key already in the target stays as it was.
    json target = {{"segments", "kept"}};
    // Writing fills the given object in place, so a json value reused for several records can
    // carry "segments" over from an earlier one.
    ns::to_json(target, ns::SegmentConfig {});
    EXPECT_EQ(target["segments"], "kept");
}

TEST(SegmentRecords, ArgumentsAndSegmentValues)
{
    const json source = {{"args", {1, "a", nullptr}}};
    ns::SegmentConfig config;
    ns::from_json(source, config);
    ASSERT_EQ(config.args.size(), 3u);
    // The configuration keeps its arguments as they came, whatever their types, so they compare
    // equal to the source again.
    EXPECT_EQ(json(config.args), source["args"]);
    ns::SegmentConfigInt whole;
    // The Int variant fails on "a", the second argument, before it gets to the null behind it.
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(source, whole); }),
        "[json.exception.type_error.302] type must be number, but is string");
    ns::ConditionsInt condition;
    EXPECT_EQ(testsupport::jsonFailure([&] {
        // "type" and "enable" are given so that the failure comes from "args"; if absent, they
        // would be read as null and fail first with another text.
        ns::from_json(json {{"type", 1}, {"enable", true}, {"args", {1, "a"}}}, condition);
    }),
        "[json.exception.type_error.302] type must be number, but is string");

    const auto segment = testsupport::readText<ns::Segments>(
        R"({"environmentBrightness":12.5,"screenBrightness":12.5})");
    // The integer field drops the fraction, 12.5 to 12, without an error, while the double beside
    // it keeps 12.5.
    EXPECT_EQ(segment.environmentBrightness, 12);
    EXPECT_EQ(segment.screenBrightness, 12.5);
    ns::Segments fromBoolean;
    // A boolean is not taken as 1.0 for the double field, although JSON numbers with or without a
    // fraction are accepted.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"environmentBrightness", 1}, {"screenBrightness", true}}, fromBoolean);
    }),
        "[json.exception.type_error.302] type must be number, but is boolean");
}

TEST(SegmentRecords, AbsentOptionalTablesKeepTheirValues)
{
    ns::SegmentConfig fresh;
    ns::from_json(json {{"args", json::array()}}, fresh);
    // The default -1.0 survives the read, so this record would again be written without
    // "opticalFailureInfo".
    EXPECT_EQ(fresh.opticalFailureInfo.screenBrightness, -1.0);
    EXPECT_TRUE(fresh.segments.empty());

    ns::SegmentConfig kept;
    kept.opticalFailureInfo.screenBrightness = 30.0;
    kept.segments.push_back({1, 2.0});
    // Absent optional keys do not reset the target: the brightness of 30.0 and the one segment
    // stay, while "args" is read from the input.
    ns::from_json(json {{"args", {5}}}, kept);
    EXPECT_EQ(kept.opticalFailureInfo.screenBrightness, 30.0);
    ASSERT_EQ(kept.segments.size(), 1u);
    ASSERT_EQ(kept.args.size(), 1u);

    // A present optical-failure record needs both of its keys.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(
            json {{"args", json::array()}, {"opticalFailureInfo", {{"enable", true}}}}, kept);
    }),
        "[json.exception.out_of_range.403] key 'screenBrightness' not found");
    // The failed nested read did not touch the brightness stored earlier.
    EXPECT_EQ(kept.opticalFailureInfo.screenBrightness, 30.0);
}
