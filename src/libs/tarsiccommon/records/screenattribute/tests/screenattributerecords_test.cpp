/*
 * Checks the screen-layout records against JSON in three steps: a table of written, required and
 * optional keys, the exact shape of default records, and the rules for reading into a record that
 * already holds values. The key sets at the top feed the table, where a record with only required
 * keys passes the same set twice.
 */
#include "records/screenattribute/screenattributerecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using json = nlohmann::json;
using testsupport::sampledCase;
using testsupport::sampleOf;

namespace {

const std::set<std::string> kScanKeys
    = {"width", "height", "x", "y", "xInPort", "yInPort", "portIndex", "connectIndex"};
const std::set<std::string> kScreenKeys = {"id", "screenSource", "xCount", "yCount", "xOffset",
    "yOffset", "portNumber", "orders", "scanInfos"};
const std::set<std::string> kSpliceKeys
    = {"order", "orderNum", "width", "height", "offsetX", "offsetY", "videoSource", "isScale"};
const std::set<std::string> kMosaicKeys
    = {"mosaicWidth", "mosaicHeight", "mosaicNum", "lang", "demo", "userType"};

} // namespace

TEST(ScreenAttributeRecords, Table)
{
    // One sample screen with a filled orders list and one scan area is reused at three depths:
    // alone, inside ScreenAttribute and inside ScreenAttributeInfo.
    const json screen = sampleOf<ns::ScreenAttributeData>(
        {{"orders", {2, 1, 0}}, {"scanInfos", {sampleOf<ns::ScanInfos>()}}});
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::ScanInfos>("ScanInfos", kScanKeys, kScanKeys, {}),
        sampledCase<ns::ScreenAttributeData>(
            "ScreenAttributeData", kScreenKeys, kScreenKeys, {}, screen),
        sampledCase<ns::ScreenAttribute>("ScreenAttribute", {"screenAttributes"},
            {"screenAttributes"}, {}, {{"screenAttributes", {screen}}}),
        sampledCase<ns::ScreenAttributeInfo>("ScreenAttributeInfo", {"sn", "screenAttribute"},
            {"sn", "screenAttribute"}, {}, {{"screenAttribute", {{"screenAttributes", {screen}}}}}),
        sampledCase<ns::ScreenAttributeInfos>("ScreenAttributeInfos",
            {"sn", "width", "height", "xCount", "yCount", "portNumber", "orders"},
            {"sn", "width", "height", "xCount", "yCount", "portNumber", "orders"}, {},
            {{"orders", {0, 1}}}),
        sampledCase<ns::SpliceInfo>("SpliceInfo", kSpliceKeys, kSpliceKeys, {}),
        sampledCase<ns::SpliceData>("SpliceData", {"sn", "SpliceInfo"}, {"sn", "SpliceInfo"}, {}),
        sampledCase<ns::mosaicInfo>("mosaicInfo", kMosaicKeys, {}, kMosaicKeys),
    };
    testsupport::checkTable(rows);
}

TEST(ScreenAttributeRecords, WrittenForms)
{
    // Empty lists must be written as [] and not dropped, since a read of this record demands both
    // keys.
    const json screen = ns::ScreenAttributeData {};
    EXPECT_EQ(screen.size(), 9u);
    EXPECT_EQ(screen["orders"], json::array());
    EXPECT_EQ(screen["scanInfos"], json::array());

    ns::SpliceData splice;
    splice.sn = "SN";
    const std::string text = testsupport::writtenText(splice);
    // Position 1 is right after the opening brace: keys are sorted by character code, and the
    // capital S of SpliceInfo comes before the small s of sn.
    EXPECT_EQ(text.find("\"SpliceInfo\""), 1u) << text;
    EXPECT_LT(text.find("\"SpliceInfo\""), text.find("\"sn\""));

    EXPECT_EQ(testsupport::writtenText(ns::mosaicInfo {}),
        R"({"demo":false,"lang":"","mosaicHeight":256,"mosaicNum":0,"mosaicWidth":256,)"
        R"("userType":"user"})");
}

TEST(ScreenAttributeRecords, ReadingRules)
{
    ns::ScreenAttributeData screen;
    screen.orders = {1, 2, 3};
    // Begins as a complete record because reading demands all nine keys; only orders is varied
    // below.
    json source = json(ns::ScreenAttributeData {});
    source["orders"] = {7};
    ns::from_json(source, screen);
    EXPECT_EQ(screen.orders, std::vector<std::int32_t> {7});
    source["orders"] = json::array();
    ns::from_json(source, screen);
    EXPECT_TRUE(screen.orders.empty());
    // The first element converts and the second does not, so an unchanged {9} shows that the list
    // is replaced only after all its elements have been read.
    source["orders"] = {1, "2"};
    screen.orders = {9};
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(source, screen); }),
        "[json.exception.type_error.302] type must be number, but is string");
    EXPECT_EQ(screen.orders, std::vector<std::int32_t> {9});

    // The splicing parameters are read from "SpliceInfo" only.
    ns::SpliceData splice;
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"sn", "S"}, {"spliceInfo", json(ns::SpliceInfo {})}}, splice);
    }),
        testsupport::missingKeyText("SpliceInfo"));

    ns::mosaicInfo mosaic;
    ns::from_json(json::parse(R"({"lang":"en"})"), mosaic);
    EXPECT_EQ(mosaic.lang, "en");
    EXPECT_EQ(mosaic.mosaicWidth, 256);
    EXPECT_EQ(mosaic.mosaicHeight, 256);
    EXPECT_EQ(mosaic.mosaicNum, 0);
    EXPECT_EQ(mosaic.userType, "user");
    // A second read into the same record, so lang must still come from the first one.
    ns::from_json(json::parse(R"({"mosaicNum":4,"demo":true})"), mosaic);
    EXPECT_EQ(mosaic.lang, "en") << "only the keys present are merged";
    EXPECT_TRUE(mosaic.demo);
}
