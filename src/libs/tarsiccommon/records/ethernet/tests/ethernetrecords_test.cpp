/*
 * Checks how the wired-interface, hotspot and network-check records, and ConnectInfo with them,
 * read and write JSON. A table gives the keys of each record and goes through a shared checker.
 * The other tests pin exact output texts, error messages and the order in which keys are read. The
 * sample JSON values are const and build on one another, so a test that needs a broken input
 * copies one and changes the copy.
 */
#include "records/ethernet/ethernetrecords.h"
#include "records/vpn/vpnrecords.h"

#include "recordnullcheck.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::nullCase;
using testsupport::written;

namespace {

const json ethernet = {{"scopeId", 0}, {"name", "eth0"}, {"dhcp", false}, {"ip", "192.168.1.10"},
    {"mask", "255.255.255.0"}, {"gateWay", "192.168.1.1"}, {"dns", {"192.168.1.1", "8.8.8.8"}}};
const json checkConfig = {{"address", "www.example.invalid"}, {"enable", true}, {"type", 1}};
// Braces around one object build a one-element array, so networkConfigs gets the list shape that
// its vector member needs.
const json checkData = {{"networkConfigs", {checkConfig}}, {"enable", true}, {"orderId", 2}};
const json checkTask = {{"type", "NETWORK_CHECK"}, {"orderId", 2}, {"action", 5}, {"errorCode", 0},
    {"status", 0}, {"data", checkData}};
// Serves as both the full key set and the required set in the table, since this record has no
// optional key.
const std::set<std::string> taskKeys = {"type", "orderId", "action", "errorCode", "status", "data"};

// After the name, a row lists the full key set, then the required keys, then the optional ones.
// The last two together make up the first, so a key added to a record must go into two of the
// sets.
const testsupport::NullCase cases[] = {
    nullCase<ns::Ethernets>("Ethernets",
        {"scopeId", "name", "dhcp", "ip", "mask", "gateWay", "dns"}, {"scopeId", "name", "dhcp"},
        {"ip", "mask", "gateWay", "dns"}, {}, {{"dns", {"8.8.8.8"}}}),
    nullCase<ns::EthernetDetail>(
        "EthernetDetail", {"ethernets"}, {"ethernets"}, {}, {}, {{"ethernets", {ethernet}}}),
    nullCase<ns::EthernetInfo>("EthernetInfo", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}, {},
        {{"taskInfo", {{"ethernets", {ethernet}}}}}),
    nullCase<ns::APNetworkInfo>("APNetworkInfo", {"aliasName", "suffix", "password", "channelID"},
        {"aliasName", "suffix", "password", "channelID"}, {}),
    nullCase<ns::APNetwork>("APNetwork", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}),
    nullCase<ns::ConnectInfo>("ConnectInfo", {"connectStatus", "failReasonCode"},
        {"connectStatus", "failReasonCode"}, {}),
    nullCase<ns::GetNetworkCheckConfigs>(
        "GetNetworkCheckConfigs", {"address", "enable", "type"}, {"address", "enable", "type"}, {}),
    nullCase<ns::GetNetworkCheckTaskArrayData>("GetNetworkCheckTaskArrayData",
        {"networkConfigs", "enable", "orderId"}, {"networkConfigs", "enable", "orderId"}, {}, {},
        {{"networkConfigs", {checkConfig}}}),
    nullCase<ns::GetNetworkCheckTaskArray>(
        "GetNetworkCheckTaskArray", taskKeys, taskKeys, {}, {}, {{"data", checkData}}),
    nullCase<ns::GetNetworkCheckInfo>("GetNetworkCheckInfo", {"currentTime", "taskArray"},
        {"currentTime", "taskArray"}, {}, {}, {{"taskArray", {checkTask}}}),
};

} // namespace

TEST(EthernetRecords, Table)
{
    for (const auto& c : cases)
        testsupport::checkNullCase(c);
}

TEST(EthernetRecords, InterfaceKeys)
{
    // The JSON object keeps its keys sorted, so the text runs from "dhcp" to "scopeId" whatever
    // the member order. An untouched scopeId shows up as -1.
    EXPECT_EQ(written(ns::Ethernets {}).dump(),
        R"({"dhcp":false,"dns":[],"gateWay":"","ip":"","mask":"","name":"","scopeId":-1})");

    ns::Ethernets dhcp;
    // Only the required keys are given. The four optional ones keep their empty defaults and are
    // still written, as "" or [].
    ns::from_json(json {{"scopeId", 1}, {"name", "eth1"}, {"dhcp", true}}, dhcp);
    EXPECT_EQ(written(dhcp).dump(),
        R"({"dhcp":true,"dns":[],"gateWay":"","ip":"","mask":"","name":"eth1","scopeId":1})");

    json noDhcp = ethernet;
    noDhcp.erase("dhcp");
    // A missing required key is read as null, so the error is a type error that names null, not a
    // missing-key error.
    EXPECT_EQ(jsonFailure([&] { ns::from_json(noDhcp, dhcp); }),
        "[json.exception.type_error.302] type must be boolean, but is null");
    json oneDns = ethernet;
    // A single server given as plain text is refused; it is not wrapped into a one-element list.
    oneDns["dns"] = "8.8.8.8";
    EXPECT_EQ(jsonFailure([&] { ns::from_json(oneDns, dhcp); }),
        "[json.exception.type_error.302] type must be array, but is string");

    // The request sends the list of interfaces as an object with the one key "ethernets".
    ns::EthernetInfo request;
    ns::from_json(json {{"sn", "SN1"}, {"taskInfo", {{"ethernets", {ethernet}}}}}, request);
    EXPECT_EQ(written(request.taskInfo), json({{"ethernets", {ethernet}}}));
}

TEST(EthernetRecords, NetworkCheckReply)
{
    ns::GetNetworkCheckInfo reply;
    // A required list may be empty: the key has to be there, but it needs no elements.
    ns::from_json(json {{"currentTime", "t"}, {"taskArray", json::array()}}, reply);
    EXPECT_TRUE(reply.taskArray.empty());

    // The element reads its keys in key order: "action" first.
    json element = checkTask;
    // Two keys of different types are removed at once, so the message tells which one was read
    // first: "number" means action, "string" means type.
    element.erase("action");
    element.erase("type");
    ns::GetNetworkCheckTaskArray task;
    EXPECT_EQ(jsonFailure([&] { ns::from_json(element, task); }),
        "[json.exception.type_error.302] type must be number, but is null");
    // With action back in place, the read gets through action, data, errorCode, orderId and
    // status, and stops at type, the last key in order.
    element["action"] = 5;
    EXPECT_EQ(jsonFailure([&] { ns::from_json(element, task); }),
        "[json.exception.type_error.302] type must be string, but is null");
    // A failed read is not rolled back: members read before the error keep their new values. Here
    // action went from its default 0 to 5, so a caller must not take the object as unchanged after
    // an exception.
    EXPECT_EQ(task.action, 5);
    EXPECT_EQ(task.status, 0);
    EXPECT_EQ(task.data.orderId, 2) << "data is read before the failing type";

    ns::from_json(json {{"currentTime", "t"}, {"taskArray", {checkTask}}}, reply);
    // Stops the test here on a wrong size, because the next line indexes the first element.
    ASSERT_EQ(reply.taskArray.size(), 1u);
    // Reading and writing back gives an equal value, nested configs included; JSON objects compare
    // by content, so the key order in checkData does not matter.
    EXPECT_EQ(written(reply.taskArray[0].data), checkData);
}

TEST(EthernetRecords, HotspotChannelKeySpelling)
{
    ns::APNetworkInfo info;
    // The key here ends in "Id", not "ID". The other three keys are valid, so the null in the
    // message can only come from the absent channelID.
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(
            json {{"aliasName", "a"}, {"suffix", "s"}, {"password", "p"}, {"channelId", 6}}, info);
    }),
        "[json.exception.type_error.302] type must be number, but is null");
    ns::from_json(
        json {{"aliasName", "a"}, {"suffix", "s"}, {"password", "p"}, {"channelID", 6}}, info);
    EXPECT_EQ(info.channelID, 6);

    ns::ConnectInfo connect;
    // failReasonCode is text despite its name, so the number 3 is refused instead of being turned
    // into "3".
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"connectStatus", "FAILED"}, {"failReasonCode", 3}}, connect);
    }),
        "[json.exception.type_error.302] type must be string, but is number");
}
