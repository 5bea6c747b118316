/*
 * Checks the NTP, LoRa and GPS settings records: their keys, their defaults, and reads and writes
 * on records and JSON objects that already hold data.
 */
#include "records/timesync/timesyncrecords.h"

#include "recordcheck.h"
#include "records/widget/tests/widgetgolden.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::recordCase;

TEST(TimeSyncRecords, Table)
{
    // The third set, the required keys, is empty because each of these fields is optional.
    const testsupport::RecordCase cases[] = {
        recordCase<ns::Ntp>("Ntp", {"enable", "server"}, {}, {"enable", "server"}),
        recordCase<ns::Lora>("Lora", {"address", "channel", "enable", "groupId", "mode"}, {},
            {"address", "channel", "enable", "groupId", "mode"}),
        recordCase<ns::Gps>("Gps", {"enable"}, {}, {"enable"}),
    };
    for (const auto& c : cases)
        testsupport::checkRecord(c);
}

TEST(TimeSyncRecords, StartStatesAreDefined)
{
    widgetgolden::expectDefinedStart<ns::Ntp>("Ntp");
    widgetgolden::expectDefinedStart<ns::Lora>("Lora");
    widgetgolden::expectDefinedStart<ns::Gps>("Gps");
    json j;
    ns::to_json(j, ns::Lora {});
    EXPECT_EQ(j.dump(), R"({"address":0,"channel":0,"enable":false,"groupId":"","mode":""})");
}

// Integers accept other numbers and booleans, so 5.9 is cut to 5 and true becomes 1. Booleans and
// strings refuse a number with a type error.
TEST(TimeSyncRecords, ReadAndKinds)
{
    ns::Lora lora;
    ns::from_json(
        json::parse(R"({"address":5.9,"channel":true,"groupId":"g","mode":"MASTER"})"), lora);
    EXPECT_EQ(lora.address, 5);
    EXPECT_EQ(lora.channel, 1);
    EXPECT_EQ(lora.mode, "MASTER");
    EXPECT_THROW(ns::from_json(json::parse(R"({"enable":1})"), lora), json::type_error);
    ns::Ntp ntp;
    ntp.server = "kept";
    // A source that is not an object changes nothing, so the server set beforehand remains.
    ns::from_json(json::parse("[]"), ntp);
    EXPECT_EQ(ntp.server, "kept");
    EXPECT_THROW(ns::from_json(json::parse(R"({"server":1})"), ntp), json::type_error);
    ns::Gps gps;
    ns::from_json(json::parse(R"({"enable":true})"), gps);
    // Writing adds to the target object and does not clear it, so "other" survives beside
    // "enable".
    json j = {{"other", 1}};
    ns::to_json(j, gps);
    EXPECT_EQ(j.dump(), R"({"enable":true,"other":1})");
}
