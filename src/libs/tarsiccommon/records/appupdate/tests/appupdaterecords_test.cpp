/*
 * Checks reading and writing of the font, app, update-package, program-transfer and schedule
 * records. A table gives the written, required and optional keys of each record to a shared
 * checker, and the tests after it pin behaviour that depends on earlier state or on exact values.
 * They distinguish reading into a fresh record through readJson from reading into a filled one
 * through from_json, since only the second shows what an absent key leaves alone.
 */
#include "records/appupdate/appupdaterecords.h"
#include "records/font/fontrecords.h"
#include "records/programtransfer/programtransferrecords.h"
#include "records/timezone/timezonerecords.h"

#include "recordonesided.h"
#include "recordroundtrip.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::nullCase;
using testsupport::readJson;
using testsupport::sampleOf;

namespace {

// Passed as both the written and the optional keys, since the annex writes all eight keys and
// demands none of them.
const std::set<std::string> annexKeys = {"commonSupportedProducts", "description", "totalSize",
    "executionType", "version", "createdDate", "packetType", "packages"};
const std::set<std::string> confirmedKeys
    = {"identifier", "name", "planListUrl", "thumbnailUrl", "isSupportMd5Checkout", "source"};

// Every font, app, update-package and program-transfer record, the ones nested from the font,
// transfer and time-synchronisation topics included.
const testsupport::NullCase cases[] = {
    nullCase<ns::FontInfo>("FontInfo", {"name"}, {"name"}, {}),
    nullCase<ns::FontDetail>(
        "FontDetail", {"fonts"}, {"fonts"}, {}, {}, {{"fonts", {sampleOf<ns::FontInfo>()}}}),
    testsupport::readerCase<ns::FontPath>("FontPath",
        [](const ns::FontPath& r) {
            // FontPath has no JSON writer, so the case supplies this function to turn the record
            // into JSON for comparison.
            return json {{"fontPath", r.fontPath}};
        },
        {"fontPath"}, {"fontPath"}, {}),
    nullCase<ns::ForceStopAppRequestInfo>(
        "ForceStopAppRequestInfo", {"packageName"}, {"packageName"}, {}),
    nullCase<ns::ForceStopAppInfo>(
        "ForceStopAppInfo", {"sn", "requestInfo"}, {"sn", "requestInfo"}, {}),
    nullCase<ns::GetOnlineUpdatePackage>(
        "GetOnlineUpdatePackage", {"productName"}, {}, {"productName"}),
    nullCase<ns::DownloadOnlineFileData>(
        "DownloadOnlineFileData", {"url", "address", "md5"}, {}, {"url", "address", "md5"}),
    nullCase<ns::AnnexesDescription>("AnnexesDescription", annexKeys, {}, annexKeys, {},
        {{"commonSupportedProducts", {"T3", "T6"}}}),
    nullCase<ns::AppliedInfos>("AppliedInfos",
        {"name", "identifier", "uploadUrl", "statusCode", "source"}, {},
        {"name", "identifier", "uploadUrl", "statusCode", "source"}),
    nullCase<ns::ConfirmedInfos>("ConfirmedInfos", confirmedKeys, {}, confirmedKeys),
    nullCase<ns::ConstraintFileInfo>("ConstraintFileInfo", {"constraints"}, {}, {"constraints"}, {},
        {{"constraints", {sampleOf<ns::ConstraintInfo>()}}}),
    nullCase<ns::Compatibility>("Compatibility", {"supportLoraInfo"}, {}, {"supportLoraInfo"}),
};

// Builds a schedule entry in which only the number and name vary; the other members get fixed
// values that differ from the defaults, so a member lost in a round trip changes the text.
ns::ConstraintInfo constraint(std::int32_t id, const std::string& name)
{
    ns::ConstraintInfo c;
    c.id = id;
    c.name = name;
    c.priority = 2;
    c.startTime = "2024-01-01T00:00:00Z+8:00";
    c.cron = {"0 0 8 ? * 1,2,3"};
    c.endTime = "2024-12-31T23:59:59Z+8:00";
    return c;
}

} // namespace

TEST(AppUpdateRecords, Table)
{
    testsupport::checkNullTable(cases);
}

TEST(AppUpdateRecords, ScheduleFileReplacesItsListOnlyWhenPresent)
{
    ns::ConstraintFileInfo file;
    file.constraints = {constraint(1, "a"), constraint(2, "b")};
    const std::string text = testsupport::writtenText(file);
    // Reads into a new record, so everything found in it must have come from the text.
    const auto back = readJson<ns::ConstraintFileInfo>(json::parse(text));
    ASSERT_EQ(back.constraints.size(), 2u);
    EXPECT_EQ(back.constraints[1].name, "b");
    EXPECT_EQ(back.constraints[1].cron, file.constraints[1].cron);
    // Equal text after a second write covers the members that are not compared one by one.
    EXPECT_EQ(testsupport::writtenText(back), text);

    ns::ConstraintFileInfo kept = file;
    ns::from_json(json {{"other", 1}}, kept);
    EXPECT_EQ(kept.constraints.size(), 2u) << "no constraints key: list as it was";
    // The braces wrap the first entry in a one-element array. The record held two entries and ends
    // with one; appending would have given three.
    ns::from_json(json {{"constraints", {json::parse(text)["constraints"][0]}}}, kept);
    ASSERT_EQ(kept.constraints.size(), 1u);
    EXPECT_EQ(kept.constraints[0].name, "a");
}

TEST(AppUpdateRecords, AnnexTotalSizeIsText)
{
    // A number is refused rather than converted to text.
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::AnnexesDescription>({{"totalSize", 1024}});
    }),
        "[json.exception.type_error.302] type must be string, but is number");
    // The leading zeros survive because the value is never parsed as a number.
    EXPECT_EQ(readJson<ns::AnnexesDescription>({{"totalSize", "001024"}}).totalSize, "001024");

    // packages is one nested package, read into a fresh record.
    ns::AnnexesDescription annex;
    // Old values are planted so that a merge could be told from a replacement: the new JSON names
    // only "name", so size must fall from 9 to 0.
    annex.packages.name = "old";
    annex.packages.size = 9;
    ns::from_json(json {{"packages", {{"name", "pkg"}}}}, annex);
    EXPECT_EQ(annex.packages.name, "pkg");
    EXPECT_EQ(annex.packages.size, 0);
    // Looks for an opening brace after the key, which shows that the package is written as a
    // single object and not as a list.
    EXPECT_TRUE(testsupport::writtenText(annex).find("\"packages\":{") != std::string::npos);
}

TEST(AppUpdateRecords, AppRequestsAndFonts)
{
    // The missing nested record is read as null, and looking up a key in that null raises error
    // 305; a missing plain string raises 302 instead, as the FontPath check below shows.
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::ForceStopAppInfo>({{"sn", "SN1"}});
    }),
        "[json.exception.type_error.305] cannot use operator[] with a string argument with null");
    // Required means that the key is present, not that its text is non-empty.
    const auto app
        = readJson<ns::ForceStopAppInfo>({{"sn", "SN1"}, {"requestInfo", {{"packageName", ""}}}});
    EXPECT_EQ(app.requestInfo.packageName, "");
    EXPECT_EQ(testsupport::writtenText(app.requestInfo), "{\"packageName\":\"\"}");

    // An empty list satisfies the required "fonts" key and is written back as [] instead of being
    // dropped.
    const auto fonts = readJson<ns::FontDetail>({{"fonts", json::array()}});
    EXPECT_TRUE(fonts.fonts.empty());
    EXPECT_EQ(testsupport::writtenText(fonts), "{\"fonts\":[]}");

    EXPECT_EQ(readJson<ns::FontPath>({{"fontPath", "/sdcard/fonts"}}).fontPath, "/sdcard/fonts");
    EXPECT_EQ(jsonFailure([&] { readJson<ns::FontPath>(json::object()); }),
        "[json.exception.type_error.302] type must be string, but is null");

    // The key is optional, so an empty object keeps the old product name, yet the writer puts the
    // key out even when the name is empty.
    ns::GetOnlineUpdatePackage query;
    query.productName = "T3";
    ns::from_json(json::object(), query);
    EXPECT_EQ(query.productName, "T3");
    EXPECT_EQ(testsupport::writtenText(ns::GetOnlineUpdatePackage {}), "{\"productName\":\"\"}");
}
