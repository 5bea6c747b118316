/*
 * Pins the JSON shape of the power records: their keys, which of them must be present, and whether
 * "data" is a list or one object. The table goes from inner records to outer ones, so a sample
 * made for an inner record is nested in the rows of those that contain it. The second test feeds
 * from_json a "data" of the wrong shape, compares the failure texts, and then checks what default
 * and filled records write.
 */
#include "records/solidpower/solidpowerrecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using json = nlohmann::json;
using testsupport::sampledCase;
using testsupport::sampleOf;

namespace {

// Serves as both the full and the required key set of the three request-task records. It does not
// fix the shape of "data", which is an object for relay states and a list for the other two.
const std::set<std::string> kTask = {"type", "orderId", "action", "data"};
const std::set<std::string> kPolicyKeys
    = {"cron", "powerIndex", "type", "status", "startTime", "endTime", "enable"};

json policy()
{
    // The inner braces make "cron" an array of one text, as the vector of schedules needs.
    return sampleOf<ns::TimingSolidPowerTaskArrayData>({{"cron", {"0 0 7 * * ?"}}});
}

} // namespace

TEST(SolidPowerRecords, Table)
{
    const json manual = sampleOf<ns::SolidPowerRequestTaskArrayData>();
    // Relay requests put this whole object under "data", where manual requests put a bare list.
    const json relays = {{"relayStatus", {sampleOf<ns::SetSolidPowerStatusRelayStatusInfo>()}}};
    // In a row the first set names the keys, the second those that must be present and the third
    // those that may be absent, which is empty throughout this table. The last argument, where
    // given, supplies nested values.
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::SolidPowerRequestTaskArrayData>("SolidPowerRequestTaskArrayData",
            {"type", "status", "powerIndex"}, {"type", "status", "powerIndex"}, {}),
        sampledCase<ns::SetManualSolidPowerRequestData>("SetManualSolidPowerRequestData",
            {"sn", "data"}, {"sn", "data"}, {}, {{"data", {manual, manual}}}),
        sampledCase<ns::SolidPowerRequestTaskArray>(
            "SolidPowerRequestTaskArray", kTask, kTask, {}, {{"data", {manual}}}),
        sampledCase<ns::SetManualSolidPowerRequestInfo>("SetManualSolidPowerRequestInfo",
            {"source", "taskArray"}, {"source", "taskArray"}, {},
            {{"taskArray", {sampleOf<ns::SolidPowerRequestTaskArray>({{"data", {manual}}})}}}),
        sampledCase<ns::SetSolidPowerStatusRelayStatusInfo>("SetSolidPowerStatusRelayStatusInfo",
            {"type", "powerIndex"}, {"type", "powerIndex"}, {}),
        sampledCase<ns::SetSolidPowerStatusRelayStatus>(
            "SetSolidPowerStatusRelayStatus", {"relayStatus"}, {"relayStatus"}, {}, relays),
        sampledCase<ns::SetSolidPowerRequestData>(
            "SetSolidPowerRequestData", {"sn", "data"}, {"sn", "data"}, {}, {{"data", relays}}),
        sampledCase<ns::SetSolidPowerStatusTaskArray>(
            "SetSolidPowerStatusTaskArray", kTask, kTask, {}, {{"data", relays}}),
        sampledCase<ns::SetSolidPowerRequestDataInfo>("SetSolidPowerRequestDataInfo",
            {"source", "taskArray"}, {"source", "taskArray"}, {},
            {{"taskArray", {sampleOf<ns::SetSolidPowerStatusTaskArray>()}}}),
        sampledCase<ns::TimingSolidPowerTaskArrayData>(
            "TimingSolidPowerTaskArrayData", kPolicyKeys, kPolicyKeys, {}, policy()),
        sampledCase<ns::TimingSolidPowerRequestData>("TimingSolidPowerRequestData", {"sn", "data"},
            {"sn", "data"}, {}, {{"data", {policy()}}}),
        sampledCase<ns::TimingSolidPowerTaskarray>(
            "TimingSolidPowerTaskarray", kTask, kTask, {}, {{"data", {policy()}}}),
        sampledCase<ns::TimingSolidPowerRequestInfo>("TimingSolidPowerRequestInfo",
            {"source", "taskArray"}, {"source", "taskArray"}, {},
            {{"taskArray", {sampleOf<ns::TimingSolidPowerTaskarray>({{"data", {policy()}}})}}}),
        sampledCase<ns::TimingSolidPowerResponseTaskArrayData>(
            "TimingSolidPowerResponseTaskArrayData",
            {"enable", "orderId", "source", "relayPolicyTask"},
            {"enable", "orderId", "source", "relayPolicyTask"}, {},
            {{"relayPolicyTask", {policy()}}}),
        sampledCase<ns::TimingSolidPowerResponseTaskArray>("TimingSolidPowerResponseTaskArray",
            {"action", "errorCode", "orderId", "status", "type", "data"},
            {"action", "errorCode", "orderId", "status", "type", "data"}, {}),
        sampledCase<ns::TimingSolidPowerResponseInfo>("TimingSolidPowerResponseInfo",
            {"currentTime", "taskArray"}, {"currentTime", "taskArray"}, {},
            {{"taskArray", {sampleOf<ns::TimingSolidPowerResponseTaskArray>()}}}),
    };
    testsupport::checkTable(rows);
}

TEST(SolidPowerRecords, DataIsOneObjectInRepliesAndAListInRequests)
{
    ns::TimingSolidPowerResponseTaskArray reply;
    json source = json(reply);
    // The other keys stay valid, so only the list wrapped around "data" can cause the failure.
    source["data"] = json::array({json(ns::TimingSolidPowerResponseTaskArrayData {})});
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(source, reply); }),
        testsupport::indexOnNonObjectText(json::array()));

    ns::TimingSolidPowerTaskarray task;
    source = json(task);
    // The reverse case: a single policy without its enclosing list.
    source["data"] = json(ns::TimingSolidPowerTaskArrayData {});
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(source, task); }),
        "[json.exception.type_error.302] type must be array, but is object");

    // An empty vector must be written as [] and not dropped. Indexing a mutable json adds null for
    // an absent key, and null does not equal an empty array, so either slip shows here.
    EXPECT_EQ(json(ns::SolidPowerRequestTaskArray {})["data"], json::array());
    EXPECT_EQ(json(ns::TimingSolidPowerTaskArrayData {})["cron"], json::array());
    EXPECT_EQ(json(ns::TimingSolidPowerRequestInfo {})["taskArray"], json::array());
    // Braces fill members in declaration order, so 2 is powerIndex and 1 is status; the text comes
    // out in key order because nlohmann::json sorts its objects.
    EXPECT_EQ(testsupport::writtenText(ns::SolidPowerRequestTaskArrayData {"RELAY1", 2, 1}),
        R"({"powerIndex":2,"status":1,"type":"RELAY1"})");
}
