/*
 * Checks the small terminal-setting records in two ways. A table at namespace scope lists the keys
 * of the records, and the first test runs the general checks over it. The remaining tests call
 * from_json and to_json directly, for what happens to old values when keys are absent, for values
 * of the wrong kind and for the exact text written.
 */
#include "records/terminalcontrol/terminalcontrolrecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::recordCase;
using testsupport::sampledCase;

namespace {

// Has to stay above the table: objects at namespace scope in one file are initialised in order of
// definition, and the infrared rows use this value.
const json behaviour = {{"type", "LIGHT"}, {"action", 2}};

// A row gives the record's keys, then the required ones, then the optional ones, which have to
// agree with the field lists of the records. The last argument supplies nested values such as the
// behaviours.
const testsupport::RecordCase cases[] = {
    sampledCase<ns::Identifier>("Identifier", {"identifier"}, {"identifier"}, {}),
    sampledCase<ns::PlayIdentifier>(
        "PlayIdentifier", {"sn", "identifier"}, {"sn", "identifier"}, {}),
    sampledCase<ns::InfraredBehavior>(
        "InfraredBehavior", {"type", "action"}, {"type", "action"}, {}),
    sampledCase<ns::InfraredData>("InfraredData", {"enable", "trigger", "condition", "behaviors"},
        {"enable", "trigger", "condition", "behaviors"}, {}, {{"behaviors", {behaviour}}}),
    sampledCase<ns::InfraredInfo>("InfraredInfo", {"sn", "data"}, {"sn", "data"}, {},
        {{"data", {{"behaviors", {behaviour, behaviour}}}}}),
    sampledCase<ns::InsertValueWithSN>(
        "InsertValueWithSN", {"sn", "type", "value"}, {}, {"sn", "type", "value"}),
    sampledCase<ns::InstalllAppInfo>("InstalllAppInfo",
        {"sn", "packageName", "apkFile", "startAfterInstall"},
        {"sn", "packageName", "apkFile", "startAfterInstall"}, {}),
    sampledCase<ns::IsUseDayLightTimeData>(
        "IsUseDayLightTimeData", {"timeZone", "gmt"}, {}, {"timeZone", "gmt"}),
    sampledCase<ns::IsUseDayLightTimeInfo>("IsUseDayLightTimeInfo", {"sn", "isUseDayLightTimeData"},
        {}, {"sn", "isUseDayLightTimeData"}),
    sampledCase<ns::IsUseDayLightTimeResponse>("IsUseDayLightTimeResponse",
        {"isUseDayLightTime", "timeOffsetValue"}, {}, {"isUseDayLightTime", "timeOffsetValue"}),
    sampledCase<ns::LogOutRespond>("LogOutRespond", {"code", "data"}, {}, {"code", "data"}),
    sampledCase<ns::ResponseTaskArrayFor0x99>("ResponseTaskArrayFor0x99",
        {"type", "orderId", "action", "errorCode", "status"},
        {"type", "orderId", "action", "errorCode", "status"}, {}),
    sampledCase<ns::PackageInfo>(
        "PackageInfo", {"packageName"}, {}, {"packageName"}, {{"packageName", {"com.a", "com.b"}}}),
    sampledCase<ns::PackageInfoWithSN>("PackageInfoWithSN", {"sn", "packageInfo"}, {},
        {"sn", "packageInfo"}, {{"packageInfo", {{"packageName", {"com.a"}}}}}),
    sampledCase<ns::RegisterAddress>("RegisterAddress",
        {"country", "province", "city", "county", "address"},
        {"country", "province", "city", "county", "address"}, {}),
    sampledCase<ns::NetWorkInfo>("NetWorkInfo", {"ipAddress"}, {"ipAddress"}, {}),
    sampledCase<ns::NetworkStatus4G>(
        "NetworkStatus4G", {"mobileNetState", "netType"}, {}, {"mobileNetState", "netType"}),
    sampledCase<ns::OTGUSBInfo>("OTGUSBInfo", {"value"}, {}, {"value"}),
};

} // namespace

TEST(TerminalControlRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    // These checks take the record type as a template argument, so they stand outside the loop.
    // One record has only required keys and the other only optional ones.
    testsupport::checkWriterTargets<ns::InfraredInfo>("InfraredInfo");
    testsupport::checkWriterTargets<ns::InsertValueWithSN>("InsertValueWithSN");
}

TEST(TerminalControlRecords, DaylightTimeNestedRecordIsReadFresh)
{
    ns::IsUseDayLightTimeInfo info;
    // Both members are filled beforehand, so that a "gmt" left over from the old record would be
    // noticed.
    info.isUseDayLightTimeData = {"Europe/Berlin", "GMT+01:00"};
    ns::from_json(json::parse(R"({"isUseDayLightTimeData":{"timeZone":"Asia/Tokyo"}})"), info);
    EXPECT_EQ(info.isUseDayLightTimeData.timeZone, "Asia/Tokyo");
    // The JSON gave only "timeZone". The old "GMT+01:00" is gone because the nested record is
    // replaced, not merged.
    EXPECT_EQ(info.isUseDayLightTimeData.gmt, "") << "a nested record starts fresh";

    info.isUseDayLightTimeData.gmt = "GMT+09:00";
    // This time the nested key itself is missing, so nothing inside the record changes.
    ns::from_json(json::parse(R"({"sn":"A1"})"), info);
    EXPECT_EQ(info.sn, "A1");
    EXPECT_EQ(info.isUseDayLightTimeData.gmt, "GMT+09:00") << "absent key keeps the record";
}

TEST(TerminalControlRecords, OptionalTextsKeepTheirValues)
{
    ns::InsertValueWithSN value {"sn1", "alias", "x"};
    // An empty object is a valid input here, since none of the three keys is required.
    ns::from_json(json::object(), value);
    EXPECT_EQ(value.sn, "sn1");
    EXPECT_EQ(value.type, "alias");
    EXPECT_EQ(value.value, "x");
    // A present null is a value of the wrong kind.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        // Only a missing key keeps the old text; null is not treated as missing.
        ns::from_json(json {{"value", nullptr}}, value);
    }),
        "[json.exception.type_error.302] type must be string, but is null");
}

TEST(TerminalControlRecords, WrittenForms)
{
    json j;
    // The values follow declaration order: orderId 3, action 1, errorCode 0, status 2. The
    // expected text has them in key order, and the zero is written like the rest.
    ns::to_json(j, ns::ResponseTaskArrayFor0x99 {"SCREEN", 3, 1, 0, 2});
    EXPECT_EQ(j.dump(), R"({"action":1,"errorCode":0,"orderId":3,"status":2,"type":"SCREEN"})");

    json id;
    ns::to_json(id, ns::Identifier {"playlist-7"});
    EXPECT_EQ(id.dump(), R"({"identifier":"playlist-7"})");

    ns::InstalllAppInfo app;
    // The line break falls between two members of the JSON text, where whitespace has no meaning.
    ns::from_json(json::parse(R"({"sn":"S","packageName":"p","apkFile":"/tmp/a.apk",
                                  "startAfterInstall":true})"),
        app);
    EXPECT_TRUE(app.startAfterInstall);
    EXPECT_EQ(testsupport::jsonFailure([&] {
        // The quotes make "true" a text, and the reader does not convert texts to booleans.
        ns::from_json(json::parse(R"({"sn":"S","packageName":"p","apkFile":"a",
                                          "startAfterInstall":"true"})"),
            app);
    }),
        "[json.exception.type_error.302] type must be boolean, but is string");
}
