/*
 * Checks how the screen-power records read and write JSON: which keys are written, which may be
 * missing, and which error text a wrong or missing value gives. The table test runs sample values
 * through the shared checkers, and the later tests read hand-made JSON into records that already
 * hold values, so that a key left alone can be told from one reset. Reads change the record in
 * place, so several steps build on what the step before left behind.
 */
#include "records/screenpower/screenpowerrecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using json = nlohmann::json;
using testsupport::sampledCase;
using testsupport::sampleOf;

namespace {

// Both task element records have these four keys and need them all, so the one set serves as their
// written keys and as their required keys.
const std::set<std::string> kTask = {"type", "orderId", "action", "data"};
// Sample value for "cron", which must be an array of texts; it is handed to each record that holds
// a cron list.
const json kCron = {{"cron", {"0 0 8 * * ?", "0 0 20 * * ?"}}};

} // namespace

TEST(ScreenPowerRecords, Table)
{
    // Each row gives the record's name, the keys it writes, the keys it needs and the keys it may
    // lack, then sample values for keys such as lists. ScreenPowerInfo, for example, writes three
    // keys, needs "state" and may lack "type" and "source".
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::ScreenConditions>("ScreenConditions", {"action", "cron", "enable"},
            {"action", "cron", "enable"}, {}, kCron),
        sampledCase<ns::ScreenPowerInfo>(
            "ScreenPowerInfo", {"type", "source", "state"}, {"state"}, {"type", "source"}),
        sampledCase<ns::ScreenPower>("ScreenPower", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}),
        sampledCase<ns::ScreenPowerModeInfo>(
            "ScreenPowerModeInfo", {"type", "source", "mode"}, {"mode"}, {"type", "source"}),
        sampledCase<ns::ScreenPowerMode>(
            "ScreenPowerMode", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}),
        sampledCase<ns::ScreenPowerPolicyInfo>("ScreenPowerPolicyInfo",
            {"conditions", "enable", "source", "type"}, {"enable", "conditions"},
            {"type", "source"}, {{"conditions", {sampleOf<ns::ScreenConditions>(kCron)}}}),
        sampledCase<ns::ScreenPowerPolicy>(
            "ScreenPowerPolicy", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}),
        sampledCase<ns::SwitchScreenStatusInfo>("SwitchScreenStatusInfo", {"enable", "conditions"},
            {"enable", "conditions"}, {}, {{"conditions", {sampleOf<ns::ConditionsData>(kCron)}}}),
        sampledCase<ns::SwitchScreenStatus>(
            "SwitchScreenStatus", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}),
        sampledCase<ns::SwitchScreenStatusTaskArray>(
            "SwitchScreenStatusTaskArray", kTask, kTask, {}),
        sampledCase<ns::SwitchScreenStatusRequest>("SwitchScreenStatusRequest",
            {"source", "taskArray"}, {"source", "taskArray"}, {},
            {{"taskArray", {sampleOf<ns::SwitchScreenStatusTaskArray>()}}}),
        sampledCase<ns::SwitchingScreenInfo>("SwitchingScreenInfo", {"state"}, {"state"}, {}),
        sampledCase<ns::SwitchingScreen>(
            "SwitchingScreen", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}),
        sampledCase<ns::TaskArrayData>("TaskArrayData", kTask, kTask, {}),
        sampledCase<ns::SwitchingScreenRequest>("SwitchingScreenRequest", {"source", "taskArray"},
            {"source", "taskArray"}, {}, {{"taskArray", {sampleOf<ns::TaskArrayData>()}}}),
    };
    testsupport::checkTable(rows);

    // ConditionsData stands apart because a missing key is read as null here, so the failure is a
    // type error and not the missing-key text the rows above expect.
    const testsupport::RecordCase nullRows[] = {
        sampledCase<ns::ConditionsData>("ConditionsData", {"cron", "action", "enable"},
            {"cron", "action", "enable"}, {}, kCron),
    };
    testsupport::checkTable(nullRows, testsupport::Absent::readsNull);
    // "cron" and "enable" are present and "action" is missing, so the text read meets null and
    // reports a type error.
    ns::ConditionsData condition;
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"cron", json::array()}, {"enable", true}}, condition);
    }),
        "[json.exception.type_error.302] type must be string, but is null");
}

TEST(ScreenPowerRecords, TaskTypeAndSourceAreReadOnlyWhenPresent)
{
    ns::ScreenPowerInfo power;
    // Start values that the JSON below does not mention; they must still be there after the read.
    power.type = "SCREENPOWER";
    power.source = {1, 2};
    ns::from_json(json::parse(R"({"state":"OPEN"})"), power);
    EXPECT_EQ(power.state, "OPEN");
    EXPECT_EQ(power.type, "SCREENPOWER");
    EXPECT_EQ(power.source.platform, 2);
    // "type" is read before "state", so it already holds "X" when the missing "state" stops the
    // read. A failed read is not rolled back, and a caller must not take the record as unchanged.
    EXPECT_EQ(
        testsupport::jsonFailure([&] { ns::from_json(json::parse(R"({"type":"X"})"), power); }),
        testsupport::missingKeyText("state"));
    EXPECT_EQ(power.type, "X") << "keys before the failure keep their new values";

    // The mode record follows the same rule: "source" survives its absence, while a missing "mode"
    // fails.
    ns::ScreenPowerModeInfo mode;
    mode.source = {5, 6};
    ns::from_json(json::parse(R"({"mode":"AUTO"})"), mode);
    EXPECT_EQ(mode.source.type, 5);
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(json::object(), mode); }),
        testsupport::missingKeyText("mode"));

    ns::ScreenPowerPolicyInfo policy;
    // Two conditions are put in first to show that a present list replaces the old one: reading []
    // leaves none, not two.
    policy.conditions.resize(2);
    ns::from_json(json::parse(R"({"enable":true,"conditions":[]})"), policy);
    EXPECT_TRUE(policy.conditions.empty());
    EXPECT_EQ(
        testsupport::jsonFailure([&] { ns::from_json(json::parse(R"({"enable":true})"), policy); }),
        testsupport::missingKeyText("conditions"));
    // A cron given as plain text instead of a list fails inside the condition, and the policy read
    // passes that error text on unchanged.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json::parse(R"({"enable":true,"conditions":[{"cron":"0 0 8 * * ?",)"
                                  R"("action":"OPEN","enable":true}]})"),
            policy);
    }),
        "[json.exception.type_error.302] type must be array, but is string");
}

TEST(ScreenPowerRecords, ScheduleReplyIsReadOnly)
{
    ns::SetScreenPowerModeResponse reply;
    // Values unlike the start state, so that a reset by the empty object below would show.
    reply.enable = true;
    reply.orderId = 4;
    reply.source = {1, 1};
    ns::from_json(json::object(), reply);
    EXPECT_TRUE(reply.enable);
    EXPECT_EQ(reply.orderId, 4);
    EXPECT_EQ(reply.source.type, 1);
    // Even an array is accepted in place of an object: no key is found in it, so the order id
    // stays 4.
    ns::from_json(json::array(), reply);
    EXPECT_EQ(reply.orderId, 4);

    // Each element leaves out different keys. The first keeps an empty action and cron list, the
    // second keeps enable false and order id 0, and the reply's own order id goes from 4 to -1.
    ns::from_json(json::parse(R"({"conditions":[{"enable":true,"orderId":3},{"action":"CLOSE",)"
                              R"("cron":["0 0 1 * * ?"]}],"orderId":-1})"),
        reply);
    ASSERT_EQ(reply.conditions.size(), 2u);
    EXPECT_EQ(reply.conditions[0].action, "");
    EXPECT_TRUE(reply.conditions[0].cron.empty());
    EXPECT_EQ(reply.conditions[0].orderId, 3);
    EXPECT_FALSE(reply.conditions[1].enable);
    EXPECT_EQ(reply.conditions[1].orderId, 0);
    EXPECT_EQ(reply.orderId, -1);

    // Optional covers only a missing key. A present key of the wrong kind still fails, and the
    // number 1 is not taken as true.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"enable", 1}}, reply);
    }),
        "[json.exception.type_error.302] type must be boolean, but is number");
    ns::SetScreenPowerModeConditions condition;
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"cron", {1}}}, condition);
    }),
        "[json.exception.type_error.302] type must be string, but is number");
}

TEST(ScreenPowerRecords, TaskElementsReadTheirTypeAsText)
{
    // The first text carries the data of a manual switch, the second that of a schedule, and each
    // is read into both element types. The error is the same every time, so the numeric "type" is
    // refused before data of the wrong shape can matter.
    for (const char* text : {R"({"type":5,"orderId":1,"action":4,"data":{"state":"OPEN"}})",
             R"({"type":5,"orderId":1,"action":4,"data":{"enable":true,"conditions":[]}})"}) {
        SCOPED_TRACE(text);
        ns::TaskArrayData task;
        ns::SwitchScreenStatusTaskArray status;
        const json source = json::parse(text);
        EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(source, task); }),
            "[json.exception.type_error.302] type must be string, but is number");
        EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(source, status); }),
            "[json.exception.type_error.302] type must be string, but is number");
    }
    // The keys come out in alphabetical order, not in the order of the struct's fields, and a
    // negative order id is written as it is.
    EXPECT_EQ(testsupport::writtenText(ns::TaskArrayData {"SCREEN", -1, 4, {"OPEN"}}),
        R"({"action":4,"data":{"state":"OPEN"},"orderId":-1,"type":"SCREEN"})");
}
