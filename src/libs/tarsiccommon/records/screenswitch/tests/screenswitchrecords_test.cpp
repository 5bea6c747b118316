/*
 * Checks the screen-switch replies: how each record treats missing keys, how error codes are
 * narrowed to 16 bits, and what a policy looks like when written back. The sample JSON objects are
 * shared and constant, so a test copies one and changes a single key before reading it. A
 * solid-power record is read as well, as the contrast that keeps the wider code.
 */
#include "records/functionpower/functionpowerrecords.h"
#include "records/screenswitch/screenswitchrecords.h"

#include "recordnullcheck.h"

#include <gtest/gtest.h>

#include <cstdint>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::keysOf;
using testsupport::nullCase;
using testsupport::written;

namespace {

const json manualTask = {{"type", "SCREEN_POWER_MANUAL"}, {"orderId", 1}, {"action", 5},
    {"status", 0}, {"errorCode", 0}, {"data", {{"state", "OPEN"}}}};
const json condition = {{"cron", {"0 0 8 * * ?"}}, {"action", "OPEN"}, {"enable", true}};
// Built from the condition above and used in turn by the policy task below, so a change to either
// sample reaches every test that uses the nested ones.
const json policyData
    = {{"source", {{"type", 1}, {"platform", 2}}}, {"enable", true}, {"conditions", {condition}}};
const json policyTask = {{"type", "SCREEN_POWER_POLICY"}, {"orderId", 1}, {"action", 5},
    {"status", 0}, {"errorCode", 0}, {"data", policyData}};
const std::set<std::string> taskKeys = {"type", "orderId", "action", "status", "errorCode", "data"};

// After the name come the keys written, the keys that fail when missing, the keys left alone when
// missing, and the keys that fall back to their start state. The last argument gives sample values
// for nested objects and lists.
const testsupport::NullCase cases[] = {
    nullCase<ns::GetSwitchScreenStatusData>("GetSwitchScreenStatusData", {"state"}, {"state"}, {}),
    nullCase<ns::GetSwitchScreenResponseStatusTaskArray>(
        "GetSwitchScreenResponseStatusTaskArray", taskKeys, taskKeys, {}),
    nullCase<ns::GetSwitchScreenResponseStatus>("GetSwitchScreenResponseStatus",
        {"currentTime", "taskArray"}, {"taskArray"}, {"currentTime"}, {},
        {{"taskArray", {manualTask}}}),
    nullCase<ns::GetTimingSwitchScreenResponseCommandConditions>(
        "GetTimingSwitchScreenResponseCommandConditions", {"cron", "action", "enable"},
        {"cron", "action", "enable"}, {}, {}, {{"cron", {"0 0 8 * * ?"}}}),
    // "source" is required, but an absent one reads in its start state.
    nullCase<ns::GetTimingSwitchScreenResponseCommandData>(
        "GetTimingSwitchScreenResponseCommandData", {"source", "enable", "conditions"},
        {"enable", "conditions"}, {}, {"source"}, {{"conditions", {condition}}}),
    nullCase<ns::GetTimingSwitchScreenResponseCommandTaskArray>(
        "GetTimingSwitchScreenResponseCommandTaskArray", taskKeys, taskKeys, {}, {},
        {{"data", policyData}}),
    nullCase<ns::GetTimingSwitchScreenResponseCommand>("GetTimingSwitchScreenResponseCommand",
        {"currentTime", "taskArray"}, {"taskArray"}, {"currentTime"}, {},
        {{"taskArray", {policyTask}}}),
};

} // namespace

TEST(ScreenSwitchRecords, Table)
{
    for (const auto& c : cases)
        testsupport::checkNullCase(c);
}

TEST(ScreenSwitchRecords, ErrorCodesKeepSixteenBits)
{
    struct Case {
        json code;
        std::int16_t held;
    };
    // Whole numbers wrap by 65536: 65379 - 65536 = -157, and -32769 + 65536 = 32767. The
    // fractional type does not wrap: 1e9 is held at the upper limit, 32767. A boolean is taken as
    // a number, so false gives 0.
    for (const Case& c : {Case {65379, -157}, Case {65349, -187}, Case {65535, -1}, Case {7, 7},
             Case {-32769, 32767}, Case {1e9, 32767}, Case {false, 0}}) {
        SCOPED_TRACE(c.code.dump());
        json manual = manualTask;
        manual["errorCode"] = c.code;
        ns::GetSwitchScreenResponseStatusTaskArray m;
        ns::from_json(manual, m);
        EXPECT_EQ(m.errorCode, c.held);
        // The narrowed value is what gets written, so a code of 65379 goes out as -157 and the
        // number received cannot be seen in the output.
        EXPECT_EQ(written(m)["errorCode"], c.held);

        json timed = policyTask;
        timed["errorCode"] = c.code;
        ns::GetTimingSwitchScreenResponseCommandTaskArray t;
        ns::from_json(timed, t);
        EXPECT_EQ(t.errorCode, c.held);
        EXPECT_EQ(written(t)["errorCode"], c.held);
    }

    // The solid-power reply keeps the whole 32-bit code.
    json solid = manualTask;
    solid["errorCode"] = 65379;
    // The solid-power record is read with an empty data object in place of the switch state.
    solid["data"] = json::object();
    ns::GetSolidPowerStatusTaskArray s;
    ns::from_json(solid, s);
    EXPECT_EQ(written(s)["errorCode"], 65379);
}

TEST(ScreenSwitchRecords, RepliesAndPolicyShape)
{
    ns::GetSwitchScreenResponseStatus manual;
    // An old time is set first, because an empty one could not show whether the read left it alone
    // or cleared it.
    manual.currentTime = "old";
    ns::from_json(json {{"taskArray", {manualTask}}}, manual);
    EXPECT_EQ(manual.currentTime, "old") << "an absent optional time is left alone";
    ns::GetSwitchScreenResponseStatus fresh;
    ns::from_json(json {{"taskArray", {manualTask}}}, fresh);
    EXPECT_EQ(fresh.currentTime, "");
    // The list is needed, so its absence is read as null and refused, even though the optional
    // time is present.
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"currentTime", "t"}}, fresh);
    }),
        "[json.exception.type_error.302] type must be array, but is null");

    // Missing data gives another error than a missing text or list: the null is passed on to the
    // nested record, which fails when it looks up its first key in it.
    json noData = policyTask;
    noData.erase("data");
    ns::GetTimingSwitchScreenResponseCommandTaskArray task;
    EXPECT_EQ(jsonFailure([&] { ns::from_json(noData, task); }),
        "[json.exception.type_error.305] cannot use operator[] with a string argument with null");

    json cronText = condition;
    cronText["cron"] = "0 0 8 * * ?";
    ns::GetTimingSwitchScreenResponseCommandConditions cond;
    EXPECT_EQ(jsonFailure([&] { ns::from_json(cronText, cond); }),
        "[json.exception.type_error.302] type must be array, but is string");
    // The cron list is valid here, so the failure comes from the numeric action alone.
    json numericAction = condition;
    numericAction["action"] = 1;
    EXPECT_EQ(jsonFailure([&] { ns::from_json(numericAction, cond); }),
        "[json.exception.type_error.302] type must be string, but is number");

    // A full policy survives reading and writing without change. The key lists are in alphabetical
    // order, with a comma after each key.
    ns::GetTimingSwitchScreenResponseCommandData data;
    ns::from_json(policyData, data);
    const json out = written(data);
    EXPECT_EQ(out, policyData);
    EXPECT_EQ(keysOf(out), "conditions,enable,source,");
    EXPECT_EQ(keysOf(out["conditions"][0]), "action,cron,enable,");
}
