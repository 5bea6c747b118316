/*
 * Checks the JSON reading and writing of the advanced-setting records. The table test takes each
 * record through a shared check with sample values, and the later tests pin single rules on chosen
 * records: what an absent optional key leaves behind, which wrong types are refused or converted,
 * that a nested record is replaced whole, and the exact text that writing produces.
 */
#include "records/advanced/advancedrecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using json = nlohmann::json;
using testsupport::sampledCase;
using testsupport::sampleOf;

namespace {

// The four task records share these keys and require all of them, so this set serves as both the
// full key list and the required list in their rows.
const std::set<std::string> kTask = {"type", "orderId", "action", "data"};

} // namespace

TEST(AdvancedRecords, Table)
{
    // The single-element braces become JSON arrays, giving one condition whose cron is an array
    // holding one string. Three rows below reuse this value, either as the whole sample or as its
    // data.
    const json schedule = {{"conditions",
        {sampleOf<ns::SetTimingRebootTaskArrayDataInfo>({{"cron", {"0 0 3 * * ?"}}})}}};
    // A row gives the name, all the keys, the required ones and the optional ones, and must agree
    // with the NS_RECORD line of its type. The last argument, where present, supplies sample
    // values for certain keys, mostly so that a vector is tested with a real element in it.
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::SetCustomResolutionRequest>(
            "SetCustomResolutionRequest", {"sn", "info"}, {"sn", "info"}, {}),
        sampledCase<ns::SetImmediatelyRebootData>(
            "SetImmediatelyRebootData", {"sn", "data"}, {"sn", "data"}, {}),
        sampledCase<ns::SetImmediatelyRebootTaskArray>(
            "SetImmediatelyRebootTaskArray", kTask, kTask, {}),
        sampledCase<ns::SetImmediatelyRebootInfo>("SetImmediatelyRebootInfo",
            {"source", "taskArray"}, {"source", "taskArray"}, {},
            {{"taskArray", {sampleOf<ns::SetImmediatelyRebootTaskArray>()}}}),
        sampledCase<ns::SetInfo>("SetInfo", {"reason"}, {}, {"reason"}),
        sampledCase<ns::SetPolicySourceOutModeData>("SetPolicySourceOutModeData",
            {"sn", "currentSourceOutMode"}, {"sn", "currentSourceOutMode"}, {}),
        sampledCase<ns::SetPolicySourceOutModeTaskArrayData>("SetPolicySourceOutModeTaskArrayData",
            {"source", "currentSourceOutMode"}, {"source", "currentSourceOutMode"}, {}),
        sampledCase<ns::SetPolicySourceOutModeTaskArray>(
            "SetPolicySourceOutModeTaskArray", kTask, kTask, {}),
        sampledCase<ns::SetPolicySourceOutModeInfo>("SetPolicySourceOutModeInfo",
            {"source", "taskArray"}, {"source", "taskArray"}, {},
            {{"taskArray", {sampleOf<ns::SetPolicySourceOutModeTaskArray>()}}}),
        sampledCase<ns::SetTerminalStatusValue>("SetTerminalStatusValue", {"value"}, {"value"}, {}),
        sampledCase<ns::SetTerminalStatus>("SetTerminalStatus", {"sn", "info"}, {"sn", "info"}, {}),
        sampledCase<ns::SetTimingRebootTaskArrayDataInfo>("SetTimingRebootTaskArrayDataInfo",
            {"cron", "enable"}, {"cron", "enable"}, {}, {{"cron", {"0 0 3 * * ?"}}}),
        sampledCase<ns::SetTimingRebootTaskArrayDataConditions>(
            "SetTimingRebootTaskArrayDataConditions", {"conditions"}, {"conditions"}, {}, schedule),
        sampledCase<ns::SetTimingRebootData>(
            "SetTimingRebootData", {"sn", "data"}, {"sn", "data"}, {}, {{"data", schedule}}),
        sampledCase<ns::SetTimingRebootTaskArray>(
            "SetTimingRebootTaskArray", kTask, kTask, {}, {{"data", schedule}}),
        sampledCase<ns::SetTimingRebootInfo>("SetTimingRebootInfo", {"source", "taskArray"},
            {"source", "taskArray"}, {},
            {{"taskArray", {sampleOf<ns::SetTimingRebootTaskArray>()}}}),
        sampledCase<ns::SyncPlayTaskArrayDataFor0x99>(
            "SyncPlayTaskArrayDataFor0x99", {"enable"}, {"enable"}, {}),
        sampledCase<ns::SyncPlayFor0x99>("SyncPlayFor0x99", {"sn", "data"}, {"sn", "data"}, {}),
        sampledCase<ns::SyncPlayTaskArrayFor0x99>("SyncPlayTaskArrayFor0x99", kTask, kTask, {}),
        sampledCase<ns::SyncPlayDataFor0x99>("SyncPlayDataFor0x99", {"source", "taskArray"},
            {"source", "taskArray"}, {},
            {{"taskArray", {sampleOf<ns::SyncPlayTaskArrayFor0x99>()}}}),
        sampledCase<ns::SyncPlayInfo>(
            "SyncPlayInfo", {"type", "source", "enable"}, {}, {"type", "source", "enable"}),
        sampledCase<ns::SyncPlayResponseData>(
            "SyncPlayResponseData", {"enable", "orderId"}, {}, {"enable", "orderId"}),
    };
    testsupport::checkTable(rows);
}

TEST(AdvancedRecords, ReadingRules)
{
    ns::SetInfo info;
    ns::from_json(json::object(), info);
    EXPECT_EQ(info.reason, "");
    // The first read began with an empty string, which cannot tell an untouched member from a
    // cleared one; a non-empty value can.
    info.reason = "kept";
    ns::from_json(json::object(), info);
    EXPECT_EQ(info.reason, "kept");
    // Optional excuses only a missing key. One that is present with the wrong type still throws,
    // and no number is turned into text.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"reason", 3}}, info);
    }),
        "[json.exception.type_error.302] type must be string, but is number");

    ns::SyncPlayInfo sync;
    sync.type = "SYNC";
    ns::from_json(json::object(), sync);
    EXPECT_EQ(sync.type, "SYNC");
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"type", 1}}, sync);
    }),
        "[json.exception.type_error.302] type must be string, but is number");

    // Numbers are looser than strings: the JSON library casts to the 32-bit member, so 2.7 is cut
    // to 2 and true becomes 1, both without an error.
    ns::SyncPlayTaskArrayFor0x99 task;
    ns::from_json(json::parse(R"({"type":"SYNC_PLAY","orderId":2.7,"action":true,)"
                              R"("data":{"enable":true}})"),
        task);
    EXPECT_EQ(task.orderId, 2);
    EXPECT_EQ(task.action, 1);
    EXPECT_TRUE(task.data.enable);

    // A fresh source replaces the member whole.
    ns::SetPolicySourceOutModeTaskArrayData data;
    // Both members start out non-zero, so the platform of 0 after reading a source with only a
    // type shows that neither 4 nor 5 was left over.
    data.source = {4, 5};
    ns::from_json(json::parse(R"({"source":{"type":1},"currentSourceOutMode":"HDMI"})"), data);
    EXPECT_EQ(data.source.type, 1);
    EXPECT_EQ(data.source.platform, 0);
}

TEST(AdvancedRecords, WrittenForms)
{
    ns::SetImmediatelyRebootTaskArray task;
    task.type = "REBOOT";
    // A negative order number is written as it stands. The expected text has its keys in
    // alphabetical order, not member order, because the JSON library's default object sorts them.
    task.orderId = -1;
    task.action = 4;
    task.data.reason = "update";
    EXPECT_EQ(testsupport::writtenText(task),
        R"({"action":4,"data":{"reason":"update"},"orderId":-1,"type":"REBOOT"})");
    EXPECT_EQ(testsupport::writtenText(ns::SetTimingRebootTaskArrayDataConditions {}),
        R"({"conditions":[]})");
    // Writing into an object that already has content merges at the top level: sn changes from
    // "old" to "new", info is added and the unrelated key other stays. A caller wanting only the
    // record's keys must start from an empty value.
    json target = {{"sn", "old"}, {"other", 1}};
    ns::to_json(target, ns::SetTerminalStatus {"new", {1}});
    EXPECT_EQ(target, json::parse(R"({"info":{"value":1},"other":1,"sn":"new"})"));
}
