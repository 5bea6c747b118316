/*
 * Checks the JSON forms of the monitoring records. The table runs each record through the shared
 * checks; the other tests fix the exact key set, the pair-array form of the two maps with its
 * failures, and the difference between an absent collection, which is kept, and an empty one,
 * which replaces the old.
 */
#include "records/monitor/monitorrecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::sampledCase;

namespace {

const std::set<std::string> statusKeys = {"deviceWorkStatus", "busIndex", "flashIndex", "rowIndex",
    "colIndex", "Temperature", "voltage", "workTime"};

// Each member has its own number, so two mixed-up members would show. 36.5 and 4.75 are exact as
// floats and come back unchanged.
const json fullStatus = {{"deviceWorkStatus", 1}, {"busIndex", 2}, {"flashIndex", 3},
    {"rowIndex", 4}, {"colIndex", 5}, {"Temperature", 36.5}, {"voltage", 4.75}, {"workTime", 100}};

// In the map samples the inner braces start with a number, not a text, so they build [index,
// value] pairs and not object members.
const testsupport::RecordCase cases[] = {
    sampledCase<ns::ReceiveCardMonitorInfo>(
        "ReceiveCardMonitorInfo", {"deviceWorkState"}, {}, {"deviceWorkState"}),
    sampledCase<ns::MonitorCardMonitorInfo>(
        "MonitorCardMonitorInfo", {"deviceWorkState"}, {}, {"deviceWorkState"}),
    sampledCase<ns::ModuleStatus>("ModuleStatus", statusKeys, {}, statusKeys),
    sampledCase<ns::ModuleUpdateInfoData>(
        "ModuleUpdateInfoData", {"data"}, {}, {"data"}, {{"data", {{3, fullStatus}}}}),
    sampledCase<ns::ModuleUpdateInfo>("ModuleUpdateInfo",
        {"moduleMonitorInfoCollection", "isUpdate"}, {},
        {"moduleMonitorInfoCollection", "isUpdate"}),
    sampledCase<ns::PowerUpdateInfoData>(
        "PowerUpdateInfoData", {"data"}, {}, {"data"}, {{"data", {{1, 2}, {3, 4}}}}),
    sampledCase<ns::PowerUpdateInfo>("PowerUpdateInfo", {"powerMonitorInfoCollection", "isUpdate"},
        {}, {"powerMonitorInfoCollection", "isUpdate"}),
};

} // namespace

TEST(MonitorRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    testsupport::checkWriterTargets<ns::ModuleUpdateInfo>("ModuleUpdateInfo");
}

TEST(MonitorRecords, ModuleStatusKeysAndDefinedStartValues)
{
    json j;
    ns::to_json(j, ns::ModuleStatus {});
    // Keys are written in byte order, not in member order, so the capital puts "Temperature"
    // first. The floats appear as 0.0 and the integers as 0.
    EXPECT_EQ(j.dump(),
        R"({"Temperature":0.0,"busIndex":0,"colIndex":0,"deviceWorkStatus":0,)"
        R"("flashIndex":0,"rowIndex":0,"voltage":0.0,"workTime":0})");
}

TEST(MonitorRecords, ModuleMapIsAnArrayOfPairs)
{
    ns::ModuleUpdateInfoData data;
    // Index 3 is inserted before 1, but the map is sorted, so the pair for 1 is written first.
    data.data[3].busIndex = 3;
    data.data[1].busIndex = 1;
    json j;
    ns::to_json(j, data);
    ASSERT_TRUE(j["data"].is_array());
    ASSERT_EQ(j["data"].size(), 2u);
    EXPECT_EQ(j["data"][0][0], 1);
    EXPECT_EQ(j["data"][1][0], 3);
    EXPECT_EQ(j["data"][1][1]["busIndex"], 3);

    // A value without some keys starts from the defined start values; the first of two pairs
    // with one index wins.
    ns::ModuleUpdateInfoData read;
    ns::from_json(json::parse(R"({"data":[[5,{"rowIndex":2}],[5,{"rowIndex":9}]]})"), read);
    ASSERT_EQ(read.data.size(), 1u);
    EXPECT_EQ(read.data[5].rowIndex, 2);
    EXPECT_EQ(read.data[5].colIndex, 0);
    EXPECT_EQ(read.data[5].Temperature, 0.0f);

    EXPECT_EQ(
        testsupport::jsonFailure([&] { ns::from_json(json::parse(R"({"data":{"1":{}}})"), read); }),
        "[json.exception.type_error.302] type must be array, but is object");
    // The pair [1] has an index but no status; element 1 is looked up with a range check and
    // raises out_of_range.
    EXPECT_EQ(
        testsupport::jsonFailure([&] { ns::from_json(json::parse(R"({"data":[[1]]})"), read); }),
        "[json.exception.out_of_range.401] array index 1 is out of range");
}

TEST(MonitorRecords, PowerMap)
{
    ns::PowerUpdateInfoData data;
    ns::from_json(json::parse(R"({"data":[[1,2],[3,4]]})"), data);
    EXPECT_EQ(data.data, (std::map<std::int32_t, std::int32_t> {{1, 2}, {3, 4}}));
    json j;
    ns::to_json(j, data);
    EXPECT_EQ(j.dump(), R"({"data":[[1,2],[3,4]]})");
    // The refused object leaves the two entries read above in data, and they are used again below.
    EXPECT_THROW(ns::from_json(json::parse(R"({"data":{"1":2}})"), data), json::type_error);

    ns::PowerUpdateInfo info;
    info.isUpdate = true;
    info.powerMonitorInfoCollection = data;
    // With no keys present, both the flag and the two entries stay.
    ns::from_json(json::object(), info);
    EXPECT_TRUE(info.isUpdate);
    EXPECT_EQ(info.powerMonitorInfoCollection.data.size(), 2u);
    // Here the collection is present but empty, so it is replaced as a whole and the entries go
    // from two to none.
    ns::from_json(json::parse(R"({"powerMonitorInfoCollection":{}})"), info);
    EXPECT_TRUE(info.powerMonitorInfoCollection.data.empty());
}

TEST(MonitorRecords, MonitorCardWritesOneKey)
{
    ns::MonitorCardMonitorInfo card;
    // An unknown key such as "other" is accepted on reading and is not written back.
    ns::from_json(json::parse(R"({"deviceWorkState":3,"other":1})"), card);
    json j;
    ns::to_json(j, card);
    EXPECT_EQ(j.dump(), R"({"deviceWorkState":3})");
    ns::MonitorCardMonitorInfo fresh;
    ns::from_json(json::object(), fresh);
    EXPECT_EQ(fresh.deviceWorkState, 0);
}
