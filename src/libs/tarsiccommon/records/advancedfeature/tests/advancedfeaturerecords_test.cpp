/*
 * Checks how the advanced-feature, clear-media and timed-reboot records are read from JSON and
 * written back. The constants at the top are sample JSON and key sets that feed a table of
 * per-record cases, which one test runs through the shared checker. The other tests cover what the
 * table does not spell out: start values, read-only members, the exact text of the keyed write,
 * and the refusal of a reply element that lacks a key.
 */
#include "records/advancedfeature/advancedfeaturerecords.h"

#include "recordnullcheck.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::nullCase;
using testsupport::written;

namespace {

// The keys a written AdvancedOption must show; "rebootInfo" and "channelId" are left out because
// the writer skips them.
const std::set<std::string> optionWritten = {"sn", "enable", "setInfo", "modeInfo", "requestInfo",
    "resolutionInfo", "aliasName", "suffix", "password"};
// Sample element for the "taskArray" of the clear-media write; it holds all four keys because each
// one is required on reading.
const json clearTask
    = {{"type", "CLEAR_MEDIA"}, {"orderId", -1}, {"action", 4}, {"data", {{"scope", 1}}}};
const json rebootCondition = {{"cron", {"0 0 3 * * ?"}}, {"enable", true}};
// The braces around the condition make a one-element array, since "conditions" is a list.
const json rebootData
    = {{"source", {{"type", 1}, {"platform", 2}}}, {"conditions", {rebootCondition}}};
// Complete element with all six keys, so that a test can erase a single key and know that this key
// alone causes the failure.
const json rebootTask = {{"type", "REBOOT_POLICY"}, {"orderId", 1}, {"action", 5}, {"errorCode", 0},
    {"status", 0}, {"data", rebootData}};
// Serves as both the written and the required key set of the element, and drives the loop that
// removes one key at a time.
const std::set<std::string> rebootTaskKeys
    = {"type", "orderId", "action", "errorCode", "status", "data"};

// Takes the set by value, so the two extra keys go into a copy and the constant passed in stays
// unchanged.
std::set<std::string> withReadOnly(std::set<std::string> keys)
{
    keys.insert({"rebootInfo", "channelId"});
    return keys;
}

// Lists that are empty in a default record get a sample element here, so the nested records are
// exercised too.
const testsupport::NullCase cases[] = {
    // "rebootInfo" and "channelId" are read but never written; the sample carries them.
    nullCase<ns::AdvancedOption>("AdvancedOption", optionWritten, {}, withReadOnly(optionWritten),
        {}, {{"channelId", 6}, {"rebootInfo", {{"reason", "r"}}}}),
    nullCase<ns::ClearMediaTaskArrayData>("ClearMediaTaskArrayData", {"scope"}, {"scope"}, {}),
    nullCase<ns::ClearMediaFor0x99>("ClearMediaFor0x99", {"sn", "data"}, {"sn", "data"}, {}),
    nullCase<ns::ClearMediaTaskArray>("ClearMediaTaskArray", {"type", "orderId", "action", "data"},
        {"type", "orderId", "action", "data"}, {}),
    // "source" is required, but an absent one reads in its start state.
    nullCase<ns::ClearMediaDataFor0x99>("ClearMediaDataFor0x99", {"source", "taskArray"},
        {"taskArray"}, {}, {"source"}, {{"taskArray", {clearTask}}}),
    nullCase<ns::GetTimingRebootResponseTaskArrayData>("GetTimingRebootResponseTaskArrayData",
        {"source", "conditions"}, {"conditions"}, {}, {"source"},
        {{"conditions", {rebootCondition}}}),
    nullCase<ns::GetTimingRebootResponseTaskArray>("GetTimingRebootResponseTaskArray",
        rebootTaskKeys, rebootTaskKeys, {}, {}, {{"data", rebootData}}),
    nullCase<ns::GetTimingRebootResponseData>("GetTimingRebootResponseData",
        {"source", "taskArray"}, {"taskArray"}, {}, {"source"}, {{"taskArray", {rebootTask}}}),
};

} // namespace

TEST(AdvancedFeatureRecords, Table)
{
    for (const auto& c : cases)
        testsupport::checkNullCase(c);
}

TEST(AdvancedFeatureRecords, OptionKeepsStartValuesAndHidesReadOnlyMembers)
{
    const json fresh = written(ns::AdvancedOption {});
    // Neither source holds a known key: unknown names are ignored and key matching is
    // case-sensitive, so "SN" does not fill sn.
    for (const json& source : {json::object(), json {{"foreign", 1}, {"SN", "x"}}}) {
        ns::AdvancedOption option;
        ns::from_json(source, option);
        // Checked on the member itself, because comparing the written forms cannot reveal a change
        // in a key that is never written.
        EXPECT_EQ(option.channelId, -1);
        EXPECT_EQ(written(option), fresh);
    }

    ns::AdvancedOption option;
    ns::from_json(json::parse(R"({"sn":"SN1","channelId":6,"rebootInfo":{"reason":"update",)"
                              R"("executionType":"IMMEDIATELY"},"aliasName":"ap"})"),
        option);
    EXPECT_EQ(option.channelId, 6);
    EXPECT_EQ(option.rebootInfo.reason, "update");
    EXPECT_EQ(option.rebootInfo.executionType, "IMMEDIATELY");
    const json out = written(option);
    std::string keys;
    for (const auto& item : out.items())
        keys += item.key() + ",";
    // The keys come out in alphabetical order because nlohmann::json keeps objects sorted by
    // default, not in the order of the struct members. The list has nine names, without the two
    // read-only ones that were filled just above.
    EXPECT_EQ(
        keys, "aliasName,enable,modeInfo,password,requestInfo,resolutionInfo,setInfo,sn,suffix,");
    EXPECT_EQ(out["aliasName"], "ap");
}

TEST(AdvancedFeatureRecords, ClearMediaRequestAndKeyedWrite)
{
    ns::ClearMediaFor0x99 request;
    // "data" is required in the request and "scope" is required inside it, so leaving out either
    // one must fail.
    for (const char* text : {R"({"sn":"SN1"})", R"({"sn":"SN1","data":{}})"}) {
        EXPECT_NE(jsonFailure([&] { ns::from_json(json::parse(text), request); }), "") << text;
    }
    // An absent required key is read as null, so the message complains about a null number rather
    // than a missing key.
    EXPECT_EQ(
        jsonFailure([&] { ns::from_json(json::parse(R"({"sn":"SN1","data":{}})"), request); }),
        "[json.exception.type_error.302] type must be number, but is null");

    ns::from_json(json::parse(R"({"sn":"SN1","data":{"scope":1}})"), request);
    // What the module sends: the SDK's source and one task carrying the request's data.
    ns::ClearMediaDataFor0x99 keyed;
    // Fills the members in declaration order, type 0 and then platform 2, while the dump below
    // shows them sorted by name.
    keyed.source = {0, 2};
    keyed.taskArray.push_back({"CLEAR_MEDIA", -1, 4, request.data});
    EXPECT_EQ(written(keyed).dump(),
        R"({"source":{"platform":2,"type":0},"taskArray":[{"action":4,"data":{"scope":1},)"
        R"("orderId":-1,"type":"CLEAR_MEDIA"}]})");
}

TEST(AdvancedFeatureRecords, TimedRebootReplyNeedsEveryElementKey)
{
    ns::GetTimingRebootResponseData reply;
    // An empty "source" object is accepted, so the reply depends only on its task elements here.
    ns::from_json(json {{"source", json::object()}, {"taskArray", {rebootTask}}}, reply);
    ASSERT_EQ(reply.taskArray.size(), 1u);
    // Writing the nested policy back gives exactly the sample, so neither the source nor the
    // condition loses a value on the way.
    EXPECT_EQ(written(reply.taskArray[0].data), rebootData);

    for (const std::string& key : rebootTaskKeys) {
        // Works on a fresh copy each round, so exactly one key is missing at a time.
        json element = rebootTask;
        element.erase(key);
        ns::GetTimingRebootResponseData target;
        EXPECT_NE(jsonFailure([&] {
            ns::from_json(json {{"source", json::object()}, {"taskArray", {element}}}, target);
        }),
            "")
            << key;
        // A failing element must not leave a partly filled list behind in the target.
        EXPECT_TRUE(target.taskArray.empty());
    }
}
