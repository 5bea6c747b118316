/*
 * Checks the JSON form of the audio-list records, the schedule constraints and the
 * screen-brightness conditions. A table runs every listed record through the shared null and
 * absence checks; the remaining tests look at conditional keys, error texts, start values and list
 * replacement. Several tests read more than once into the same object on purpose, because what an
 * absent key keeps shows only on a record that already holds values, so the order of those reads
 * matters.
 */
#include "records/audiolist/audiolistrecords.h"
#include "records/scene/scenerecords.h"
#include "records/screenpower/screenpowerrecords.h"
#include "records/segment/segmentrecords.h"

#include "recordnullcheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using json = nlohmann::json;
using testsupport::nullCase;
using testsupport::written;

namespace {

// Every value differs from the member's start value, such as enable false against true and
// duration 12000 against -1, so a key that is not read shows up as a difference.
const json entry = {{"id", 3}, {"mid", 4}, {"name", "a.mp3"}, {"dataSource", "/media/a.mp3"},
    {"originalDataSource", "C:/a.mp3"}, {"duration", 12000}, {"enable", false}};
// Already a one-element array, so it is used as the value of "cron" without further braces.
const json cron = {"0 0 8 ? * 1,2,3"};
const json segment = {{"environmentBrightness", 10}, {"screenBrightness", 2.5}};
// The integer variant gets a whole number, where the sample above has the fraction 2.5.
const json segmentInt = {{"environmentBrightness", 10}, {"screenBrightness", 25}};
const std::set<std::string> conditionKeys
    = {"type", "cron", "startTime", "endTime", "args", "segments", "opticalFailureInfo", "enable"};
// The keys a condition may lack on reading; "type" and "enable" are the other two and are
// required.
const std::set<std::string> conditionOptional
    = {"cron", "startTime", "endTime", "args", "segments", "opticalFailureInfo"};

// The two condition records share their key lists but differ in the sample: the first takes mixed
// "args" and a fractional brightness, the integer one only whole numbers.
const testsupport::NullCase cases[] = {
    nullCase<ns::AudioListArray>("AudioListArray",
        {"id", "mid", "name", "dataSource", "originalDataSource", "duration", "enable"}, {},
        {"id", "mid", "name", "dataSource", "originalDataSource", "duration", "enable"}),
    nullCase<ns::AudioListInfo>("AudioListInfo", {"playPolicy", "audioList"}, {},
        {"playPolicy", "audioList"}, {}, {{"audioList", {entry}}}),
    nullCase<ns::AudioListSingelMedia>(
        "AudioListSingelMedia", {"audioFileName", "data"}, {}, {"audioFileName", "data"}),
    nullCase<ns::AudioList>("AudioList", {"programID", "taskInfo"}, {}, {"programID", "taskInfo"},
        {},
        {{"taskInfo",
            {{{"audioFileName", "a"},
                {"data", {{"playPolicy", "RANDOM"}, {"audioList", {entry}}}}}}}}),
    nullCase<ns::BackgroundMusicInfo>(
        "BackgroundMusicInfo", {"enable", "audioGroup"}, {}, {"enable", "audioGroup"}),
    nullCase<ns::ConstraintInfo>("ConstraintInfo",
        {"id", "name", "priority", "startTime", "cron", "endTime"}, {},
        {"id", "name", "priority", "startTime", "cron", "endTime"}, {}, {{"cron", cron}}),
    nullCase<ns::Constraints>("Constraints", {"startTime", "cron", "endTime"}, {},
        {"startTime", "cron", "endTime"}, {}, {{"cron", cron}}),
    // The two conditional keys are left out by a default record; the sample adds them.
    nullCase<ns::Conditions>("Conditions",
        {"type", "cron", "startTime", "endTime", "args", "enable"}, {"type", "enable"},
        conditionOptional, {},
        {{"cron", cron}, {"args", {1, "a", nullptr}}, {"segments", {segment}},
            {"opticalFailureInfo", {{"enable", true}, {"screenBrightness", 30.5}}}}),
    nullCase<ns::ConditionsInt>("ConditionsInt",
        {"type", "cron", "startTime", "endTime", "args", "enable"}, {"type", "enable"},
        conditionOptional, {},
        {{"cron", cron}, {"args", {1, 2}}, {"segments", {segmentInt}},
            {"opticalFailureInfo", {{"enable", true}, {"screenBrightness", 30}}}}),
    nullCase<ns::ConditionsData>("ConditionsData", {"cron", "action", "enable"},
        {"cron", "action", "enable"}, {}, {}, {{"cron", cron}}),
};

} // namespace

TEST(AudioListRecords, Table)
{
    for (const auto& c : cases)
        testsupport::checkNullCase(c);
}

TEST(AudioListRecords, ConditionWritersLeaveOutUnsetKeys)
{
    // A default condition: no segments, no optical-failure setting, empty lists written.
    EXPECT_EQ(written(ns::Conditions {}).dump(),
        R"({"args":[],"cron":[],"enable":false,"endTime":"","startTime":"","type":0})");
    // Both variants must give the same text by default, with the empty "args" and "cron" lists
    // written but "segments" and "opticalFailureInfo" left out.
    EXPECT_EQ(written(ns::ConditionsInt {}).dump(),
        R"({"args":[],"cron":[],"enable":false,"endTime":"","startTime":"","type":0})");

    struct Case {
        double brightness;
        bool writtenOut;
    };
    // Only exactly -1 counts as unset. Zero, -1.5 and 100 are written, and so is NaN, because it
    // compares unequal to every number, -1 included.
    for (const Case& c : {Case {-1.0, false}, Case {0.0, true}, Case {-1.5, true},
             Case {100.0, true}, Case {std::numeric_limits<double>::quiet_NaN(), true}}) {
        ns::Conditions cond;
        // Switched on in every round, so the missing key at -1 shows that the brightness alone
        // decides and not the switch.
        cond.opticalFailureInfo.enable = true;
        cond.opticalFailureInfo.screenBrightness = c.brightness;
        const json j = written(cond);
        // Stops the test on a mismatch, because the checks below index a key that has to exist.
        ASSERT_EQ(j.contains("opticalFailureInfo"), c.writtenOut) << c.brightness;
        if (c.writtenOut) {
            EXPECT_EQ(j["opticalFailureInfo"].size(), 2u);
            EXPECT_EQ(j["opticalFailureInfo"]["enable"], true);
        }
    }
    // The same rule for whole numbers, this time with the switch left off: 0 and -2 are still
    // written, together with "enable": false.
    for (const auto& [brightness, writtenOut] :
        {std::pair {-1, false}, std::pair {0, true}, std::pair {-2, true}}) {
        ns::ConditionsInt cond;
        cond.opticalFailureInfo.screenBrightness = brightness;
        const json j = written(cond);
        ASSERT_EQ(j.contains("opticalFailureInfo"), writtenOut) << brightness;
        if (writtenOut) {
            EXPECT_EQ(j["opticalFailureInfo"],
                (json {{"enable", false}, {"screenBrightness", brightness}}));
        }
    }

    ns::Conditions withSegment;
    // One default segment makes the list non-empty, which is enough for the key to appear even
    // though both of its values are zero.
    withSegment.segments.push_back({});
    EXPECT_EQ(written(withSegment)["segments"],
        json::parse(R"([{"environmentBrightness":0,"screenBrightness":0.0}])"));

    // An empty list leaves a key the target already holds as it was.
    json target = {{"segments", "kept"}, {"opticalFailureInfo", 1}};
    // The writer fills the given object without clearing it first, so a caller that reuses a
    // target keeps whatever stood under the skipped keys.
    ns::to_json(target, ns::ConditionsInt {});
    EXPECT_EQ(target["segments"], "kept");
    EXPECT_EQ(target["opticalFailureInfo"], 1);
}

TEST(AudioListRecords, ConditionArgsAndRequiredKeys)
{
    // Mixes a number, a text and a null, which separates the condition that keeps any JSON
    // argument from the one that holds integers.
    const json source = {{"type", 1}, {"enable", true}, {"args", {5, "text", nullptr}}};
    ns::Conditions cond;
    ns::from_json(source, cond);
    EXPECT_EQ(written(cond)["args"], source["args"]);

    ns::ConditionsInt condInt;
    // The 5 converts, and the text after it raises the error.
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(source, condInt); }),
        "[json.exception.type_error.302] type must be number, but is string");

    // Holds all that is required except "enable"; the absent key reads as null and fails as a
    // boolean.
    json noEnable = {{"type", 1}, {"cron", cron}};
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(noEnable, cond); }),
        "[json.exception.type_error.302] type must be boolean, but is null");
    // The reverse case, with "enable" given and "type" absent, which fails as a number.
    json noType = {{"enable", true}};
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(noType, condInt); }),
        "[json.exception.type_error.302] type must be number, but is null");

    // A present optical-failure setting must hold both of its keys; absent, it keeps the old.
    cond.opticalFailureInfo.screenBrightness = 12.0;
    // Gives the two required keys and nothing else, so the read succeeds and the brightness of
    // 12.0 set above must survive.
    ns::from_json(json {{"type", 2}, {"enable", false}}, cond);
    EXPECT_EQ(cond.opticalFailureInfo.screenBrightness, 12.0);
    // The error is 403, key not found, and not the 302 of the outer keys: within this nested
    // setting an absent key is reported as such instead of being read as null.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(
            json {{"type", 2}, {"enable", false}, {"opticalFailureInfo", {{"enable", true}}}},
            cond);
    }),
        "[json.exception.out_of_range.403] key 'screenBrightness' not found");
}

TEST(AudioListRecords, PlayListStartValues)
{
    ns::AudioListSingelMedia media;
    // A value other than the default "ORDER", so that keeping it and resetting it can be told
    // apart.
    media.data.playPolicy = "RANDOM";
    ns::from_json(json {{"audioFileName", "x"}}, media);
    EXPECT_EQ(media.data.playPolicy, "RANDOM") << "no data: the play list stays";
    ns::from_json(json {{"data", json::object()}}, media);
    EXPECT_EQ(media.data.playPolicy, "ORDER") << "a present data starts afresh";
    // The second read had no "audioFileName", so the name from the first read remains even though
    // the play list was reset.
    EXPECT_EQ(media.audioFileName, "x");

    ns::AudioListInfo info;
    // The elements are independent: the empty object gives an entry with only start values, and
    // the second one changes its duration alone.
    ns::from_json(json {{"audioList", {json::object(), {{"duration", 5}}}}}, info);
    ASSERT_EQ(info.audioList.size(), 2u);
    EXPECT_EQ(info.audioList[0].duration, -1);
    EXPECT_TRUE(info.audioList[0].enable);
    EXPECT_EQ(info.audioList[1].duration, 5);
    const json element = written(info.audioList[0]);
    // The unset duration is written out as the integer -1 and not left out, unlike an unset
    // optical-failure brightness.
    EXPECT_TRUE(element["duration"].is_number_integer());
    EXPECT_EQ(element["duration"], -1);
    EXPECT_EQ(element["enable"], true);

    // The 64-bit duration refuses a boolean; the 32-bit ids take one.
    ns::AudioListArray a;
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"duration", true}}, a);
    }),
        "[json.exception.type_error.302] type must be number, but is boolean");
    // The boolean true becomes 1, and 2.9 is cut to 2, not rounded to 3.
    ns::from_json(json {{"id", true}, {"mid", 2.9}}, a);
    EXPECT_EQ(a.id, 1);
    EXPECT_EQ(a.mid, 2);
}

TEST(AudioListRecords, ConstraintListsAreReplacedNotAppended)
{
    ns::ConstraintInfo info;
    // Three elements first and then one, so that appending would leave four and overwriting in
    // place would leave stale entries.
    ns::from_json(json {{"cron", {"a", "b", "c"}}, {"startTime", "s"}}, info);
    ns::from_json(json {{"cron", {"d"}}}, info);
    EXPECT_EQ(info.cron, (std::vector<std::string> {"d"}));
    EXPECT_EQ(info.startTime, "s");
    // Without "cron" in the source the list from the previous read stays.
    ns::from_json(json {{"name", "n"}}, info);
    EXPECT_EQ(info.cron, (std::vector<std::string> {"d"}));
    EXPECT_EQ(testsupport::jsonFailure([&] {
        // A single text is not taken as a list of one.
        ns::from_json(json {{"cron", "x"}}, info);
    }),
        "[json.exception.type_error.302] type must be array, but is string");
}
