/*
 * Checks the JSON form of the sensor and update records. A table covers the keys of each record,
 * and the remaining tests cover what differs between similar records or departs from plain field
 * reading: the text and list forms of "sensorInfos", the number accepted for "cableType", the
 * cable map written as pairs and the spelling of "temprature". Several tests read into a target
 * that already holds values, to tell a key that was read from one that was left alone.
 */
#include "records/sensor/sensorrecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using json = nlohmann::json;
using testsupport::sampledCase;
using testsupport::sampleOf;

namespace {

// Used both as the written keys and as the optional keys of SensorData, whose required set is
// empty.
const std::set<std::string> kSensorKeys = {"functionId", "vendor", "sensorId", "baudRate",
    "connected", "vendorAliasName", "previewValue", "previewUnit"};

// Shared patch with two sample sensors. It serves as a whole record and also as the nested "data"
// or "taskInfo" of the rows that wrap such a list.
json sensors()
{
    return {{"sensorInfos", {sampleOf<ns::SensorData>(), sampleOf<ns::SensorData>()}}};
}

} // namespace

TEST(SensorRecords, Table)
{
    // Patches put elements into lists so that the nested records are checked too. In the
    // SocketCableUpdateInfo row the braces around 1 and 4 make an array of pairs; the JSON library
    // would build an object if the first item of each pair were a string.
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::SensorData>("SensorData", kSensorKeys, {}, kSensorKeys),
        sampledCase<ns::SensorDataDetail>("SensorDataDetail",
            {"sensorInfos", "isUpgradeSensorProgram"}, {"sensorInfos"}, {"isUpgradeSensorProgram"},
            sensors()),
        sampledCase<ns::SensorRequestData>("SensorRequestData",
            {"isUpgradeSensorProgram", "sensorInfos"}, {"isUpgradeSensorProgram", "sensorInfos"},
            {}),
        sampledCase<ns::SensorDataInfo>("SensorDataInfo", {"sn", "taskInfo"}, {"sn"}, {"taskInfo"}),
        sampledCase<ns::SensorTaskArray>(
            "SensorTaskArray", {"type", "action", "data"}, {"type", "action", "data"}, {}),
        sampledCase<ns::SensorRequest>("SensorRequest", {"source", "taskArray"},
            {"source", "taskArray"}, {}, {{"taskArray", {sampleOf<ns::SensorTaskArray>()}}}),
        sampledCase<ns::SensorResponseData>(
            "SensorResponseData", {"sensorInfos"}, {}, {"sensorInfos"}, sensors()),
        sampledCase<ns::SensorResponseArray>("SensorResponseArray",
            {"type", "action", "status", "errorCode", "data"}, {},
            {"type", "action", "status", "errorCode", "data"}, {{"data", sensors()}}),
        sampledCase<ns::SensorResponse>("SensorResponse", {"taskArray"}, {}, {"taskArray"},
            {{"taskArray", {sampleOf<ns::SensorResponseArray>()}}}),
        sampledCase<ns::SetSensorDataInfo>("SetSensorDataInfo", {"sn", "taskInfo"},
            {"sn", "taskInfo"}, {}, {{"taskInfo", sensors()}}),
        sampledCase<ns::SetSensorTaskArray>("SetSensorTaskArray",
            {"type", "orderId", "action", "data"}, {"type", "orderId", "action", "data"}, {}),
        sampledCase<ns::SetSensorRequest>("SetSensorRequest", {"source", "taskArray"},
            {"source", "taskArray"}, {}, {{"taskArray", {sampleOf<ns::SetSensorTaskArray>()}}}),
        sampledCase<ns::SmokeUpdateInfo>(
            "SmokeUpdateInfo", {"smoke", "isUpdate"}, {}, {"smoke", "isUpdate"}),
        sampledCase<ns::SocketCableStatus>(
            "SocketCableStatus", {"isCableOK", "cableType"}, {}, {"isCableOK", "cableType"}),
        sampledCase<ns::SocketCableUpdateInfo>("SocketCableUpdateInfo",
            {"socketCableMonitorInfoList", "isUpdate"}, {},
            {"socketCableMonitorInfoList", "isUpdate"},
            {{"socketCableMonitorInfoList",
                {{1, {sampleOf<ns::SocketCableStatus>()}}, {4, json::array()}}}}),
        sampledCase<ns::TemperatureUpdateInfo>(
            "TemperatureUpdateInfo", {"temprature", "isUpdate"}, {}, {"temprature", "isUpdate"}),
    };
    testsupport::checkTable(rows);
}

TEST(SensorRecords, SensorTextsAndTaskTypes)
{
    // The same key has two types: a text in the query, so the default is "", and a list in the
    // settings, so the default is an empty array.
    EXPECT_EQ(json(ns::SensorRequestData {})["sensorInfos"], "");
    EXPECT_EQ(json(ns::SensorDataDetail {})["sensorInfos"], json::array());
    // The query task and the reply task have no "orderId", unlike SetSensorTaskArray, and the
    // reply as a whole has no "source".
    EXPECT_FALSE(json(ns::SensorTaskArray {}).contains("orderId"));
    EXPECT_FALSE(json(ns::SensorResponseArray {}).contains("orderId"));
    EXPECT_FALSE(json(ns::SensorResponse {}).contains("source"));

    ns::SetSensorTaskArray task;
    // "type" is a text in these tasks, and the number 3 is not converted to "3".
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(
            json::parse(R"({"type":3,"orderId":1,"action":4,"data":{"sensorInfos":[]}})"), task);
    }),
        "[json.exception.type_error.302] type must be string, but is number");

    ns::SensorDataInfo request;
    request.taskInfo.sensorInfos = "kept";
    // An absent "taskInfo" leaves the nested record as it was, including its text.
    ns::from_json(json::parse(R"({"sn":"S"})"), request);
    EXPECT_EQ(request.taskInfo.sensorInfos, "kept");
    // The list form that the settings use is rejected by the query, whose "sensorInfos" must be a
    // text.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json::parse(R"({"sn":"S","taskInfo":{"isUpgradeSensorProgram":true,)"
                                  R"("sensorInfos":[]}})"),
            request);
    }),
        "[json.exception.type_error.302] type must be string, but is array");

    ns::SensorResponseArray reply;
    // An empty "data" object is a valid reply: the sensor list is optional inside it, and the
    // absent "type" keeps its default.
    ns::from_json(json::parse(R"({"data":{}})"), reply);
    EXPECT_EQ(reply.type, "");
    EXPECT_TRUE(reply.data.sensorInfos.empty());
}

TEST(SensorRecords, CableTypeFromNumber)
{
    struct Case {
        json value;
        bool expected;
    };
    // The number is cut to an integer before it is compared with 0, which is why 0.5 gives false
    // while 2 and -1 give true.
    for (const Case& c : {Case {2, true}, Case {true, true}, Case {-1, true}, Case {0, false},
             Case {false, false}, Case {0.5, false}}) {
        SCOPED_TRACE(c.value.dump());
        ns::SocketCableStatus status;
        // Starting from the opposite value makes the case fail if the key is not read at all.
        status.cableType = !c.expected;
        ns::from_json(json {{"cableType", c.value}}, status);
        EXPECT_EQ(status.cableType, c.expected);
    }
    ns::SocketCableStatus status;
    // A text is not parsed as a number, even when it holds a digit.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"cableType", "1"}}, status);
    }),
        "[json.exception.type_error.302] type must be number, but is string");
    // The number form is limited to "cableType"; its neighbour "isCableOK" takes a boolean.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"isCableOK", 1}}, status);
    }),
        "[json.exception.type_error.302] type must be boolean, but is number");
}

TEST(SensorRecords, CableMapAsPairs)
{
    ns::SocketCableUpdateInfo info;
    // Index 2 is inserted before 1, yet the text below lists 1 first because std::map keeps its
    // keys sorted.
    info.socketCableMonitorInfoList[2] = {ns::SocketCableStatus {true, false}};
    info.socketCableMonitorInfoList[1]
        = {ns::SocketCableStatus {true, true}, ns::SocketCableStatus {false, false}};
    // JSON object keys must be strings, so a map with integer keys is written as an array of
    // [index, list] pairs.
    EXPECT_EQ(testsupport::writtenText(info),
        R"({"isUpdate":false,"socketCableMonitorInfoList":[[1,[{"cableType":true,"isCableOK":true},)"
        R"({"cableType":false,"isCableOK":false}]],[2,[{"cableType":false,"isCableOK":true}]]]})");
    // An empty map is therefore an empty array and not an empty object.
    EXPECT_EQ(json(ns::SocketCableUpdateInfo {})["socketCableMonitorInfoList"], json::array());

    // A read replaces the whole map: the old index 2 disappears and the indexes 3 and 1 remain.
    // Index 3 occurs twice, and its second list with two cables is dropped.
    ns::from_json(
        json::parse(R"({"socketCableMonitorInfoList":[[3,[{}]],[3,[{},{}]],[1,[]]]})"), info);
    ASSERT_EQ(info.socketCableMonitorInfoList.size(), 2u);
    EXPECT_EQ(info.socketCableMonitorInfoList[3].size(), 1u) << "the first pair of a key wins";
    // A present but empty array clears the map, whereas an absent key would leave it unchanged.
    ns::from_json(json::parse(R"({"socketCableMonitorInfoList":[]})"), info);
    EXPECT_TRUE(info.socketCableMonitorInfoList.empty());

    // Index 5 is a marker that shows whether a failed read has altered the map.
    info.socketCableMonitorInfoList[5] = {};
    // The three inputs break the form at different depths: an object in place of the outer array,
    // a pair without its second item, and an element that is not a pair.
    for (const auto& [text, message] :
        {std::pair<const char*, const char*> {R"({"socketCableMonitorInfoList":{"1":[]}})",
             "[json.exception.type_error.302] type must be array, "
             "but is object"},
            {R"({"socketCableMonitorInfoList":[[1]]})",
                "[json.exception.out_of_range.401] array index 1 is out of range"},
            {R"({"socketCableMonitorInfoList":[7]})",
                "[json.exception.type_error.302] type must be array, but is number"}}) {
        SCOPED_TRACE(text);
        // The capture "text = text" makes a copy because a lambda could not capture a structured
        // binding directly before C++20.
        EXPECT_EQ(
            testsupport::jsonFailure([&, text = text] { ns::from_json(json::parse(text), info); }),
            message);
        EXPECT_EQ(info.socketCableMonitorInfoList.count(5), 1u);
    }
}

TEST(SensorRecords, TemperatureKeyIsSpelledAsSent)
{
    ns::TemperatureUpdateInfo info;
    info.temprature = 21;
    // The usual spelling is an unknown key, which is ignored without an error, so 21 stays.
    ns::from_json(json::parse(R"({"temperature":40})"), info);
    EXPECT_EQ(info.temprature, 21);
    ns::from_json(json::parse(R"({"temprature":40,"isUpdate":true})"), info);
    EXPECT_EQ(info.temprature, 40);
    EXPECT_EQ(testsupport::writtenText(info), R"({"isUpdate":true,"temprature":40})");
}
