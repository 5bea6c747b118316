/*
 * Checks the records of the source-out mode and of the timed video-source policy. Records that can
 * be read and written go through a table, which checks their keys and the texts of their failures;
 * the two written-only command records are checked for writing alone. Two further tests fix that a
 * cron is a single text and how the full command body looks when written.
 */
#include "records/videopolicy/videopolicyrecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::recordCase;
using testsupport::sampledCase;

namespace {

// Holds the three keys that a PolicyVideoSetCondition requires, so it can serve as a list element
// in the rows below and as the valid starting point of CronIsOneTextHere.
const json videoCondition = {{"cron", "0 0 8 * * ?"}, {"source", 2}, {"enable", true}};
const std::set<std::string> statusKeys = {
    "conditions", "enable", "isScale", "offsetX", "offsetY", "videoMode", "videoSource", "orderId"};
// Tasks of both replies have these six keys and differ in the record under data, so one set serves
// two rows.
const std::set<std::string> replyTask
    = {"type", "orderId", "action", "errorCode", "status", "data"};

// Built from the constants above, which must stay defined before it: objects at namespace scope in
// one file are initialized in the order of their definitions. Rows pass the same set as written
// and as required keys and leave the optional set empty. Where a record holds a list, the last
// argument supplies an element for it.
const testsupport::RecordCase cases[] = {
    sampledCase<ns::PolicySourceOutModeTaskArrayData>("PolicySourceOutModeTaskArrayData",
        {"currentSourceOutMode", "orderId"}, {"currentSourceOutMode", "orderId"}, {}),
    sampledCase<ns::PolicySourceOutModeTaskArray>(
        "PolicySourceOutModeTaskArray", replyTask, replyTask, {}),
    sampledCase<ns::PolicySourceOutModeInfo>("PolicySourceOutModeInfo",
        {"currentTime", "taskArray"}, {"currentTime", "taskArray"}, {},
        {{"taskArray",
            {{{"type", "T"}, {"orderId", 1}, {"action", 2}, {"errorCode", 0}, {"status", 0},
                {"data", {{"currentSourceOutMode", "MIRROR"}, {"orderId", 1}}}}}}}),
    sampledCase<ns::PolicyVideoSetCondition>(
        "PolicyVideoSetCondition", {"cron", "source", "enable"}, {"cron", "source", "enable"}, {}),
    sampledCase<ns::PolicyVideoSetData>("PolicyVideoSetData", {"enable", "conditions"},
        {"enable", "conditions"}, {}, {{"conditions", {videoCondition}}}),
    sampledCase<ns::PolicyVideoSetRequset>("PolicyVideoSetRequset", {"sn", "data"}, {"sn", "data"},
        {}, {{"data", {{"conditions", {videoCondition}}}}}),
    sampledCase<ns::PolicyVideoStatusResponseData>("PolicyVideoStatusResponseData", statusKeys,
        statusKeys, {}, {{"conditions", {videoCondition}}}),
    sampledCase<ns::PolicyVideoStatusResponseTask>(
        "PolicyVideoStatusResponseTask", replyTask, replyTask, {}),
    sampledCase<ns::PolicyVideoStatusResponseInfo>("PolicyVideoStatusResponseInfo", {"taskArray"},
        {"taskArray"}, {},
        {{"taskArray",
            {{{"type", "T"}, {"orderId", 1}, {"action", 2}, {"errorCode", 0}, {"status", 0},
                {"data",
                    {{"conditions", {videoCondition}}, {"enable", true}, {"isScale", false},
                        {"offsetX", 1}, {"offsetY", 2}, {"videoMode", 3}, {"videoSource", 4},
                        {"orderId", 1}}}}}}}),
};

} // namespace

TEST(VideoPolicyRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    // These two have no reader, so they have no row in the table, whose checks include reading.
    testsupport::checkWriterTargets<ns::PolicyVideoSetRequestFor0x99>(
        "PolicyVideoSetRequestFor0x99");
    testsupport::checkWriterTargets<ns::PolicyVideoSetTaskFor0x99>("PolicyVideoSetTaskFor0x99");
}

TEST(VideoPolicyRecords, CronIsOneTextHere)
{
    ns::PolicyVideoSetCondition cond;
    json input = videoCondition;
    // The braces make a JSON array of one text. The corn of an ns::UpdateCondition takes that
    // form, but this cron is a single string and the read must fail.
    input["cron"] = {"0 0 8 * * ?"};
    EXPECT_EQ(jsonFailure([&] { ns::from_json(input, cond); }),
        "[json.exception.type_error.302] type must be string, but is array");
}

TEST(VideoPolicyRecords, KeyedCommandBodyShape)
{
    ns::PolicyVideoSetRequestFor0x99 body;
    // Filled by position, type first: the written text below shows type 3 and platform 4.
    body.source = {3, 4};
    ns::PolicyVideoSetTaskFor0x99 task;
    task.type = "VIDEO_POLICY";
    task.orderId = 2;
    task.action = 1;
    task.data.enable = true;
    // One condition by position: cron text, source 2, enabled.
    task.data.conditions = {{"0 0 8 * * ?", 2, true}};
    body.taskArray = {task};
    json j;
    ns::to_json(j, body);
    // The JSON object sorts its keys, so the text follows the alphabet and not the order in which
    // the fields are listed in the record's definition. The task carries no errorCode or status,
    // which belong to the replies.
    EXPECT_EQ(j.dump(),
        R"({"source":{"platform":4,"type":3},"taskArray":[{"action":1,"data":)"
        R"({"conditions":[{"cron":"0 0 8 * * ?","enable":true,"source":2}],"enable":true},)"
        R"("orderId":2,"type":"VIDEO_POLICY"}]})");
}
