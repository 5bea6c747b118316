/*
 * Checks how the volume records turn into JSON and back. A table pairs record types with their
 * keys and sample values and hands the rows to a shared checker. The two tests after it pin what
 * key sets cannot show: how float members print and convert, which missing keys fail, and the
 * exact text of a request. Nested samples are built from the inside out, so a condition goes into
 * a schedule and the schedule into the request that carries it.
 */
#include "records/volume/volumerecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using json = nlohmann::json;
using testsupport::sampledCase;
using testsupport::sampleOf;

namespace {

// Keys of the request tasks; the reply tasks use the set below, which adds "status" and
// "errorCode".
const std::set<std::string> kTask = {"type", "orderId", "action", "data"};
const std::set<std::string> kReplyTask
    = {"type", "orderId", "action", "status", "errorCode", "data"};
const std::set<std::string> kCondition = {"cron", "value", "enable", "startTime", "endTime"};
// The inner braces make "cron" a list of one text. 50.5 has an exact float form, so it comes back
// unchanged after passing through a float member.
const json kCron = {{"cron", {"0 0 9 * * ?"}}, {"value", 50.5}};

} // namespace

TEST(VolumeRecords, Table)
{
    // A default schedule has an empty "conditions" list, so one filled entry is put in to take the
    // nested record through the check as well.
    const json schedule = {{"conditions", {sampleOf<ns::SetTimingVolumeCondition>(kCron)}}};
    const json conditions = {{"conditions", {sampleOf<ns::TimingVolumeConditions>(kCron)}}};
    // After the name come all keys of the record, then the keys that must be present, then those
    // that may be absent. VolumeInfo shows the split: "ratio" is required and "source" is not. The
    // last argument, where given, supplies sample values.
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::SetTimingVolumeCondition>(
            "SetTimingVolumeCondition", kCondition, kCondition, {}, kCron),
        sampledCase<ns::SetTimingVolumeTaskArrayData>("SetTimingVolumeTaskArrayData",
            {"enable", "conditions"}, {"enable", "conditions"}, {}, schedule),
        sampledCase<ns::SetTimingVolumeRequestData>(
            "SetTimingVolumeRequestData", {"sn", "data"}, {"sn", "data"}, {}, {{"data", schedule}}),
        sampledCase<ns::SetTimingVolumeTaskArrayFor0x99>(
            "SetTimingVolumeTaskArrayFor0x99", kTask, kTask, {}, {{"data", schedule}}),
        sampledCase<ns::SetTimingVolumeDataFor0x99>("SetTimingVolumeDataFor0x99",
            {"source", "taskArray"}, {"source", "taskArray"}, {},
            {{"taskArray", {sampleOf<ns::SetTimingVolumeTaskArrayFor0x99>()}}}),
        sampledCase<ns::SetVolumeRequest>("SetVolumeRequest", {"sn", "data"}, {"sn", "data"}, {}),
        sampledCase<ns::SetVolumeRequestTaskArray>("SetVolumeRequestTaskArray", kTask, kTask, {}),
        sampledCase<ns::SetVolumeRequestData>("SetVolumeRequestData", {"source", "taskArray"},
            {"source", "taskArray"}, {},
            {{"taskArray", {sampleOf<ns::SetVolumeRequestTaskArray>()}}}),
        sampledCase<ns::SetVolumeRequestDataFor0x99>(
            "SetVolumeRequestDataFor0x99", {"sn", "data"}, {"sn", "data"}, {}),
        sampledCase<ns::TimingVolumeConditions>(
            "TimingVolumeConditions", kCondition, kCondition, {}, kCron),
        sampledCase<ns::TimingVolumeInfo>("TimingVolumeInfo",
            {"type", "source", "enable", "conditions"}, {"type", "source", "enable", "conditions"},
            {}, conditions),
        sampledCase<ns::TimingVolume>(
            "TimingVolume", {"sn", "data"}, {"sn", "data"}, {}, {{"data", conditions}}),
        sampledCase<ns::TimingVolumeResponseTAData>("TimingVolumeResponseTAData",
            {"conditions", "enable", "source", "orderId"},
            {"conditions", "enable", "source", "orderId"}, {}, conditions),
        sampledCase<ns::TimingVolumeResponseTaskArray>(
            "TimingVolumeResponseTaskArray", kReplyTask, kReplyTask, {}),
        sampledCase<ns::TimingVolumeResponseData>("TimingVolumeResponseData",
            {"currentTime", "taskArray"}, {"currentTime", "taskArray"}, {},
            {{"taskArray", {sampleOf<ns::TimingVolumeResponseTaskArray>()}}}),
        sampledCase<ns::VolumeInfo>("VolumeInfo", {"ratio", "source"}, {"ratio"}, {"source"}),
        sampledCase<ns::Volume>("Volume", {"sn", "volumeInfo"}, {"sn", "volumeInfo"}, {}),
        sampledCase<ns::VolumeTaskArrayDataFor0x99>("VolumeTaskArrayDataFor0x99", kTask, kTask, {}),
        sampledCase<ns::VolumeRequestDataFor0x99>("VolumeRequestDataFor0x99",
            {"source", "taskArray"}, {"source", "taskArray"}, {},
            {{"taskArray", {sampleOf<ns::VolumeTaskArrayDataFor0x99>()}}}),
        sampledCase<ns::VolumeResponseTaskArray>(
            "VolumeResponseTaskArray", kReplyTask, kReplyTask, {}),
        sampledCase<ns::VolumeResponseData>("VolumeResponseData", {"currentTime", "taskArray"},
            {"taskArray"}, {"currentTime"},
            {{"taskArray", {sampleOf<ns::VolumeResponseTaskArray>()}}}),
    };
    testsupport::checkTable(rows);
}

TEST(VolumeRecords, VolumesAreSinglePrecision)
{
    ns::TimingVolumeConditions condition;
    // 0.3 has no exact float form. The nearest float is widened to the double that JSON numbers
    // use, and the dump prints the shortest decimal that restores that double, hence the long
    // tail.
    condition.value = 0.3f;
    EXPECT_EQ(json(condition)["value"].dump(), "0.30000001192092896");
    // A whole value stays a floating-point number in JSON, so it prints as 60.0 and not as 60.
    condition.value = 60.0f;
    EXPECT_EQ(json(condition)["value"].dump(), "60.0");
    ns::SetTimingVolumeCondition entry;
    entry.value = 0.5f;
    EXPECT_EQ(json(entry)["value"].dump(), "0.5");
    // An empty vector is written as an empty list, not as null or a left-out key.
    EXPECT_EQ(json(entry)["cron"], json::array());
    ns::VolumeInfo info;
    info.ratio = 0.1f;
    EXPECT_EQ(json(info)["ratio"].dump(), "0.10000000149011612");
    info.ratio = 50.0f;
    EXPECT_EQ(json(info)["ratio"].dump(), "50.0");

    // Every key of this record is required, so the input starts from a complete written record and
    // only "value" is changed.
    json source = json(ns::SetTimingVolumeCondition {});
    source["value"] = 50.5;
    ns::from_json(source, entry);
    EXPECT_EQ(entry.value, 50.5f);
    // The JSON library's conversion to float accepts a boolean and gives 1, while its conversion
    // to its own double type refuses one.
    source["value"] = true;
    ns::from_json(source, entry);
    EXPECT_EQ(entry.value, 1.0f);
    // Text is not parsed as a number, even when it spells one.
    source["value"] = "50";
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(source, entry); }),
        "[json.exception.type_error.302] type must be number, but is string");
}

TEST(VolumeRecords, RequestsAndReplies)
{
    ns::VolumeInfo info;
    // The values are type 2 and platform 3. The input below has no "source", so finding platform 3
    // afterwards shows that an absent optional key leaves the member as it was.
    info.source = {2, 3};
    ns::from_json(json {{"ratio", 30}}, info);
    EXPECT_EQ(info.ratio, 30.0f);
    EXPECT_EQ(info.source.platform, 3);
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(json::object(), info); }),
        testsupport::missingKeyText("ratio"));

    ns::VolumeResponseData reply;
    // This read must pass without "currentTime", while the timed reply further down fails on the
    // same input because it requires that key.
    ns::from_json(json {{"taskArray", json::array()}}, reply);
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"currentTime", "t"}}, reply);
    }),
        testsupport::missingKeyText("taskArray"));
    ns::TimingVolumeResponseData timed;
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"taskArray", json::array()}}, timed);
    }),
        testsupport::missingKeyText("currentTime"));

    const auto task = testsupport::readText<ns::VolumeTaskArrayDataFor0x99>(
        R"({"type":"VOLUME","orderId":-1,"action":4,"data":{"ratio":30}})");
    EXPECT_EQ(task.orderId, -1);
    EXPECT_EQ(task.action, 4);
    EXPECT_EQ(task.data.ratio, 30.0f);

    ns::SetVolumeRequestDataFor0x99 request;
    request.sn = "SN";
    request.data.source = {1, 2};
    // Aggregate initialisation follows the member order type, orderId, action, data. Swapping the
    // two integers in the struct would still compile but would exchange -1 and 4 here.
    request.data.taskArray.push_back({"VOLUME", -1, 4, {0.5f}});
    // nlohmann::json keeps object keys sorted, so "data" comes before "sn" and "action" before
    // "orderId", whatever the order of the struct members or of the field lists.
    EXPECT_EQ(testsupport::writtenText(request),
        R"({"data":{"source":{"platform":2,"type":1},"taskArray":[{"action":4,"data":{"ratio":0.5},)"
        R"("orderId":-1,"type":"VOLUME"}]},"sn":"SN"})");
}
