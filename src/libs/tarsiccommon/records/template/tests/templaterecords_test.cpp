/*
 * Checks template and thumbnail records, with most of the attention on geometry that is read
 * through float and kept as double. The table covers key sets and nesting; the later tests read
 * small JSON texts and look at rounding, at values that must survive absent keys or failed reads,
 * and at how lists are written.
 */
#include "records/template/templaterecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

using json = nlohmann::json;
using testsupport::sampledCase;
using testsupport::sampleOf;

namespace {

const std::set<std::string> kAreaKeys = {"width", "height", "left", "top", "zindex", "index"};

// A sample area whose geometry is exact in single precision.
json area()
{
    // 1080.5 and 0.25 are sums of powers of two, so they come back from float unchanged; 0.1 would
    // not.
    return {{"width", 1920.0}, {"height", 1080.5}, {"left", 0.25}, {"top", 3.0}, {"zindex", 2},
        {"index", 1}};
}

} // namespace

TEST(TemplateRecords, Table)
{
    // TemplateSize is the one row with required keys; the others put all of theirs in the optional
    // set, the geometry included.
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::TemplateData>("TemplateData", kAreaKeys, {}, kAreaKeys, area()),
        sampledCase<ns::TemplateSize>("TemplateSize", {"height", "width"}, {"height", "width"}, {}),
        sampledCase<ns::Template>("Template", {"tplID", "data", "size", "isSystemTpl"}, {},
            {"tplID", "data", "size", "isSystemTpl"}, {{"data", {area()}}}),
        sampledCase<ns::TemplateDataInfo>(
            "TemplateDataInfo", {"data"}, {}, {"data"}, {{"data", {area(), area()}}}),
        sampledCase<ns::TemplateId>("TemplateId", {"tplID"}, {}, {"tplID"}, {{"tplID", {3, 1}}}),
        sampledCase<ns::TemplateInfo>("TemplateInfo", {"data", "size"}, {}, {"data", "size"},
            {{"data", {{{"data", {area()}}}}}}),
        sampledCase<ns::Templates>("Templates", {"templates"}, {}, {"templates"},
            {{"templates", {sampleOf<ns::Template>()}}}),
        sampledCase<ns::ThumbnailInfo>("ThumbnailInfo", {"id", "size", "fileName", "md5", "url"},
            {}, {"id", "size", "fileName", "md5", "url"}),
    };
    testsupport::checkTable(rows);
}

TEST(TemplateRecords, GeometryPassesThroughSinglePrecision)
{
    ns::TemplateData data;
    ns::from_json(json::parse(R"({"width":0.1,"height":true,"left":-2,"top":1e300})"), data);
    // The nearest float to 0.1 is a slightly different number, which widening to double does not
    // undo.
    EXPECT_EQ(data.width, static_cast<double>(0.1f));
    EXPECT_NE(data.width, 0.1);
    EXPECT_EQ(data.height, 1.0);
    EXPECT_EQ(data.left, -2.0);
    // 1e300 is beyond the float range and is held at the largest finite float, about 3.4e38,
    // instead of becoming infinity.
    EXPECT_EQ(data.top, static_cast<double>(std::numeric_limits<float>::max()));
    data.width = 1920.0;
    // The trailing .0 shows that a whole number is still written as floating point.
    EXPECT_EQ(json(data)["width"].dump(), "1920.0");

    ns::TemplateData kept;
    kept.width = 0.1;
    ns::from_json(json::object(), kept);
    EXPECT_EQ(kept.width, 0.1) << "an absent key leaves the double as it was";
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"width", "0.5"}}, kept);
    }),
        "[json.exception.type_error.302] type must be number, but is string");
    // The failed read has not touched the member.
    EXPECT_EQ(kept.width, 0.1);
}

TEST(TemplateRecords, SizesAndLists)
{
    const auto fresh = testsupport::readText<ns::Templates>(R"({"templates":[{}]})");
    // Stops the test here if the list is empty, since the next lines index its first entry.
    ASSERT_EQ(fresh.templates.size(), 1u);
    EXPECT_EQ(fresh.templates[0].size.height, 400);
    EXPECT_EQ(fresh.templates[0].size.width, 400);
    EXPECT_EQ(testsupport::readText<ns::TemplateInfo>("{}").size.width, 400);

    ns::Template tpl;
    // "size" itself may be absent, but once present it needs both of its keys.
    EXPECT_EQ(testsupport::jsonFailure(
                  [&] { ns::from_json(json::parse(R"({"size":{"height":100}})"), tpl); }),
        testsupport::missingKeyText("width"));
    // The 100 was not kept: a nested size that fails to read leaves the old one whole.
    EXPECT_EQ(tpl.size.height, 400);

    ns::TemplateId ids;
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"tplID", 5}}, ids);
    }),
        "[json.exception.type_error.302] type must be array, but is number");
    // An empty list is a valid value, unlike the bare number above.
    ns::from_json(json {{"tplID", json::array()}}, ids);
    EXPECT_TRUE(ids.tplID.empty());
    EXPECT_EQ(testsupport::writtenText(ids), R"({"tplID":[]})");
    EXPECT_EQ(testsupport::writtenText(ns::Templates {}), R"({"templates":[]})");
}
