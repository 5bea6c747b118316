/*
 * Checks the JSON form of the device information, colour temperature and sensor reading records.
 * The table covers the key sets; the other tests look at the parts of the device information, at
 * the fan map with its array of pairs, and at the small readings. Several of them compare written
 * output, so a change in the reader or in the writer can make them fail.
 */
#include "records/deviceinfo/deviceinforecords.h"

#include "recordnullcheck.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::nullCase;
using testsupport::written;

namespace {

// Serves as the full key set and as the optional set of GetScreenDeviceInfo, since none of its
// parts is required.
const std::set<std::string> deviceKeys = {
    "receiveCardinfo", "receiveCardMonitorInfo", "getLoraInfo", "getSensorInfo", "getMobileInfo"};

// The fan sample becomes the array [[1,3.0],[4,1.5]] and not an object, because the braces only
// build an object when each pair starts with a text.
const testsupport::NullCase cases[] = {
    nullCase<ns::ColorTemperatureInfo>(
        "ColorTemperatureInfo", {"colorTemperature"}, {"colorTemperature"}, {}),
    nullCase<ns::ColorTemperature>(
        "ColorTemperature", {"sn", "colorTemperatureInfo"}, {"sn", "colorTemperatureInfo"}, {}),
    nullCase<ns::GetScreenUnitTempInfo>("GetScreenUnitTempInfo", {"sn"}, {"sn"}, {}),
    nullCase<ns::GetSensorInfo>("GetSensorInfo", {"status", "data"}, {}, {"status", "data"}),
    nullCase<ns::GetScreenDeviceInfo>("GetScreenDeviceInfo", deviceKeys, {}, deviceKeys),
    nullCase<ns::CabinDoorUpdateInfo>(
        "CabinDoorUpdateInfo", {"isDoorOpen", "isUpdate"}, {}, {"isDoorOpen", "isUpdate"}),
    nullCase<ns::FansUpdateInfoData>(
        "FansUpdateInfoData", {"data"}, {}, {"data"}, {}, {{"data", {{1, 3.0}, {4, 1.5}}}}),
    nullCase<ns::FansUpdateInfo>("FansUpdateInfo", {"fansMonitorInfoCollection", "isUpdate"}, {},
        {"fansMonitorInfoCollection", "isUpdate"}),
    nullCase<ns::HumidityUpdateInfo>(
        "HumidityUpdateInfo", {"humidity", "isUpdate"}, {}, {"humidity", "isUpdate"}),
};

} // namespace

TEST(DeviceInfoRecords, Table)
{
    for (const auto& c : cases)
        testsupport::checkNullCase(c);
}

TEST(DeviceInfoRecords, DeviceInformationParts)
{
    // The written form of an untouched record is the reference: reading an empty object must not
    // change any part, and the writer must still put out all five keys.
    const json fresh = written(ns::GetScreenDeviceInfo {});
    ns::GetScreenDeviceInfo info;
    ns::from_json(json::object(), info);
    EXPECT_EQ(written(info), fresh);
    EXPECT_EQ(written(info).size(), 5u);

    // The receiving-card key is spelled with a lower-case i; the other spelling is foreign.
    ns::from_json(json {{"receiveCardInfo", {{"status", 7}}}}, info);
    EXPECT_EQ(info.receiveCardinfo.status, 0);
    ns::from_json(json {{"receiveCardinfo", {{"status", 7}}}}, info);
    EXPECT_EQ(info.receiveCardinfo.status, 7);

    // The sensor part the device information carries without asking the terminal.
    info.getSensorInfo.status = 1;
    // Only the status was set, so the sensor data and the mobile part have to come out with their
    // defaults.
    const json out = written(info);
    EXPECT_EQ(out["getSensorInfo"]["status"], 1);
    EXPECT_EQ(out["getSensorInfo"]["data"], written(ns::SensorResponseData {}));
    EXPECT_EQ(out["getMobileInfo"].dump(), R"({"data":{"existed":false},"status":0})");
}

TEST(DeviceInfoRecords, FanMap)
{
    ns::FansUpdateInfoData fans;
    // Pairs are taken in order and a later one doesn't overwrite: for fan 2 the value 5.5 stays
    // and 9.0 is dropped. The map is sorted by number, so fan 1 is written first although it was
    // read second.
    ns::from_json(json::parse(R"({"data":[[2,5.5],[1,3.0],[2,9.0]]})"), fans);
    ASSERT_EQ(fans.data.size(), 2u);
    EXPECT_EQ(fans.data.at(1), 3.0f);
    EXPECT_EQ(fans.data.at(2), 5.5f) << "a repeated key keeps its first value";
    EXPECT_EQ(written(fans).dump(), R"({"data":[[1,3.0],[2,5.5]]})");

    // Entries after the value are ignored; a boolean key reads by the int32 rule.
    ns::from_json(json::parse(R"({"data":[[true,2],[3,1,"extra"]]})"), fans);
    // The map was replaced and not merged: fan 2 from the first read is gone, true has become key
    // 1, and "extra" is not written back.
    EXPECT_EQ(written(fans).dump(), R"({"data":[[1,2.0],[3,1.0]]})");

    struct Bad {
        const char* data;
        const char* text;
    };
    // The cases go from the outside in: the container, an entry, the length of an entry, then the
    // value and the key. An empty entry is reported by index 1, just like one that holds only a
    // key. Texts and null are refused and not turned into numbers.
    for (const Bad& bad : {
             Bad {R"({"1":2.0})",
                 "[json.exception.type_error.302] type must be array, but is object"},
             Bad {"[5]", "[json.exception.type_error.302] type must be array, but is number"},
             Bad {"[[7]]", "[json.exception.out_of_range.401] array index 1 is out of range"},
             Bad {"[[]]", "[json.exception.out_of_range.401] array index 1 is out of range"},
             Bad {R"([[1,"x"]])",
                 "[json.exception.type_error.302] type must be number, but is string"},
             Bad {R"([["1",2]])",
                 "[json.exception.type_error.302] type must be number, but is string"},
             Bad {"[[1,null]]", "[json.exception.type_error.302] type must be number, but is null"},
         }) {
        // Works on a copy of the last good map, so each case can be compared with the same
        // unchanged original.
        ns::FansUpdateInfoData target = fans;
        EXPECT_EQ(jsonFailure([&] {
            ns::from_json(json {{"data", json::parse(bad.data)}}, target);
        }),
            bad.text)
            << bad.data;
        EXPECT_EQ(written(target), written(fans)) << "a failed map leaves the member";
    }

    // Nested in the fan reading, the collection is read into a fresh record.
    ns::FansUpdateInfo reading;
    // Fan 9 is there to be lost: if the reader kept the old collection, the empty object would
    // leave this entry in place.
    reading.fansMonitorInfoCollection.data[9] = 1.0f;
    ns::from_json(json::parse(R"({"fansMonitorInfoCollection":{},"isUpdate":true})"), reading);
    EXPECT_TRUE(reading.fansMonitorInfoCollection.data.empty());
    EXPECT_TRUE(reading.isUpdate);
}

TEST(DeviceInfoRecords, SmallReadings)
{
    // Reading an empty object is accepted, and the members keep the defaults from their
    // declarations.
    ns::CabinDoorUpdateInfo door;
    ns::from_json(json::object(), door);
    EXPECT_EQ(written(door).dump(), R"({"isDoorOpen":false,"isUpdate":false})");
    ns::HumidityUpdateInfo humidity;
    ns::from_json(json::object(), humidity);
    EXPECT_EQ(written(humidity).dump(), R"({"humidity":0,"isUpdate":false})");

    ns::ColorTemperature request;
    // The inner object is present but empty, so the failure comes from the nested record, whose
    // missing number is read as null. A colour temperature of 0 is never filled in silently.
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"sn", "SN1"}, {"colorTemperatureInfo", json::object()}}, request);
    }),
        "[json.exception.type_error.302] type must be number, but is null");
    ns::from_json(
        json {{"sn", "SN1"}, {"colorTemperatureInfo", {{"colorTemperature", 6500}}}}, request);
    EXPECT_EQ(written(request.colorTemperatureInfo).dump(), R"({"colorTemperature":6500})");
}
