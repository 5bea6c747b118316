/*
 * Checks the JSON forms of the relay records, from single relays to whole requests and replies.
 * Shared sample objects and two helper functions build the nested input, and a table passes each
 * record with its required and optional keys to the common checks. The later tests cover what sets
 * the shapes apart: an object against a list under the same key, optional reply data against
 * required codes, and the switch records that accept missing keys at every level.
 */
#include "records/relay/relayrecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::sampledCase;

namespace {

// One relay serves as sample for both the manual and the status records, since their keys are the
// same.
const json relay = {{"type", "RELAY"}, {"powerIndex", 1}, {"status", 1}};
// Holds every key of a policy, because the strict policy reader fails if one is missing. The
// braces around the cron text make it an array of one.
const json policy = {{"cron", {"0 15 10 ? * *"}}, {"powerIndex", 1}, {"type", "RELAY"},
    {"status", 1}, {"startTime", "08:00"}, {"endTime", "18:00"}, {"enable", true}};
// Used for the strict policy record and for the switch one; in the table the set moves from the
// required to the optional place.
const std::set<std::string> policyKeys
    = {"cron", "powerIndex", "type", "status", "startTime", "endTime", "enable"};
const std::set<std::string> requestTask = {"type", "orderId", "action", "data"};
const std::set<std::string> replyTask
    = {"type", "orderId", "action", "status", "errorCode", "data"};
// The keys of a reply task without "data", the one key that it may lack.
const std::set<std::string> replyTaskRequired
    = {"type", "orderId", "action", "status", "errorCode"};

// Wraps the given data in a request task. Callers that need a list pass json::array({relay}),
// because braces around a single json value can also be taken as a copy of that value, which would
// give an object.
json requestTaskWith(const json& data)
{
    return {{"type", "RELAY"}, {"orderId", 1}, {"action", 2}, {"data", data}};
}

// Adds to the request task the two codes that a reply must carry. The "data" key is written in any
// case, so a test of its absence has to erase it afterwards.
json replyTaskWith(const json& data)
{
    return {{"type", "RELAY"}, {"orderId", 1}, {"action", 2}, {"status", 0}, {"errorCode", 0},
        {"data", data}};
}

// Each entry gives all keys, the required ones, the optional ones and, where needed, sample JSON
// for nested values. In the RelayPowerPolicyResponse entry the source is spelled out inside the
// task, since the policy data requires it; the status reply can leave it out. The constants above
// must stay before this table, which reads them during its own initialisation.
const testsupport::RecordCase cases[] = {
    sampledCase<ns::RelayPowerManualData>("RelayPowerManualData", {"type", "powerIndex", "status"},
        {"type", "powerIndex", "status"}, {}),
    sampledCase<ns::RelayPowerManualInfo>("RelayPowerManualInfo", {"sn", "taskInfo"},
        {"sn", "taskInfo"}, {}, {{"taskInfo", {relay}}}),
    sampledCase<ns::RelayPowerManualTaskArray>(
        "RelayPowerManualTaskArray", requestTask, requestTask, {}, {{"data", {relay, relay}}}),
    sampledCase<ns::RelayPowerManualRequest>("RelayPowerManualRequest", {"source", "taskArray"},
        {"source", "taskArray"}, {}, {{"taskArray", {requestTaskWith(json::array({relay}))}}}),
    sampledCase<ns::RelayPowerPolicyData>(
        "RelayPowerPolicyData", policyKeys, policyKeys, {}, {{"cron", {"0 15 10 ? * *"}}}),
    sampledCase<ns::RelayPowerPolicyInfo>("RelayPowerPolicyInfo", {"sn", "taskInfo"},
        {"sn", "taskInfo"}, {}, {{"taskInfo", {policy}}}),
    sampledCase<ns::RelayPowerPolicyTaskArray>(
        "RelayPowerPolicyTaskArray", requestTask, requestTask, {}, {{"data", {policy}}}),
    sampledCase<ns::RelayPowerPolicyRequest>("RelayPowerPolicyRequest", {"source", "taskArray"},
        {"source", "taskArray"}, {}, {{"taskArray", {requestTaskWith(json::array({policy}))}}}),
    sampledCase<ns::RelayPowerPolicyResponseData>("RelayPowerPolicyResponseData",
        {"source", "relayPolicyTask"}, {"source", "relayPolicyTask"}, {},
        {{"relayPolicyTask", {policy}}}),
    sampledCase<ns::RelayPowerPolicyResponseTaskArray>("RelayPowerPolicyResponseTaskArray",
        replyTask, replyTaskRequired, {"data"}, {{"data", {{"relayPolicyTask", {policy}}}}}),
    sampledCase<ns::RelayPowerPolicyResponse>("RelayPowerPolicyResponse", {"taskArray"},
        {"taskArray"}, {},
        {{"taskArray",
            {replyTaskWith(
                {{"source", {{"type", 1}, {"platform", 2}}}, {"relayPolicyTask", {policy}}})}}}),
    sampledCase<ns::RelayStatus>(
        "RelayStatus", {"type", "powerIndex", "status"}, {"type", "powerIndex", "status"}, {}),
    sampledCase<ns::RelayPowerStatusData>(
        "RelayPowerStatusData", {"relayStatus"}, {"relayStatus"}, {}, {{"relayStatus", {relay}}}),
    sampledCase<ns::RelayPowerStatusInfo>("RelayPowerStatusInfo", {"sn", "taskInfo"},
        {"sn", "taskInfo"}, {}, {{"taskInfo", {{"relayStatus", {relay}}}}}),
    sampledCase<ns::RelayPowerStatusTaskArray>("RelayPowerStatusTaskArray", requestTask,
        requestTask, {}, {{"data", {{"relayStatus", {relay}}}}}),
    sampledCase<ns::RelayPowerStatusRequest>("RelayPowerStatusRequest", {"source", "taskArray"},
        {"source", "taskArray"}, {},
        {{"taskArray", {requestTaskWith({{"relayStatus", {relay}}})}}}),
    sampledCase<ns::RelayPowerStatusResponseData>("RelayPowerStatusResponseData",
        {"source", "relayStatus"}, {}, {"source", "relayStatus"}, {{"relayStatus", {relay}}}),
    sampledCase<ns::RelayPowerStatusResponseTaskArray>("RelayPowerStatusResponseTaskArray",
        replyTask, replyTaskRequired, {"data"}, {{"data", {{"relayStatus", {relay}}}}}),
    sampledCase<ns::RelayPowerStatusResponse>("RelayPowerStatusResponse", {"taskArray"},
        {"taskArray"}, {}, {{"taskArray", {replyTaskWith({{"relayStatus", {relay}}})}}}),
    sampledCase<ns::RelayPowerSwitchData>(
        "RelayPowerSwitchData", {"powerIndex", "status"}, {}, {"powerIndex", "status"}),
    sampledCase<ns::RelayPowerSwitchInfo>("RelayPowerSwitchInfo", {"source", "data"}, {},
        {"source", "data"}, {{"data", {{{"powerIndex", 1}, {"status", 0}}}}}),
    sampledCase<ns::RelayPowerSwitchRequest>(
        "RelayPowerSwitchRequest", {"sn", "info"}, {}, {"sn", "info"}),
    sampledCase<ns::RelayPowerPolicySwitchData>(
        "RelayPowerPolicySwitchData", policyKeys, {}, policyKeys, {{"cron", {"0 15 10 ? * *"}}}),
    sampledCase<ns::RelayPowerPolicySwitchInfo>("RelayPowerPolicySwitchInfo", {"source", "data"},
        {}, {"source", "data"}, {{"data", {policy}}}),
    sampledCase<ns::RelayPowerPolicySwitchRequest>(
        "RelayPowerPolicySwitchRequest", {"sn", "info"}, {}, {"sn", "info"}),
};

} // namespace

TEST(RelayRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    testsupport::checkWriterTargets<ns::RelayPowerStatusRequest>("RelayPowerStatusRequest");
}

TEST(RelayRecords, ObjectAndListShapesOfTaskInfoAndData)
{
    ns::RelayPowerStatusInfo status;
    EXPECT_EQ(jsonFailure([&] {
        // The status record expects an object and looks up "relayStatus" in it, so a list fails
        // with the lookup error 305. The manual and policy records below expect a list and refuse
        // an object with the kind error 302.
        ns::from_json(json {{"sn", "S"}, {"taskInfo", json::array({relay})}}, status);
    }),
        "[json.exception.type_error.305] cannot use operator[] with a string argument with "
        "array");
    ns::RelayPowerManualInfo manual;
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"sn", "S"}, {"taskInfo", relay}}, manual);
    }),
        "[json.exception.type_error.302] type must be array, but is object");
    ns::RelayPowerPolicyInfo policyInfo;
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"sn", "S"}, {"taskInfo", policy}}, policyInfo);
    }),
        "[json.exception.type_error.302] type must be array, but is object");

    // The same split holds one level down, in the "data" of a task; here just the exception type
    // is checked, not its text.
    ns::RelayPowerStatusTaskArray statusTask;
    EXPECT_THROW(
        ns::from_json(requestTaskWith(json::array({relay})), statusTask), json::type_error);
    ns::RelayPowerManualTaskArray manualTask;
    EXPECT_THROW(ns::from_json(requestTaskWith(relay), manualTask), json::type_error);
}

TEST(RelayRecords, ReplyTaskDataIsOptionalButCodesAreNot)
{
    json reply = replyTaskWith(nullptr);
    // The helper has written a null, so the key is erased to make it truly absent.
    reply.erase("data");
    ns::RelayPowerPolicyResponse response;
    ns::from_json(json {{"taskArray", {reply}}}, response);
    ASSERT_EQ(response.taskArray.size(), 1u);
    // Without "data" the task keeps its initial, empty policy list, and the read succeeds.
    EXPECT_TRUE(response.taskArray[0].data.relayPolicyTask.empty());

    for (const char* key : {"errorCode", "status"}) {
        // The data has no source, which the status reply allows, so the erased code is the one
        // thing that can fail.
        json without = replyTaskWith({{"relayStatus", {relay}}});
        without.erase(key);
        ns::RelayPowerStatusResponse statusResponse;
        EXPECT_EQ(jsonFailure([&] {
            ns::from_json(json {{"taskArray", {without}}}, statusResponse);
        }),
            testsupport::missingKeyText(key));
    }
}

TEST(RelayRecords, AnswersToTheHost)
{
    json policyAnswer;
    // Optional and required concern reading alone: the writer puts out every key of an empty
    // record, with the list as [] and the source with its zeros.
    ns::to_json(policyAnswer, ns::RelayPowerPolicyResponseData {});
    EXPECT_EQ(policyAnswer.dump(), R"({"relayPolicyTask":[],"source":{"platform":0,"type":0}})");
    json statusAnswer;
    ns::to_json(statusAnswer, ns::RelayPowerStatusResponseData {});
    EXPECT_EQ(statusAnswer.dump(), R"({"relayStatus":[],"source":{"platform":0,"type":0}})");
}

TEST(RelayRecords, CronTextsAreTakenUnchanged)
{
    ns::RelayPowerPolicyData data;
    ns::from_json(policy, data);
    EXPECT_EQ(data.cron, (std::vector<std::string> {"0 15 10 ? * *"}));
    EXPECT_EQ(data.startTime, "08:00");
    // The copy keeps the shared policy unchanged. Its second cron entry is a number, and that one
    // wrong element makes the whole read fail, although the first text is valid.
    json bad = policy;
    bad["cron"] = {"0 15 10 ? * *", 5};
    EXPECT_EQ(jsonFailure([&] { ns::from_json(bad, data); }),
        "[json.exception.type_error.302] type must be string, but is number");
    // One text is still held after the failed read.
    EXPECT_EQ(data.cron.size(), 1u);
}

TEST(RelayRecords, SwitchShapesNeverFailOnMissingKeys)
{
    ns::RelayPowerSwitchRequest request;
    request.sn = "S";
    // The inner braces fill one relay, with powerIndex 1 and status 2, so there is something to
    // lose if the read cleared absent keys.
    request.info.data = {{1, 2}};
    ns::from_json(json::object(), request);
    EXPECT_EQ(request.sn, "S");
    ASSERT_EQ(request.info.data.size(), 1u);

    ns::RelayPowerPolicySwitchRequest policyRequest;
    policyRequest.sn = "P";
    ns::from_json(json::object(), policyRequest);
    // Goes through each level with as little as possible: "info" lacks its source and the one
    // policy lacks all its keys. The serial number is absent again and must still be "P".
    ns::from_json(json::parse(R"({"info":{"data":[{}]}})"), policyRequest);
    EXPECT_EQ(policyRequest.sn, "P");
    ASSERT_EQ(policyRequest.info.data.size(), 1u);
    // The empty element counts as a policy and holds the initial values, index 0 and switched off.
    EXPECT_EQ(policyRequest.info.data[0].powerIndex, 0);
    EXPECT_FALSE(policyRequest.info.data[0].enable);
}
