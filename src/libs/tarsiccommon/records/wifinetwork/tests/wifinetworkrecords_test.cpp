/*
 * Pins how the Wi-Fi and network-check records read from and write to JSON. A table hands the
 * records to the shared checker, with the keys they hold and the keys a reader demands or may
 * miss. The later tests cover what such a table doesn't show: start values, exact error texts,
 * ignored keys and texts that may be null. They call from_json on an object that already holds
 * values where the point is what a read leaves untouched.
 */
#include "records/wifinetwork/wifinetworkrecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using json = nlohmann::json;
using testsupport::sampledCase;
using testsupport::sampleOf;

namespace {

// The table row passes this set twice, as the task's keys and as its required keys, since a task
// may miss none of them.
const std::set<std::string> kTask = {"type", "orderId", "action", "data"};
// Passed as the keys and as the optional keys, with nothing required: a status task may miss any
// of these six and still read.
const std::set<std::string> kStatusTask
    = {"action", "data", "errorCode", "orderId", "status", "type"};

json checks()
{
    // Both elements are objects, not pairs led by a string, so the JSON library turns the brace
    // list into an array of two targets.
    return {sampleOf<ns::GetNetworkCheckConfigs>(), sampleOf<ns::GetNetworkCheckConfigs>()};
}

} // namespace

TEST(WifiNetworkRecords, Table)
{
    // A row gives the record's name, its keys, the required keys, the optional keys and, where a
    // member is a list, sample elements for it. A key added to a record must also be added here,
    // under required or optional to match its NS_FIELD entry.
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::SetNetWorkData>(
            "SetNetWorkData", {"sn", "data"}, {"sn", "data"}, {}, {{"data", checks()}}),
        sampledCase<ns::SetNetWorkTaskArrayData>("SetNetWorkTaskArrayData",
            {"enable", "networkConfigs"}, {"enable", "networkConfigs"}, {},
            {{"networkConfigs", checks()}}),
        sampledCase<ns::SetNetWorkTaskArray>("SetNetWorkTaskArray", kTask, kTask, {}),
        sampledCase<ns::SetNetWorkInfo>("SetNetWorkInfo", {"source", "taskArray"},
            {"source", "taskArray"}, {}, {{"taskArray", {sampleOf<ns::SetNetWorkTaskArray>()}}}),
        sampledCase<ns::SetWifiApStationSwitchTaskInfo>("SetWifiApStationSwitchTaskInfo",
            {"state", "ssid", "password"}, {"state", "ssid", "password"}, {}),
        sampledCase<ns::SetWifiApStationSwitch>(
            "SetWifiApStationSwitch", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}),
        sampledCase<ns::SetWifiApStationSwitchTaskArray>("SetWifiApStationSwitchTaskArray",
            {"type", "action", "data"}, {"type", "action", "data"}, {}),
        sampledCase<ns::SetWifiApStationSwitchRequest>("SetWifiApStationSwitchRequest",
            {"source", "taskArray"}, {"source", "taskArray"}, {},
            {{"taskArray", {sampleOf<ns::SetWifiApStationSwitchTaskArray>()}}}),
        sampledCase<ns::TaskArray>(
            "TaskArray", {"action", "type", "data"}, {"action", "type", "data"}, {}),
        sampledCase<ns::WifiAPInfo>("WifiAPInfo", {"aliasName", "channelId", "password", "suffix"},
            {}, {"aliasName", "channelId", "password", "suffix"}),
        sampledCase<ns::WifiAPOpenStatus>("WifiAPOpenStatus", {"enable"}, {}, {"enable"}),
        sampledCase<ns::WifiApStation>("WifiApStation", {"source", "taskArray"},
            {"source", "taskArray"}, {}, {{"taskArray", {sampleOf<ns::TaskArray>()}}}),
        sampledCase<ns::WifiConntctInfo>(
            "WifiConntctInfo", {"ssid", "password"}, {"ssid", "password"}, {}),
        sampledCase<ns::WifiConnect>("WifiConnect", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}),
        sampledCase<ns::WifiCurrentStatusResponseData>(
            "WifiCurrentStatusResponseData", {"orderId", "state"}, {}, {"orderId", "state"}),
        sampledCase<ns::WifiCurrentStatusResponseTaskArray>(
            "WifiCurrentStatusResponseTaskArray", kStatusTask, {}, kStatusTask),
        sampledCase<ns::WifiCurrentStatusResponse>("WifiCurrentStatusResponse",
            {"currentTime", "taskArray"}, {}, {"currentTime", "taskArray"},
            {{"taskArray", {sampleOf<ns::WifiCurrentStatusResponseTaskArray>()}}}),
        sampledCase<ns::WifiDisconnectInfo>("WifiDisconnectInfo", {"ssid"}, {"ssid"}, {}),
        sampledCase<ns::WifiDisconnect>(
            "WifiDisconnect", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}),
        sampledCase<ns::WifiListResult>("WifiListResult",
            {"ssid", "level", "security", "bssid", "state"},
            {"ssid", "level", "security", "bssid", "state"}, {}),
        sampledCase<ns::WifiListInfo>("WifiListInfo", {"result"}, {"result"}, {},
            {{"result", {sampleOf<ns::WifiListResult>()}}}),
        sampledCase<ns::WifiStateInfo>("WifiStateInfo", {"state"}, {"state"}, {}),
        sampledCase<ns::WifiState>("WifiState", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}),
    };
    testsupport::checkTable(rows);

    // This record stands apart because it reads a missing key as null. The failure is then a type
    // error about null instead of a missing-key error, so the checker has to be told which one to
    // expect.
    const testsupport::RecordCase nullRows[] = {
        sampledCase<ns::GetNetworkCheckConfigs>("GetNetworkCheckConfigs",
            {"address", "enable", "type"}, {"address", "enable", "type"}, {}),
    };
    testsupport::checkTable(nullRows, testsupport::Absent::readsNull);
}

TEST(WifiNetworkRecords, NetworkCheckIsOnByDefault)
{
    // The start value true matters for objects built in code. When reading, "enable" is a required
    // key, so JSON can't fall back on it.
    EXPECT_TRUE(ns::SetNetWorkTaskArrayData {}.enable);
    EXPECT_TRUE(ns::SetNetWorkTaskArray {}.data.enable);
    // An empty list is written as [], not left out or null. Keys come out in alphabetical order
    // because the library's default object type is a sorted map.
    EXPECT_EQ(testsupport::writtenText(ns::SetNetWorkTaskArrayData {}),
        R"({"enable":true,"networkConfigs":[]})");
    EXPECT_EQ(json(ns::SetNetWorkData {})["data"], json::array());
    ns::SetNetWorkData data;
    // The target has "address" and "enable" but no "type". The missing key is read as null, and
    // null is no number, hence error 302 although the outer record itself fails on absent keys.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json::parse(R"({"sn":"S","data":[{"address":"a","enable":true}]})"), data);
    }),
        "[json.exception.type_error.302] type must be number, but is null");
}

TEST(WifiNetworkRecords, SwitchTaskHasNoOrderId)
{
    ns::SetWifiApStationSwitchTaskArray task;
    // "orderId" 9 is not a field of this record: reading ignores it, and writing the task again
    // does not bring it back.
    ns::from_json(json::parse(R"({"type":"WIFI_AP_STATION","orderId":9,"action":4,)"
                              R"("data":{"state":1,"ssid":"s","password":""}})"),
        task);
    EXPECT_EQ(task.action, 4);
    const json written = task;
    EXPECT_FALSE(written.contains("orderId"));
    EXPECT_EQ(written["data"]["password"], "");
    EXPECT_EQ(testsupport::writtenText(ns::WifiConntctInfo {"net", ""}),
        R"({"password":"","ssid":"net"})");
    // The braces follow the declaration order (alias, suffix, password, channel), while the text
    // is sorted by key, so 6 comes last here and second there.
    EXPECT_EQ(testsupport::writtenText(ns::WifiAPInfo {"ap", "_x", "", 6}),
        R"({"aliasName":"ap","channelId":6,"password":"","suffix":"_x"})");
}

TEST(WifiNetworkRecords, ScanTextsMayBeNull)
{
    // Filled beforehand so that a null can be seen to leave a member alone: bssid "b", level 1,
    // security "WPA2", ssid "old", state 2. The read below changes only the numbers, to -40 and 0.
    ns::WifiListResult result {"b", 1, "WPA2", "old", 2};
    ns::from_json(
        json::parse(R"({"bssid":null,"level":-40,"security":null,"ssid":null,"state":0})"), result);
    EXPECT_EQ(result.bssid, "b");
    EXPECT_EQ(result.security, "WPA2");
    EXPECT_EQ(result.ssid, "old");
    EXPECT_EQ(result.level, -40);
    EXPECT_EQ(result.state, 0);
    // Null is accepted but absence is not: the same object without "ssid" fails with the
    // missing-key text.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json::parse(R"({"bssid":null,"level":1,"security":null,"state":0})"), result);
    }),
        testsupport::missingKeyText("ssid"));
    // A number is refused, not turned into the text "5", and the member still holds "old" after
    // the throw.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(
            json::parse(R"({"bssid":null,"level":1,"security":null,"ssid":5,"state":0})"), result);
    }),
        "[json.exception.type_error.302] type must be string, but is number");
    EXPECT_EQ(result.ssid, "old");
    // Fresh list elements start with empty texts, 0 and 0.
    const auto list = testsupport::readText<ns::WifiListInfo>(
        R"({"result":[{"bssid":null,"level":1,"security":null,"ssid":null,"state":1}]})");
    // Stops the test when the list is empty, since indexing element 0 below would then be out of
    // bounds.
    ASSERT_EQ(list.result.size(), 1u);
    EXPECT_EQ(list.result[0].ssid, "");
}

TEST(WifiNetworkRecords, StatusReplyStartValues)
{
    ns::WifiCurrentStatusResponseTaskArray task;
    // Only data.state is given. The order ids of the task and of its data are separate members,
    // and both keep -1.
    ns::from_json(json::parse(R"({"data":{"state":1}})"), task);
    EXPECT_EQ(task.orderId, -1);
    EXPECT_EQ(task.data.state, 1);
    EXPECT_EQ(task.data.orderId, -1);
    EXPECT_EQ(task.type, "");
    // Optional concerns reading only: members that still hold their start values are written too.
    EXPECT_EQ(testsupport::writtenText(ns::WifiCurrentStatusResponseData {}),
        R"({"orderId":-1,"state":0})");

    ns::TaskArray text;
    // The data of this task must be a JSON string, so an object in its place fails and is not
    // turned into text.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json::parse(R"({"type":"AP","action":4,"data":{"a":1}})"), text);
    }),
        "[json.exception.type_error.302] type must be string, but is object");
}
