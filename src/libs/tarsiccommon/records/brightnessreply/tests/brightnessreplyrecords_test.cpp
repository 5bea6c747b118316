/*
 * Checks the reply to the brightness policy read: the keys of a task and of the whole reply, the
 * narrowing of result codes to 16 bits, and the failure of a reply without a task list.
 */
#include "records/brightnessreply/brightnessreplyrecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::sampledCase;

namespace {

const std::set<std::string> taskKeys = {"type", "orderId", "action", "status", "errorCode", "data"};

// Written from a start-state record, so "data" holds the keys its own reader requires.
json policyData()
{
    json j;
    ns::to_json(j, ns::DataResponse0x99 {});
    return j;
}

// The code is passed as JSON, so a test can send values that do not fit 16 bits or are not whole.
json taskWith(const json& errorCode)
{
    return {{"type", "T"}, {"orderId", 1}, {"action", 2}, {"status", 0}, {"errorCode", errorCode},
        {"data", policyData()}};
}

const testsupport::RecordCase cases[] = {
    sampledCase<ns::PolicyBrightnessResponseTaskArray>(
        "PolicyBrightnessResponseTaskArray", taskKeys, taskKeys, {}),
    sampledCase<ns::PolicyBrightnessResponseData>("PolicyBrightnessResponseData",
        {"currentTime", "taskArray"}, {"taskArray"}, {"currentTime"},
        {{"taskArray", {taskWith(3)}}}),
};

} // namespace

TEST(BrightnessReplyRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    testsupport::checkWriterTargets<ns::PolicyBrightnessResponseData>(
        "PolicyBrightnessResponseData");
}

TEST(BrightnessReplyRecords, SixteenBitErrorCode)
{
    // Only the low 16 bits are kept: 65535 is 0xFFFF, which reads as -1, and 70000 - 65536 gives
    // 4464. A fraction is cut off, so 12.9 becomes 12.
    ns::PolicyBrightnessResponseTaskArray task;
    ns::from_json(taskWith(65535), task);
    EXPECT_EQ(task.errorCode, -1);
    json j;
    ns::to_json(j, task);
    EXPECT_EQ(j["errorCode"], -1);
    ns::from_json(taskWith(70000), task);
    EXPECT_EQ(task.errorCode, 4464);
    ns::from_json(taskWith(12.9), task);
    EXPECT_EQ(task.errorCode, 12);
}

TEST(BrightnessReplyRecords, ReplyWithoutTasksFails)
{
    ns::PolicyBrightnessResponseData reply;
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"currentTime", "now"}}, reply);
    }),
        testsupport::missingKeyText("taskArray"));
    // An empty list satisfies the required key; only its absence fails.
    ns::PolicyBrightnessResponseData fresh;
    ns::from_json(json {{"taskArray", json::array()}}, fresh);
    EXPECT_EQ(fresh.currentTime, "") << "currentTime may be absent";
}
