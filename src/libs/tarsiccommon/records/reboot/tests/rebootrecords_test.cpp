/*
 * Checks the JSON reading and writing of the reboot records. A table gives each record's required
 * and optional keys to the shared helpers. Separate tests then cover reading into a task that
 * already holds conditions, and the exact failure texts for a wrong kind and for a missing key.
 */
#include "records/reboot/rebootrecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::sampledCase;

namespace {

// The inner braces make the cron value an array of one text. This constant and infoKeys must stay
// above the table, which uses them while it is initialised.
const json conditionJson = {{"cron", {"0 0 3 * * ?"}}, {"enable", true}};
const std::set<std::string> infoKeys = {"type", "source", "executionType", "reason", "conditions"};

const testsupport::RecordCase cases[] = {
    sampledCase<ns::RebootInfo>(
        "RebootInfo", infoKeys, {}, infoKeys, {{"conditions", {conditionJson}}}),
    sampledCase<ns::RebootData>("RebootData", {"sn", "rebootInfo"}, {"sn", "rebootInfo"}, {},
        {{"rebootInfo", {{"conditions", {conditionJson}}}}}),
    sampledCase<ns::RebootTaskData>("RebootTaskData", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {},
        {{"taskInfo", {{"conditions", {conditionJson}}}}}),
    sampledCase<ns::ImmediatelyRebootTaskArrayData>(
        "ImmediatelyRebootTaskArrayData", {"reason"}, {"reason"}, {}),
};

} // namespace

TEST(RebootRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    testsupport::checkWriterTargets<ns::RebootInfo>("RebootInfo");
}

TEST(RebootRecords, FreshTaskAndWholeConditionList)
{
    ns::RebootInfo info;
    // An empty object is a valid task, and the members keep their initial values.
    ns::from_json(json::object(), info);
    EXPECT_EQ(info.type, "");
    EXPECT_EQ(info.executionType, "");
    EXPECT_EQ(info.reason, "");
    EXPECT_TRUE(info.conditions.empty());

    // Three conditions are in place before a list of one is read; a size of 1 afterwards shows
    // that the list is replaced, not appended to.
    info.conditions.resize(3);
    ns::from_json(json {{"conditions", {conditionJson}}}, info);
    ASSERT_EQ(info.conditions.size(), 1u);
    EXPECT_TRUE(info.conditions[0].enable);
}

TEST(RebootRecords, SerialNumberKindAndTaskKey)
{
    ns::RebootData data;
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"sn", 5}, {"rebootInfo", json::object()}}, data);
    }),
        "[json.exception.type_error.302] type must be string, but is number");
    ns::RebootTaskData task;
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"sn", 5}, {"taskInfo", json::object()}}, task);
    }),
        "[json.exception.type_error.302] type must be string, but is number");
    // The serial number is valid here, so the failure comes from the task key alone: RebootData
    // does not accept the "taskInfo" that RebootTaskData uses.
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"sn", "S"}, {"taskInfo", json::object()}}, data);
    }),
        "[json.exception.out_of_range.403] key 'rebootInfo' not found");
}
