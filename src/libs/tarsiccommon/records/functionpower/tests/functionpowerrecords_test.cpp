/*
 * Tests the JSON form of the function card records: the timed policy tree, the manual switch and
 * the solid-power reply. Sample objects are built from the innermost outwards and shared by the
 * table and the tests, so a change to one reaches each sample that contains it. Many cases leave
 * out or spoil a key and compare the error text, because the kind it names reveals which key was
 * read first. That makes the field order of the records part of what is tested.
 */
#include "records/functionpower/functionpowerrecords.h"

#include "recordnullcheck.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::keysOf;
using testsupport::nullCase;
using testsupport::written;

namespace {

// It has no status key, which PolicyTreeReadsAndWrites relies on. The samples below use the ones
// above them, so their order of definition matters.
const json policyCondition = {{"action", 1}, {"cron", {"0 0 8 * * ?"}}, {"enable", true},
    {"endTime", "2030-01-01"}, {"startTime", "2024-01-01"}, {"type", "POWER"}, {"powerIndex", 2}};
// The inner braces make a one-element array, as the lists of these records need; the element is an
// object, not a key and value pair.
const json command = {{"conditions", {policyCondition}}};
const json card
    = {{"enable", true}, {"portIndex", 1}, {"connectIndex", 2}, {"commands", {command}}};
const json detail
    = {{"type", "FUNCTIONPOWER"}, {"source", {{"type", 1}, {"platform", 2}}}, {"data", {card}}};
const json relay = {{"type", "RELAY"}, {"powerIndex", 3}, {"status", 1}};
// Serves both as the relay data inside solidTask and as the sample for the data key in the table.
const json relayData
    = {{"relayStatus", {relay}}, {"source", {{"type", 1}, {"platform", 2}}}, {"orderId", 4}};
const json solidTask = {{"type", "STATUS_SOLIDPOWER"}, {"orderId", 4}, {"action", 5},
    {"errorCode", 0}, {"status", 0}, {"data", relayData}};

// The sets in a row are all keys, required keys, optional keys, and required keys whose absence
// gives the start state. Samples come last, for lists and nested records that must hold valid
// elements.
const testsupport::NullCase cases[] = {
    nullCase<ns::FunctionCardCommand>("FunctionCardCommand", {"conditions"}, {"conditions"}, {}, {},
        {{"conditions", {policyCondition}}}),
    nullCase<ns::FunctionCardPolicy>("FunctionCardPolicy",
        {"enable", "portIndex", "connectIndex", "commands"},
        {"enable", "portIndex", "connectIndex", "commands"}, {}, {}, {{"commands", {command}}}),
    // "source" is required, but an absent one reads in its start state (all its keys are
    // optional).
    nullCase<ns::FunctionPowerPolicyDetail>("FunctionPowerPolicyDetail", {"type", "source", "data"},
        {"type", "data"}, {}, {"source"}, {{"data", {card}}}),
    nullCase<ns::FunctionPowerPolicy>("FunctionPowerPolicy", {"sn", "taskInfo"}, {"sn", "taskInfo"},
        {}, {}, {{"taskInfo", detail}}),
    nullCase<ns::FunctionCardManual>("FunctionCardManual", {"action", "type", "powerIndex"}, {},
        {"action", "type", "powerIndex"}),
    nullCase<ns::GetSolidPowerStatusTADataRelayStatus>("GetSolidPowerStatusTADataRelayStatus",
        {"type", "powerIndex", "status"}, {"type", "powerIndex", "status"}, {}),
    nullCase<ns::GetSolidPowerStatusTAData>("GetSolidPowerStatusTAData",
        {"relayStatus", "source", "orderId"}, {}, {"relayStatus", "source", "orderId"}, {},
        {{"relayStatus", {relay}}}),
    // "data" is required, but its keys are all optional: an absent one reads in its start state.
    nullCase<ns::GetSolidPowerStatusTaskArray>("GetSolidPowerStatusTaskArray",
        {"type", "orderId", "action", "errorCode", "status", "data"},
        {"type", "orderId", "action", "errorCode", "status"}, {}, {"data"}, {{"data", relayData}}),
    nullCase<ns::GetSolidPowerStatusResponseInfo>("GetSolidPowerStatusResponseInfo",
        {"currentTime", "taskArray"}, {"currentTime", "taskArray"}, {}, {},
        {{"taskArray", {solidTask}}}),
};

} // namespace

TEST(FunctionPowerRecords, Table)
{
    for (const auto& c : cases)
        testsupport::checkNullCase(c);
}

TEST(FunctionPowerRecords, PolicyTreeReadsAndWrites)
{
    ns::FunctionPowerPolicy request;
    ns::from_json(json {{"sn", "SN1"}, {"taskInfo", detail}}, request);
    ASSERT_EQ(request.taskInfo.data.size(), 1u);
    ASSERT_EQ(request.taskInfo.data[0].commands.size(), 1u);
    ASSERT_EQ(request.taskInfo.data[0].commands[0].conditions.size(), 1u);
    // The value 2 comes from policyCondition, below the list of cards, their commands and their
    // conditions, so the read went through the whole tree.
    EXPECT_EQ(request.taskInfo.data[0].commands[0].conditions[0].powerIndex, 2);
    // The sample names no status, so the -1 does not come from the input.
    EXPECT_EQ(request.taskInfo.data[0].commands[0].conditions[0].status, -1);

    const json out = written(request.taskInfo);
    // The keys come out sorted, while the reader follows its own field order, checked below.
    EXPECT_EQ(keysOf(out), "data,source,type,");
    EXPECT_EQ(keysOf(out["data"][0]), "commands,connectIndex,enable,portIndex,");

    // The policy reads "data" first, then "source", then "type".
    ns::FunctionPowerPolicyDetail policy;
    // Both data and type are missing. The error asks for an array, so it was data that failed
    // first.
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"source", json::object()}}, policy);
    }),
        "[json.exception.type_error.302] type must be array, but is null");
    // The number 5 as source raises nothing; the read goes on to the missing type, which is what
    // the error is about.
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"data", json::array()}, {"source", 5}}, policy);
    }),
        "[json.exception.type_error.302] type must be string, but is null")
        << "a source that is no object reads as nothing";

    // A policy without "source" is read with the source in its start state.
    policy.source = {1, 2};
    json noSource = detail;
    noSource.erase("source");
    ns::from_json(noSource, policy);
    // The 1 and 2 set beforehand must be gone: a missing required record is reset, whereas a
    // missing optional key leaves its member alone.
    EXPECT_EQ(policy.source.type, 0);
    EXPECT_EQ(policy.source.platform, 0);
    EXPECT_EQ(policy.type, "FUNCTIONPOWER");
}

TEST(FunctionPowerRecords, CardValuesFollowTheirKinds)
{
    json input = card;
    // A 32-bit number accepts a boolean, so true becomes 1.
    input["portIndex"] = true;
    ns::FunctionCardPolicy policy;
    ns::from_json(input, policy);
    EXPECT_EQ(policy.portIndex, 1);

    // The reverse does not hold: a number is never taken for a boolean, not even 1.
    input["enable"] = 1;
    EXPECT_EQ(jsonFailure([&] { ns::from_json(input, policy); }),
        "[json.exception.type_error.302] type must be boolean, but is number");

    ns::FunctionCardManual manual;
    ns::from_json(json::object(), manual);
    // Members are written even when they still have their start values.
    EXPECT_EQ(written(manual).dump(), R"({"action":0,"powerIndex":0,"type":""})");
    // Both values are of the wrong kind, so the error shows which is read first.
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"powerIndex", "2"}, {"type", 3}}, manual);
    }),
        "[json.exception.type_error.302] type must be number, but is string")
        << "powerIndex is read before type";
}

TEST(FunctionPowerRecords, SolidPowerReply)
{
    ns::GetSolidPowerStatusTAData data;
    // Set to a value other than the start value 0, so that a reset would be noticed.
    data.orderId = 9;
    data.source = {1, 1};
    ns::from_json(json {{"relayStatus", {relay}}}, data);
    EXPECT_EQ(data.orderId, 9) << "absent optional keys leave the members";
    ns::GetSolidPowerStatusTAData fresh;
    ns::from_json(json {{"relayStatus", {relay}}}, fresh);
    // The source was not in the input but is written all the same, as an object with zeros.
    EXPECT_EQ(written(fresh).dump(),
        R"({"orderId":0,"relayStatus":[{"powerIndex":3,"status":1,)"
        R"("type":"RELAY"}],"source":{"platform":0,"type":0}})");

    ns::GetSolidPowerStatusResponseInfo reply;
    // The required task list may be empty, as long as it is present.
    ns::from_json(json {{"currentTime", "t"}, {"taskArray", json::array()}}, reply);
    EXPECT_TRUE(reply.taskArray.empty());
    // The list is there and only currentTime is missing, hence the demand for a string.
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"taskArray", json::array()}}, reply);
    }),
        "[json.exception.type_error.302] type must be string, but is null");

    // The 32-bit error code is written back whole.
    json element = solidTask;
    // This number is too large for a signed 16-bit value, which would turn it into -157.
    element["errorCode"] = 65379;
    ns::GetSolidPowerStatusTaskArray task;
    ns::from_json(element, task);
    EXPECT_EQ(written(task)["errorCode"], 65379);

    // Relay outputs read "powerIndex", then "status", then "type".
    ns::GetSolidPowerStatusTADataRelayStatus status;
    // The type is valid but status is missing, so the read stops after powerIndex.
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"type", "RELAY"}, {"powerIndex", 1}}, status);
    }),
        "[json.exception.type_error.302] type must be number, but is null");
    // A failed read is not undone: what was read before the error stays in the record, so a caller
    // can't count on the old contents.
    EXPECT_EQ(status.powerIndex, 1);
}
