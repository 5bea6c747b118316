/*
 * Checks how the ratio records read from JSON and write back. A table names each record's keys and
 * which of them may be missing, and shared helpers run over it. The tests after it pin what a
 * table cannot show: which JSON kinds a ratio accepts, how a float comes out as a double, and that
 * a nested task survives a round trip.
 */
#include "records/ratio/ratiorecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::sampledCase;

namespace {

// The three key lists are all keys, the required ones and the optional ones, so they must change
// together with the NS_FIELD marks of the record.
const testsupport::RecordCase cases[] = {
    sampledCase<ns::Ratio>("Ratio", {"ratio"}, {"ratio"}, {}),
    sampledCase<ns::Ratio0x99>("Ratio0x99", {"ratio"}, {"ratio"}, {}),
    sampledCase<ns::RatioResponse>("RatioResponse", {"ratio", "orderId"}, {"ratio", "orderId"}, {}),
    sampledCase<ns::RatioResponse0x99>(
        "RatioResponse0x99", {"ratio", "orderId"}, {}, {"ratio", "orderId"}),
    sampledCase<ns::LightTaskArrayDataFor0x99>("LightTaskArrayDataFor0x99",
        {"type", "orderId", "action", "data"}, {"type", "orderId", "action", "data"}, {}),
    sampledCase<ns::LightRequestDataFor0x99>("LightRequestDataFor0x99", {"source", "taskArray"},
        {"source", "taskArray"}, {},
        {{"taskArray",
            {{{"type", "BRIGHTNESS"}, {"orderId", 1}, {"action", 1},
                {"data", {{"ratio", 0.5}}}}}}}),
};

} // namespace

TEST(RatioRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    testsupport::checkWriterTargets<ns::RatioResponse0x99>("RatioResponse0x99");
}

TEST(RatioRecords, TextRatioFailsExceptInTheJsonValueRecord)
{
    // The orderId is present and valid, so the failure of RatioResponse can come only from the
    // text ratio.
    const json text = {{"ratio", "50%"}, {"orderId", 3}};
    const std::string refused
        = "[json.exception.type_error.302] type must be number, but is string";
    ns::Ratio ratio;
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(text, ratio); }), refused);
    ns::Ratio0x99 ratio0x99;
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(text, ratio0x99); }), refused);
    ns::RatioResponse response;
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(text, response); }), refused);

    // A record that was never read writes a null ratio, since a default json value is null.
    ns::RatioResponse0x99 reported;
    json fresh;
    ns::to_json(fresh, reported);
    EXPECT_EQ(fresh.dump(), R"({"orderId":0,"ratio":null})");
    // The same record is read four times, so each ratio must replace the one before, whatever its
    // kind.
    for (const json& value : {json("50%"), json(true), json::array({1, 2}), json {{"a", 1}}}) {
        ns::from_json(json {{"ratio", value}, {"orderId", 3}}, reported);
        json out;
        ns::to_json(out, reported);
        EXPECT_EQ(out["ratio"], value);
        EXPECT_EQ(out["orderId"], 3);
    }
}

TEST(RatioRecords, FloatRatioIsWrittenWidened)
{
    json j;
    ns::to_json(j, ns::Ratio {0.1f});
    // 0.1f widens to about 0.100000001, which is why the written number equals the widened float
    // but not the double 0.1.
    EXPECT_EQ(j["ratio"].get<double>(), static_cast<double>(0.1f));
    EXPECT_NE(j["ratio"].get<double>(), 0.1);
    ns::Ratio ratio;
    // The JSON library converts a boolean to a number, so true reads as 1.0 while a text is
    // refused.
    ns::from_json(json {{"ratio", true}}, ratio);
    EXPECT_EQ(ratio.ratio, 1.0f);
}

TEST(RatioRecords, LightTaskKeepsOrderAndAction)
{
    ns::LightTaskArrayDataFor0x99 task;
    // 0.25 has an exact binary form, so it passes through the float unchanged and the whole output
    // can be compared with the input.
    const json input
        = {{"type", "BRIGHTNESS"}, {"orderId", 7}, {"action", 4}, {"data", {{"ratio", 0.25}}}};
    ns::from_json(input, task);
    EXPECT_EQ(task.orderId, 7);
    EXPECT_EQ(task.action, 4);
    EXPECT_EQ(task.data.ratio, 0.25f);
    json out;
    ns::to_json(out, task);
    EXPECT_EQ(out, input);
}
