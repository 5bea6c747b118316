/*
 * Checks the brightness records against JSON, most closely the segment table, which is written
 * only when it has segments, and the number conversions. The helpers at the top build tables with
 * one segment and collect key names; the first test passes such tables, with other nested samples,
 * to the shared table checker. The later tests often read into records that already hold values,
 * to tell a member that was kept from one that was reset.
 */
#include "records/screenbrightness/screenbrightnessrecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using json = nlohmann::json;
using testsupport::sampledCase;
using testsupport::sampleOf;

namespace {

// segmentConfig is left out because a default policy has no segments and so does not write it; the
// table rows name it as optional instead.
const std::set<std::string> kPolicyKeys = {"type", "source", "enable", "conditions", "timeStamp"};

// Builds a table with one segment, since a policy with an empty table would drop the key and leave
// it untested. The innermost braces make an object, the pair around them a one-element list.
json segmentTable()
{
    return sampleOf<ns::SegmentConfig>(
        {{"segments", {{{"environmentBrightness", 3}, {"screenBrightness", 12.5}}}}});
}

json segmentTableInt()
{
    // 12 in place of 12.5: a fraction would not survive the whole-number form.
    return sampleOf<ns::SegmentConfigInt>(
        {{"segments", {{{"environmentBrightness", 3}, {"screenBrightness", 12}}}}});
}

// Gathers the top-level key names into a set, so a record can be compared by which keys it writes,
// whatever their values.
std::set<std::string> keysOf(const json& j)
{
    std::set<std::string> keys;
    for (const auto& item : j.items())
        keys.insert(item.key());
    return keys;
}

} // namespace

TEST(ScreenBrightnessRecords, Table)
{
    // Serves twice: as the replacement values of the policy itself and, under taskInfo, of the
    // request that wraps it.
    const json policy
        = {{"segmentConfig", segmentTable()}, {"conditions", {sampleOf<ns::Conditions>()}}};
    const json policyInt
        = {{"segmentConfig", segmentTableInt()}, {"conditions", {sampleOf<ns::ConditionsInt>()}}};
    const json task = sampleOf<ns::ScreenBrightnessResponseTaskArray>();
    const json adjust
        = sampleOf<ns::BrightnessAdjustDataDetail>({{"conditions", {sampleOf<ns::Conditions>()}}});
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::ScreenBrightnessInfo>(
            "ScreenBrightnessInfo", {"ratio", "source"}, {"ratio"}, {"source"}),
        sampledCase<ns::ScreenBrightness>(
            "ScreenBrightness", {"sn", "screenBrightnessInfo"}, {"sn", "screenBrightnessInfo"}, {}),
        sampledCase<ns::ScreenBrightnessPolicy>("ScreenBrightnessPolicy",
            {"sn", "brightnessPolicyInfo"}, {"sn", "brightnessPolicyInfo"}, {}),
        sampledCase<ns::ScreenBrightnessPolicyTaskInfo>(
            "ScreenBrightnessPolicyTaskInfo", kPolicyKeys, kPolicyKeys, {"segmentConfig"}, policy),
        sampledCase<ns::ScreenBrightnessPolicyTaskInfoInt>("ScreenBrightnessPolicyTaskInfoInt",
            kPolicyKeys, kPolicyKeys, {"segmentConfig"}, policyInt),
        sampledCase<ns::ScreenBrightnessPolicyDetail>("ScreenBrightnessPolicyDetail",
            {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}, {{"taskInfo", policy}}),
        sampledCase<ns::ScreenBrightnessPolicyDetailInt>("ScreenBrightnessPolicyDetailInt",
            {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}, {{"taskInfo", policyInt}}),
        sampledCase<ns::ScreenBrightnessResponseTaskArray>("ScreenBrightnessResponseTaskArray",
            {"type", "orderId", "action", "status", "errorCode", "data"},
            {"type", "orderId", "action", "status", "errorCode", "data"}, {}),
        sampledCase<ns::ScreenBrightnessResponseData>("ScreenBrightnessResponseData",
            {"currentTime", "taskArray"}, {"taskArray"}, {"currentTime"}, {{"taskArray", {task}}}),
        sampledCase<ns::SetBrightnessAdjustDataInfo>("SetBrightnessAdjustDataInfo",
            {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}, {{"taskInfo", adjust}}),
        sampledCase<ns::SetBrightnessAdjustTaskArray>("SetBrightnessAdjustTaskArray",
            {"type", "orderId", "action", "data"}, {"type", "orderId", "action", "data"}, {},
            {{"data", adjust}}),
        sampledCase<ns::SetBrightnessAdjustRequest>("SetBrightnessAdjustRequest",
            {"source", "taskArray"}, {"source", "taskArray"}, {},
            {{"taskArray", {sampleOf<ns::SetBrightnessAdjustTaskArray>()}}}),
        sampledCase<ns::setScreenBrightness>(
            "setScreenBrightness", {"sn", "data"}, {"sn", "data"}, {}),
    };
    testsupport::checkTable(rows);
}

TEST(ScreenBrightnessRecords, SegmentTableIsWrittenOnlyWithSegments)
{
    ns::ScreenBrightnessPolicyTaskInfo policy;
    EXPECT_EQ(keysOf(json(policy)), kPolicyKeys);
    policy.segmentConfig.segments.push_back({10, 55.5});
    const json withSegment = policy;
    EXPECT_EQ(withSegment.size(), 6u);
    EXPECT_EQ(withSegment["segmentConfig"],
        json::parse(
            R"({"args":[],"segments":[{"environmentBrightness":10,"screenBrightness":55.5}]})"));
    // 0.0 counts as a real setting: the default is -1.0, as the next test shows, and with it the
    // key was missing from the table compared above.
    policy.segmentConfig.opticalFailureInfo.screenBrightness = 0.0;
    EXPECT_TRUE(json(policy)["segmentConfig"].contains("opticalFailureInfo"));

    ns::ScreenBrightnessPolicyTaskInfoInt whole;
    EXPECT_FALSE(json(whole).contains("segmentConfig"));
    whole.segmentConfig.segments.push_back({10, 55});
    EXPECT_EQ(json(whole)["segmentConfig"],
        json::parse(
            R"({"args":[],"segments":[{"environmentBrightness":10,"screenBrightness":55}]})"));
}

// The source holds all required keys and no segmentConfig. A fresh record keeps its defaults and a
// filled one keeps its segment, while the other members are taken from the source.
TEST(ScreenBrightnessRecords, AbsentSegmentTableKeepsTheRecordsTable)
{
    const json source = json::parse(R"({"type":"BRIGHTNESS","source":{"type":1,"platform":2},)"
                                    R"("enable":true,"conditions":[],"timeStamp":"t"})");
    ns::ScreenBrightnessPolicyTaskInfo fresh;
    ns::from_json(source, fresh);
    EXPECT_TRUE(fresh.segmentConfig.args.empty());
    EXPECT_TRUE(fresh.segmentConfig.segments.empty());
    EXPECT_EQ(fresh.segmentConfig.opticalFailureInfo.screenBrightness, -1.0);

    ns::ScreenBrightnessPolicyTaskInfo kept;
    kept.segmentConfig.segments.push_back({1, 2.0});
    ns::from_json(source, kept);
    EXPECT_EQ(kept.segmentConfig.segments.size(), 1u);
    EXPECT_EQ(kept.source.platform, 2);
    EXPECT_TRUE(kept.enable);
}

TEST(ScreenBrightnessRecords, RatioIsWrittenWidenedAndSourceIsOptional)
{
    ns::ScreenBrightnessInfo info;
    info.ratio = 0.5f;
    EXPECT_EQ(json(info)["ratio"].dump(), "0.5");
    // 0.5 is exact in binary, but 0.1f is not: the nearest float, widened to double, prints as
    // 0.10000000149011612, so the text must not be expected to read 0.1.
    info.ratio = 0.1f;
    EXPECT_EQ(json(info)["ratio"].dump(), "0.10000000149011612");

    info.source = {3, 4};
    // There is no source key here, so {3, 4} stays. The read after it carries a source with type
    // only, and platform drops from 4 to 0 rather than being merged.
    ns::from_json(json {{"ratio", 60}}, info);
    EXPECT_EQ(info.ratio, 60.0f);
    EXPECT_EQ(info.source.type, 3);
    EXPECT_EQ(info.source.platform, 4);
    ns::from_json(json::parse(R"({"ratio":true,"source":{"type":9}})"), info);
    EXPECT_EQ(info.ratio, 1.0f);
    EXPECT_EQ(info.source.type, 9);
    EXPECT_EQ(info.source.platform, 0) << "a present source is read into a fresh record";
}

TEST(ScreenBrightnessRecords, SixteenBitErrorCode)
{
    ns::ScreenBrightnessResponseTaskArray task;
    task.errorCode = static_cast<std::int16_t>(0xFFFF);
    EXPECT_EQ(json(task)["errorCode"], -1);
    // Every key is required, so the loop changes errorCode in an otherwise complete record.
    json source = task;
    struct Case {
        json value;
        std::int16_t expected;
    };
    // Whole numbers wrap modulo 65536: 65535 - 65536 = -1, and 32768 - 65536 = -32768. Fractions
    // are cut toward zero, so -1.9 gives -1.
    for (const Case& c : {Case {65535, -1}, Case {65536, 0}, Case {1.9, 1}, Case {-1.9, -1},
             Case {true, 1}, Case {32768, -32768}}) {
        SCOPED_TRACE(c.value.dump());
        source["errorCode"] = c.value;
        ns::from_json(source, task);
        EXPECT_EQ(task.errorCode, c.expected);
    }
}

TEST(ScreenBrightnessRecords, ReplyNeedsItsTaskArrayOnly)
{
    ns::ScreenBrightnessResponseData reply;
    ns::from_json(json {{"taskArray", json::array()}}, reply);
    EXPECT_EQ(reply.currentTime, "");
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"currentTime", "x"}}, reply);
    }),
        testsupport::missingKeyText("taskArray"));
    // A reply element must hold every key, the ratio of whatever kind the terminal sends.
    ns::from_json(json::parse(R"({"taskArray":[{"type":"MANUAL_BRIGHTNESS","orderId":-1,)"
                              R"("action":5,"status":1,"errorCode":0,"data":{"ratio":"55"}}]})"),
        reply);
    // ASSERT ends the test here if the list is empty, since the next line reads element 0.
    ASSERT_EQ(reply.taskArray.size(), 1u);
    EXPECT_EQ(reply.taskArray[0].data.ratio, "55");
    // This element lacks errorCode. reply still holds the one task from the read above, which is
    // what the final check relies on.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(
            json::parse(
                R"({"taskArray":[{"type":"T","orderId":1,"action":5,"status":1,"data":{}}]})"),
            reply);
    }),
        testsupport::missingKeyText("errorCode"));
    EXPECT_EQ(reply.taskArray.size(), 1u) << "a failed element leaves the list as it was";
}
