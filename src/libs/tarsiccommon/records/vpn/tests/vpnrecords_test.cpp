/*
 * Checks the JSON form of the VPN records. Two tables cover the key sets, one for records that
 * fail on a missing key and one for the record that reads it as null. The other tests pin the
 * places where similar records differ: settings hold numbers where the report holds text, and
 * "taskArray" is a list in the request body but a single object inside a task.
 */
#include "records/vpn/vpnrecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using json = nlohmann::json;
using testsupport::sampledCase;
using testsupport::sampleOf;

namespace {

const std::set<std::string> kVpnKeys = {"name", "address", "protocolType", "username", "password",
    "sharedSecretKey", "redialNumber", "redialInterval", "sessionTimeout", "isReconnect"};
// The report names several things differently from the settings above: "vpnName" for "name",
// "sessionTime" for "sessionTimeout". The two sets are therefore not interchangeable.
const std::set<std::string> kReportKeys = {"guid", "platform", "taskAction", "softwareVersion",
    "playerType", "time", "vpnName", "vpnAddress", "vpnType", "username", "password",
    "sharedSecretKey", "redialNumber", "redialInterval", "sessionTime", "isBolTredial"};
const std::set<std::string> kDetailKeys = {"guid", "source", "taskAction", "vpnInfo"};

} // namespace

TEST(VpnRecords, Table)
{
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::VpnInfo>("VpnInfo", kVpnKeys, kVpnKeys, {}),
        sampledCase<ns::VpnInfoResponse>("VpnInfoResponse", kReportKeys, kReportKeys, {}),
        sampledCase<ns::VPNInfoDetail>("VPNInfoDetail", kDetailKeys, kDetailKeys, {}),
        sampledCase<ns::VPN>("VPN", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}),
        sampledCase<ns::VPNInfoDetailResponse>("VPNInfoDetailResponse",
            {"guid", "timeStamp", "taskAction", "source", "vpnInfo", "connectInfo", "netWorkInfo"},
            {"guid", "timeStamp", "taskAction", "source", "vpnInfo", "connectInfo", "netWorkInfo"},
            {}),
        sampledCase<ns::VPNTaskArrayDataFor0x99>(
            "VPNTaskArrayDataFor0x99", kDetailKeys, kDetailKeys, {}),
        sampledCase<ns::VPNTaskArrayFor0x99>("VPNTaskArrayFor0x99",
            {"type", "action", "orderId", "taskArray"}, {"type", "action", "orderId", "taskArray"},
            {}),
        sampledCase<ns::VPNRequestDataFor0x99>("VPNRequestDataFor0x99", {"source", "taskArray"},
            {"source", "taskArray"}, {}, {{"taskArray", {sampleOf<ns::VPNTaskArrayFor0x99>()}}}),
        sampledCase<ns::VPNRequestFor0x99>(
            "VPNRequestFor0x99", {"action", "sn", "data"}, {"action", "sn", "data"}, {}),
    };
    testsupport::checkTable(rows);

    // ConnectInfo needs a table of its own because it is declared absentAsNull, and the checker
    // takes one absence mode per call.
    const testsupport::RecordCase nullRows[] = {
        sampledCase<ns::ConnectInfo>("ConnectInfo", {"connectStatus", "failReasonCode"},
            {"connectStatus", "failReasonCode"}, {}),
    };
    testsupport::checkTable(nullRows, testsupport::Absent::readsNull);
    ns::ConnectInfo connect;
    EXPECT_EQ(testsupport::jsonFailure([&] {
        // A numeric reason code is refused, not turned into the text "3".
        ns::from_json(json {{"connectStatus", "UP"}, {"failReasonCode", 3}}, connect);
    }),
        "[json.exception.type_error.302] type must be string, but is number");
}

TEST(VpnRecords, SettingsAndReportTakeDifferentKinds)
{
    ns::VpnInfo info;
    // Writing a default record yields all the required keys, so the changed key is the only thing
    // the read can trip over.
    json source = json(info);
    source["redialNumber"] = 3;
    ns::from_json(source, info);
    EXPECT_EQ(info.redialNumber, 3);
    ns::VpnInfoResponse report;
    json reportSource = json(report);
    // The same key and the same number that VpnInfo accepted above; here the member is a string,
    // so the read fails.
    reportSource["redialNumber"] = 3;
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(reportSource, report); }),
        "[json.exception.type_error.302] type must be string, but is number");

    const json written = report;
    // The comparison works both ways: "playerType" must be a number and no other key may be one.
    // The failed read above does not matter, as the kind written follows from the member's type.
    for (const auto& item : written.items())
        EXPECT_EQ(item.value().is_number(), item.key() == "playerType") << item.key();
}

TEST(VpnRecords, TaskArrayOfATaskIsOneObject)
{
    const json task = ns::VPNTaskArrayFor0x99 {};
    EXPECT_TRUE(task["taskArray"].is_object());
    EXPECT_EQ(task.size(), 4u);

    ns::VPNTaskArrayFor0x99 element;
    json source = task;
    // Wraps the valid object in a one-element list, which the reader must refuse. The expected
    // text is built from an empty list because the message depends on the kind of value, not on
    // its content.
    source["taskArray"] = json::array({task["taskArray"]});
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(source, element); }),
        testsupport::indexOnNonObjectText(json::array()));

    ns::VPNRequestDataFor0x99 body;
    json bodySource = json(body);
    // The opposite case: the body's "taskArray" is a vector, so a bare task object is refused even
    // though it would be valid as an element.
    bodySource["taskArray"] = task;
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(bodySource, body); }),
        "[json.exception.type_error.302] type must be array, but is object");

    const json request = ns::VPNRequestFor0x99 {};
    EXPECT_TRUE(request["data"].is_object());
    // Both values come from a default VPNTaskArrayDataFor0x99, so the direct request and the task
    // carry the same object.
    EXPECT_EQ(request["data"], task["taskArray"]);
}
