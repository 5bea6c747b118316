/*
 * Checks the JSON form of the power-control records. Sample values are built from small to large,
 * condition first and then the objects that contain it, and feed a table with one case per record
 * type. The tests after the table look at what the key sets alone cannot show: start values after
 * a partial read, exact error texts, which kinds of value convert into each other, and when a
 * reply's source is written.
 */
#include "records/power/powerrecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::sampledCase;

namespace {

// Holds all nine keys of a PolicyCondition, with status 0 rather than the start value -1.
// Constants in one file are initialised from top to bottom, so this one must stay above policyData
// and cases, which copy it.
const json condition = {{"cron", {"0 0 8 * * ?"}}, {"action", 1}, {"type", "POWER"},
    {"startTime", "2024-01-01"}, {"endTime", "2024-12-31"}, {"enable", true}, {"powerIndex", 2},
    {"flag", "f"}, {"status", 0}};
// The additional braces make conditions a list holding one object. With one pair fewer it would be
// the object itself, which the reader refuses.
const json manualData = {{"conditions", {{{"action", 1}, {"type", "POWER"}, {"powerIndex", 3}}}},
    {"portIndex", 1}, {"connectIndex", 2}};
// Also used for PowerPolicyResponseDataInfo, which has the same four keys in another order.
const json policyData
    = {{"conditions", {condition}}, {"enable", true}, {"portIndex", 1}, {"connectIndex", 2}};
const json updateState = {{"action", 1}, {"type", "POWER"}, {"powerIndex", 2}, {"state", 1}};

// The six keys a condition cannot do without. conditionKeys below repeats them and adds
// powerIndex, flag and status, so a new required key belongs in both sets.
const std::set<std::string> conditionRequired
    = {"cron", "action", "type", "startTime", "endTime", "enable"};
const std::set<std::string> conditionKeys
    = {"cron", "action", "type", "startTime", "endTime", "enable", "powerIndex", "flag", "status"};
// Request tasks have no status or errorCode; the reply set below adds these two.
const std::set<std::string> requestTask = {"type", "orderId", "action", "data"};
const std::set<std::string> replyTask
    = {"type", "orderId", "action", "status", "errorCode", "data"};

// Wraps data in a reply task with all six keys, for replies whose taskArray needs a valid element.
// The data passed in has to suit the reply: an empty object will do for PowerStatusResponse, but
// IsExistSolidPowerResponseInfo needs isExist and orderId.
json task(const json& data)
{
    return {{"type", "T"}, {"orderId", 1}, {"action", 2}, {"status", 0}, {"errorCode", 0},
        {"data", data}};
}

// The key sets are, in order, the keys written, the required ones and the optional ones; the last
// argument gives values for chosen keys, mostly lists with something in them. In
// PowerModeResponseData, source is listed as optional but not among the written keys, because a
// record whose source type is -1 is written without it.
const testsupport::RecordCase cases[] = {
    sampledCase<ns::PolicyCondition>("PolicyCondition", conditionKeys, conditionRequired,
        {"powerIndex", "flag", "status"}, {{"cron", {"0 0 8 * * ?", "0 0 9 * * ?"}}}),
    sampledCase<ns::PowerControllerManualCondiotions>("PowerControllerManualCondiotions",
        {"action", "type", "powerIndex"}, {"action", "type", "powerIndex"}, {}),
    sampledCase<ns::PowerControllerManualData>("PowerControllerManualData",
        {"conditions", "portIndex", "connectIndex"}, {"conditions", "portIndex", "connectIndex"},
        {}, {{"conditions", manualData["conditions"]}}),
    sampledCase<ns::PowerControllerManualInfo>("PowerControllerManualInfo", {"sn", "taskInfo"},
        {"sn", "taskInfo"}, {}, {{"taskInfo", {manualData}}}),
    sampledCase<ns::PowerControllerManualTaskArray>(
        "PowerControllerManualTaskArray", requestTask, requestTask, {}, {{"data", {manualData}}}),
    sampledCase<ns::PowerControllerManualRequest>("PowerControllerManualRequest",
        {"source", "taskArray"}, {"source", "taskArray"}, {},
        {{"taskArray", {{{"type", "T"}, {"orderId", 1}, {"action", 2}, {"data", {manualData}}}}}}),
    sampledCase<ns::PowerControllerPolicyData>("PowerControllerPolicyData",
        {"conditions", "enable", "portIndex", "connectIndex"},
        {"conditions", "enable", "portIndex", "connectIndex"}, {}, {{"conditions", {condition}}}),
    sampledCase<ns::PowerControllerPolicyInfo>("PowerControllerPolicyInfo", {"sn", "taskInfo"},
        {"sn", "taskInfo"}, {}, {{"taskInfo", {policyData}}}),
    sampledCase<ns::PowerControllerPolicyTaskArray>(
        "PowerControllerPolicyTaskArray", requestTask, requestTask, {}, {{"data", {policyData}}}),
    sampledCase<ns::PowerControllerPolicyRequest>("PowerControllerPolicyRequest",
        {"source", "taskArray"}, {"source", "taskArray"}, {},
        {{"taskArray", {{{"type", "T"}, {"orderId", 1}, {"action", 2}, {"data", {policyData}}}}}}),
    sampledCase<ns::PowerModeData>("PowerModeData", {"mode"}, {"mode"}, {}),
    sampledCase<ns::PowerModeInfo>("PowerModeInfo", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}),
    sampledCase<ns::PowerModeTaskArray>("PowerModeTaskArray",
        {"type", "action", "orderId", "errorCode", "data"}, {"type", "action", "data"},
        {"orderId", "errorCode"}),
    sampledCase<ns::PowerModeRequest>("PowerModeRequest", {"source", "taskArray"},
        {"source", "taskArray"}, {},
        {{"taskArray",
            {{{"type", "T"}, {"action", 2}, {"orderId", 1}, {"errorCode", 0},
                {"data", {{"mode", "AUTO"}}}}}}}),
    sampledCase<ns::PowerModeSource>(
        "PowerModeSource", {"type", "platform"}, {"type", "platform"}, {}),
    sampledCase<ns::PowerModeResponseData>("PowerModeResponseData", {"mode"}, {"mode"}, {"source"},
        {{"source", {{"type", 2}, {"platform", 0}}}}),
    sampledCase<ns::PowerModeResponseTaskArray>("PowerModeResponseTaskArray",
        {"type", "action", "status", "errorCode", "data"},
        {"type", "action", "status", "errorCode", "data"}, {}),
    sampledCase<ns::PowerModeResponse>("PowerModeResponse", {"taskArray"}, {"taskArray"}, {},
        {{"taskArray",
            {{{"type", "T"}, {"action", 2}, {"status", 0}, {"errorCode", 0},
                {"data", {{"mode", 1}}}}}}}),
    sampledCase<ns::PowerPolicyResponseDataInfo>("PowerPolicyResponseDataInfo",
        {"conditions", "connectIndex", "enable", "portIndex"},
        {"conditions", "connectIndex", "enable", "portIndex"}, {}, {{"conditions", {condition}}}),
    sampledCase<ns::PowerPolicyResponseData>("PowerPolicyResponseData",
        {"source", "data", "orderId"}, {"source", "data"}, {"orderId"}, {{"data", {policyData}}}),
    sampledCase<ns::PowerPolicyResponseTaskArray>("PowerPolicyResponseTaskArray", replyTask,
        replyTask, {}, {{"data", {{"data", {policyData}}}}}),
    sampledCase<ns::PowerPolicyResponse>("PowerPolicyResponse", {"taskArray"}, {"taskArray"}, {},
        {{"taskArray",
            {task({{"source", {{"type", 1}, {"platform", 2}}}, {"data", {policyData}},
                {"orderId", 3}})}}}),
    sampledCase<ns::PowerStatusResponseUpdateStates>("PowerStatusResponseUpdateStates",
        {"action", "type", "powerIndex", "state"}, {"action", "type", "powerIndex", "state"}, {}),
    sampledCase<ns::PowerStatusResponseCurrentInfo>("PowerStatusResponseCurrentInfo",
        {"portIndex", "connectIndex", "updatePowerIndexStates"}, {},
        {"portIndex", "connectIndex", "updatePowerIndexStates"},
        {{"updatePowerIndexStates", {updateState}}}),
    sampledCase<ns::PowerStatusResponseData>("PowerStatusResponseData",
        {"source", "current_status_info"}, {}, {"source", "current_status_info"},
        {{"current_status_info",
            {{{"portIndex", 1}, {"connectIndex", 2}, {"updatePowerIndexStates", {updateState}}}}}}),
    sampledCase<ns::PowerStatusResponseTaskArray>("PowerStatusResponseTaskArray", replyTask,
        {"type", "action", "status", "errorCode", "data"}, {"orderId"}),
    sampledCase<ns::PowerStatusResponse>("PowerStatusResponse", {"taskArray"}, {"taskArray"}, {},
        {{"taskArray", {task(json::object())}}}),
    sampledCase<ns::IsExistSolidPowerTaskArrayData>(
        "IsExistSolidPowerTaskArrayData", {"isExist", "orderId"}, {"isExist", "orderId"}, {}),
    sampledCase<ns::IsExistSolidPowerTaskArray>(
        "IsExistSolidPowerTaskArray", replyTask, replyTask, {}),
    sampledCase<ns::IsExistSolidPowerResponseInfo>("IsExistSolidPowerResponseInfo",
        {"currentTime", "taskArray"}, {"currentTime", "taskArray"}, {},
        {{"taskArray", {task({{"isExist", true}, {"orderId", 9}})}}}),
};

} // namespace

TEST(PowerRecords, Table)
{
    // Each record type goes through both checks, so a type without an entry in cases gets neither.
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    // Only two types get this check: one whose writer can leave a key out, and one that nests
    // lists of records.
    testsupport::checkWriterTargets<ns::PowerModeResponseData>("PowerModeResponseData");
    testsupport::checkWriterTargets<ns::PowerControllerPolicyRequest>(
        "PowerControllerPolicyRequest");
}

TEST(PowerRecords, PolicyConditionOptionalKeysStartDefined)
{
    // A copy, because condition is shared by the table and the other tests.
    json element = condition;
    element.erase("powerIndex");
    element.erase("flag");
    element.erase("status");
    ns::PowerControllerPolicyData data;
    ns::from_json(
        json {{"conditions", {element}}, {"enable", true}, {"portIndex", 2.7}, {"connectIndex", 1}},
        data);
    // An assertion that ends the test, since the lines below index element 0 and must not run on
    // an empty list.
    ASSERT_EQ(data.conditions.size(), 1u);
    // The list element was newly made by the reader, so the erased keys show the start values of
    // PolicyCondition.
    EXPECT_EQ(data.conditions[0].status, -1);
    EXPECT_EQ(data.conditions[0].flag, "");
    EXPECT_EQ(data.conditions[0].powerIndex, 0);
    // The input was 2.7; the fraction is cut, not rounded.
    EXPECT_EQ(data.portIndex, 2);

    // Written and read back, -1 included.
    json written;
    ns::to_json(written, data.conditions[0]);
    // The mark for "none given" is written like any other number, so the key appears in the output
    // although the input had none.
    EXPECT_EQ(written["status"], -1);
    ns::PolicyCondition back;
    // Set to something other than the start value, so that the -1 checked below can only have come
    // from the JSON.
    back.status = 5;
    ns::from_json(written, back);
    EXPECT_EQ(back.status, -1);

    // The element still lacks its three optional keys, but only the required type is reported. The
    // error passes through the list and the outer record unchanged, so its text does not say which
    // element was at fault.
    element.erase("type");
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"conditions", {element}}, {"enable", true}, {"portIndex", 1},
                          {"connectIndex", 1}},
            data);
    }),
        "[json.exception.out_of_range.403] key 'type' not found");
}

TEST(PowerRecords, KindsOfNeighbouringKeys)
{
    ns::PolicyCondition cond;
    json input = condition;
    // A single schedule as plain text is refused rather than wrapped into a list.
    input["cron"] = "0 0 8 * * ?";
    EXPECT_EQ(jsonFailure([&] { ns::from_json(input, cond); }),
        "[json.exception.type_error.302] type must be array, but is string");
    // Each step starts again from the valid condition, so exactly one key is wrong at a time.
    input = condition;
    input["enable"] = 1;
    EXPECT_EQ(jsonFailure([&] { ns::from_json(input, cond); }),
        "[json.exception.type_error.302] type must be boolean, but is number");
    input = condition;
    // The opposite of the step before: true is accepted where a number is expected and becomes 1.
    // cond may still hold values from the failed reads, but this input has all nine keys and
    // overwrites them.
    input["action"] = true;
    ns::from_json(input, cond);
    EXPECT_EQ(cond.action, 1);

    ns::PowerControllerManualInfo manual;
    // An empty object is not taken for an empty list.
    EXPECT_EQ(
        jsonFailure([&] { ns::from_json(json::parse(R"({"sn":"S","taskInfo":{}})"), manual); }),
        "[json.exception.type_error.302] type must be array, but is object");
    // Two elements are put in first to show that reading replaces the list: with appending, the
    // size would still be 2 afterwards.
    manual.taskInfo.resize(2);
    ns::from_json(json::parse(R"({"sn":"S","taskInfo":[]})"), manual);
    EXPECT_TRUE(manual.taskInfo.empty());
}

TEST(PowerRecords, PowerModeSourceWrittenOnlyWhenGiven)
{
    // Without a source in the input its type stays -1, so the writer leaves the key out and the
    // text comes back as it was read.
    ns::PowerModeResponseData data;
    ns::from_json(json::parse(R"({"mode":1})"), data);
    json j;
    ns::to_json(j, data);
    EXPECT_EQ(j.dump(), R"({"mode":1})");

    // With type 2 the source is written. Keys are sorted on both levels, so platform now stands
    // before type.
    ns::PowerModeResponseData withSource;
    ns::from_json(json::parse(R"({"mode":1,"source":{"type":2,"platform":0}})"), withSource);
    json k;
    ns::to_json(k, withSource);
    EXPECT_EQ(k.dump(), R"({"mode":1,"source":{"platform":0,"type":2}})");

    // A source that is given with type -1 counts as none: it is read without error, but platform 5
    // is lost when the record is written.
    ns::PowerModeResponseData minusOne;
    ns::from_json(json::parse(R"({"mode":1,"source":{"type":-1,"platform":5}})"), minusOne);
    json m;
    ns::to_json(m, minusOne);
    EXPECT_EQ(m.dump(), R"({"mode":1})");

    // A reply task's data is read fresh: no source there means -1/-1 and no source written.
    ns::PowerModeResponse reply;
    ns::from_json(json::parse(R"({"taskArray":[{"type":"T","action":1,"status":0,"errorCode":0,
                                               "data":{"mode":2}}]})"),
        reply);
    // Ends the test if the list is empty, because the next lines use its first element.
    ASSERT_EQ(reply.taskArray.size(), 1u);
    EXPECT_EQ(reply.taskArray[0].data.source.type, -1);
    EXPECT_EQ(reply.taskArray[0].data.source.platform, -1);

    // source may be missing as a whole but not in part: once the object is there, platform is
    // required.
    EXPECT_EQ(
        jsonFailure([&] { ns::from_json(json::parse(R"({"mode":1,"source":{"type":2}})"), data); }),
        "[json.exception.out_of_range.403] key 'platform' not found");
    // The reply holds mode as a number and the request holds it as text. Neither converts to the
    // other, so the two checks here fail in opposite ways.
    EXPECT_EQ(jsonFailure([&] { ns::from_json(json::parse(R"({"mode":"1"})"), data); }),
        "[json.exception.type_error.302] type must be number, but is string");
    ns::PowerModeData mode;
    EXPECT_EQ(jsonFailure([&] { ns::from_json(json::parse(R"({"mode":1})"), mode); }),
        "[json.exception.type_error.302] type must be string, but is number");
}

TEST(PowerRecords, SolidPowerTask)
{
    ns::IsExistSolidPowerTaskArray task;
    json j;
    // A record with nothing but start values still writes all six keys.
    ns::to_json(j, task);
    std::vector<std::string> order;
    // Iteration follows the sorted key order of the json object, not the order of the members or
    // of the field table.
    for (const auto& item : j.items())
        order.push_back(item.key());
    EXPECT_EQ(order,
        (std::vector<std::string> {"action", "data", "errorCode", "orderId", "status", "type"}));

    // The two orderId values differ, 4 outside and 5 inside, so the checks below would notice if
    // one were stored in place of the other.
    const json full = {{"type", "T"}, {"orderId", 4}, {"action", 1}, {"errorCode", 0},
        {"status", 0}, {"data", {{"isExist", true}, {"orderId", 5}}}};
    ns::from_json(full, task);
    EXPECT_EQ(task.orderId, 4);
    EXPECT_EQ(task.data.orderId, 5);
    EXPECT_TRUE(task.data.isExist);

    // Each of the two copies lacks one orderId only, the inner one here and the outer one below.
    // The messages are identical, so the text alone does not tell which level was incomplete.
    json noInner = full;
    noInner["data"].erase("orderId");
    EXPECT_EQ(jsonFailure([&] { ns::from_json(noInner, task); }),
        "[json.exception.out_of_range.403] key 'orderId' not found");
    json noOuter = full;
    noOuter.erase("orderId");
    EXPECT_EQ(jsonFailure([&] { ns::from_json(noOuter, task); }),
        "[json.exception.out_of_range.403] key 'orderId' not found");
}
