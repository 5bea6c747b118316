/*
 * Checks the screenshot, traffic and solution-transfer records in both directions. The table and
 * the start-state test go through the same record types, and the rest covers single rules: traffic
 * figures given as objects or JSON texts, the required date, "solutions" as one object, and the
 * conversion of numbers. The last test feeds altered input through a shared helper for two of the
 * nested records.
 */
#include "records/devicereport/devicereportrecords.h"

#include "recordcheck.h"
#include "records/widget/tests/widgetgolden.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::recordCase;
using testsupport::written;

TEST(DeviceReportRecords, Table)
{
    // The key sets are all keys, the required ones and the optional ones. Only the traffic records
    // have required keys: both of them in TrafficData, and "date" in TrafficInfo.
    const testsupport::RecordCase cases[] = {
        recordCase<ns::ScreenShot>(
            "ScreenShot", {"width", "height", "type"}, {}, {"width", "height", "type"}),
        recordCase<ns::TrafficData>("TrafficData", {"type", "size"}, {"type", "size"}, {}),
        recordCase<ns::TrafficInfo>("TrafficInfo", {"date", "traffics"}, {"date"}, {"traffics"}),
        recordCase<ns::Solution>("Solution", {"name", "identifier"}, {}, {"name", "identifier"}),
        recordCase<ns::SolutionStart>("SolutionStart",
            {"deviceIdentifier", "totalSize", "type", "source", "local", "solutions"}, {},
            {"deviceIdentifier", "totalSize", "type", "source", "local", "solutions"}),
        recordCase<ns::SolutionStartResponse>("SolutionStartResponse",
            {"canTranster", "uploadMediaUrl", "errorCode", "appliedInfos"}, {},
            {"canTranster", "uploadMediaUrl", "errorCode", "appliedInfos"}),
        recordCase<ns::AppliedInfo>("AppliedInfo",
            {"name", "identifier", "uploadUrl", "source", "statusCode"}, {},
            {"name", "identifier", "uploadUrl", "source", "statusCode"}),
    };
    for (const auto& c : cases)
        testsupport::checkRecord(c);
}

TEST(DeviceReportRecords, StartStatesAreDefined)
{
    using widgetgolden::expectDefinedStart;
    // These are the same records as in the table above; a new record has to be added in both
    // places to get both checks.
    expectDefinedStart<ns::ScreenShot>("ScreenShot");
    expectDefinedStart<ns::TrafficData>("TrafficData");
    expectDefinedStart<ns::TrafficInfo>("TrafficInfo");
    expectDefinedStart<ns::Solution>("Solution");
    expectDefinedStart<ns::SolutionStart>("SolutionStart");
    expectDefinedStart<ns::SolutionStartResponse>("SolutionStartResponse");
    expectDefinedStart<ns::AppliedInfo>("AppliedInfo");
}

TEST(DeviceReportRecords, TrafficFromObjectsAndJsonTexts)
{
    // The first figure is an object and the second a JSON text holding one, hence the escaped
    // quotes. Both must end up as equal entries, in input order, and be written as objects.
    const json source = json::parse(R"({"date":"2024-05-01",
        "traffics":[{"type":"4G","size":100},"{\"type\":\"WIFI\",\"size\":7}"]})");
    ns::TrafficInfo info;
    ns::from_json(source, info);
    ASSERT_EQ(info.traffics.size(), 2u);
    EXPECT_EQ(info.traffics[1].type, "WIFI");
    EXPECT_EQ(info.traffics[1].size, 7);
    EXPECT_EQ(written(info).dump(),
        R"({"date":"2024-05-01","traffics":[{"size":100,"type":"4G"},{"size":7,"type":"WIFI"}]})");

    ns::TrafficInfo dateOnly;
    // "traffics" is optional, so a record with a date alone is valid and its list stays empty.
    ns::from_json(json::parse(R"({"date":"d"})"), dateOnly);
    EXPECT_TRUE(dateOnly.traffics.empty());

    ns::TrafficInfo noDate;
    try {
        // These records use absentFails, so a missing required key is reported as out_of_range 403
        // with the key's name, and not as a type error about null.
        ns::from_json(json::parse(R"({"traffics":[]})"), noDate);
        ADD_FAILURE() << "a traffic record without date was accepted";
    } catch (const json::out_of_range& e) {
        EXPECT_EQ(e.id, 403);
        EXPECT_NE(std::string(e.what()).find("key 'date' not found"), std::string::npos);
    }
    // Each figure needs both keys; a text that is no JSON is a parse error.
    EXPECT_THROW(ns::from_json(json::parse(R"({"date":"d","traffics":[{"type":"4G"}]})"), noDate),
        json::out_of_range);
    // "4G" is a valid JSON string inside the list, but its content is parsed as JSON once more,
    // and that second parse fails.
    EXPECT_THROW(
        ns::from_json(json::parse(R"({"date":"d","traffics":["4G"]})"), noDate), json::parse_error);
    // With a required key, input that isn't an object fails. Records made only of optional keys
    // read an array as if it held nothing.
    EXPECT_THROW(ns::from_json(json::parse("[]"), noDate), json::type_error);
}

TEST(DeviceReportRecords, SolutionsIsOneObject)
{
    ns::SolutionStart start;
    ns::from_json(json::parse(R"({"deviceIdentifier":"D","totalSize":10,"source":3,"local":true,
        "solutions":{"name":"s","identifier":"i"}})"),
        start);
    EXPECT_EQ(start.solutions.name, "s");
    EXPECT_EQ(start.source, 3);
    EXPECT_TRUE(start.local);
    // The array holds no keys, so the read doesn't fail but yields an empty solution: "s" and "i"
    // from the first read are cleared, and the element inside the array is not picked up.
    ns::from_json(json::parse(R"({"solutions":[{"name":"s"}]})"), start);
    EXPECT_EQ(start.solutions.name, "");
    EXPECT_EQ(start.solutions.identifier, "");

    ns::SolutionStartResponse response;
    // Only three values are set; the others must appear in the output with their defaults. The key
    // "canTranster" is written exactly as the member is spelled, so renaming the member affects
    // the exchanged JSON.
    response.canTranster = true;
    response.appliedInfos.uploadUrl = "ftp://127.0.0.1/";
    response.appliedInfos.statusCode = 200;
    EXPECT_EQ(written(response).dump(),
        R"({"appliedInfos":{"identifier":"","name":"","source":0,"statusCode":200,)"
        R"("uploadUrl":"ftp://127.0.0.1/"},"canTranster":true,"errorCode":0,"uploadMediaUrl":""})");
}

TEST(DeviceReportRecords, ScreenShotKinds)
{
    ns::ScreenShot shot;
    // The fraction is cut off, not rounded, so 1920.5 is stored as 1920 and written back as a
    // whole number.
    ns::from_json(json::parse(R"({"width":1920.5,"height":1080,"type":"png"})"), shot);
    EXPECT_EQ(shot.width, 1920);
    EXPECT_EQ(written(shot).dump(), R"({"height":1080,"type":"png","width":1920})");
    // A number is not turned into a text here, unlike the elements of an appended text list.
    EXPECT_THROW(ns::from_json(json::parse(R"({"type":1})"), shot), json::type_error);
}

TEST(DeviceReportRecords, HostileValuesGiveJsonErrorsOnly)
{
    // The sample holds one figure as an object and one as a JSON text, so both forms are part of
    // the input.
    widgetgolden::expectOnlyJsonErrors<ns::TrafficInfo>(
        json::parse(
            R"({"date":"d","traffics":[{"type":"4G","size":1},"{\"type\":\"W\",\"size\":2}"]})"),
        "TrafficInfo");
    // This sample gives every key of SolutionStart a value, with a text, number, boolean and
    // nested object among them.
    widgetgolden::expectOnlyJsonErrors<ns::SolutionStart>(json::parse(R"({"deviceIdentifier":"D",
        "totalSize":1,"type":"t","source":1,"local":true,"solutions":{"name":"n","identifier":"i"}})"),
        "SolutionStart");
}
