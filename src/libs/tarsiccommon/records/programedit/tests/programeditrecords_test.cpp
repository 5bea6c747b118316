/*
 * Checks how the program editor's records are read from JSON and written to it, down to the exact
 * error texts. A table runs the same checks on every record type, and the other tests pin single
 * rules: values that stay when a key is absent, and how 32-bit and 64-bit numbers differ. The
 * readers fill an object that already exists, so what a test puts into it beforehand decides part
 * of the result.
 */
#include "records/programedit/programeditrecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::sampledCase;

namespace {

// The key sets must stand above the table: objects at namespace scope in one source file are
// initialized in the order of their definitions, and the table reads these sets while it is built.
const std::set<std::string> layoutKeys = {"x", "y", "width", "height"};
const std::set<std::string> programInfoKeys
    = {"identifier", "name", "thumbnailUrl", "statusCode", "source"};
const std::set<std::string> programInfosKeys
    = {"statusCode", "isSupportMd5Checkout", "thumbnailUrl", "identifier", "name", "source"};

// In each row the first set holds all keys, the second those that must be present and the third
// those that may be absent. The JSON at the end of some rows gives their lists real elements to
// carry.
const testsupport::RecordCase cases[] = {
    sampledCase<ns::Layouts>("Layouts", layoutKeys, {}, layoutKeys),
    sampledCase<ns::MediasPath>("MediasPath", {"oldPath", "newPath"}, {}, {"oldPath", "newPath"}),
    sampledCase<ns::MakeProgram>("MakeProgram", {"mediasPath", "programID", "outPutPath"}, {},
        {"mediasPath", "programID", "outPutPath"},
        {{"mediasPath", {{{"oldPath", "/a"}, {"newPath", "/b"}}}}}),
    sampledCase<ns::MoveWidgetParamInfo>("MoveWidgetParamInfo",
        {"programID", "pageID", "widgetContainerID", "widgetID"},
        {"programID", "pageID", "widgetContainerID", "widgetID"}, {}, {{"widgetID", {1, 2}}}),
    sampledCase<ns::ResponseTemplateId>("ResponseTemplateId", {"tplID"}, {}, {"tplID"}),
    sampledCase<ns::ProgramID>(
        "ProgramID", {"programID"}, {}, {"programID"}, {{"programID", {1, 2}}}),
    sampledCase<ns::ProgramInfoData>("ProgramInfoData", programInfoKeys, programInfoKeys, {}),
    sampledCase<ns::ProgramInfos>("ProgramInfos", programInfosKeys, programInfosKeys, {}),
    sampledCase<ns::RelationMedialist>("RelationMedialist",
        {"pageId", "widgetContainerId", "source"}, {}, {"pageId", "widgetContainerId", "source"}),
};

} // namespace

TEST(ProgramEditRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    testsupport::checkWriterTargets<ns::MakeProgram>("MakeProgram");
}

TEST(ProgramEditRecords, LayoutStartsFromItsDefaults)
{
    ns::Layouts layout;
    // Only "x" is in the text, so the other three members keep the values that the struct gives
    // them.
    ns::from_json(json::parse(R"({"x":"0.5"})"), layout);
    EXPECT_EQ(layout.x, "0.5");
    EXPECT_EQ(layout.y, "0");
    EXPECT_EQ(layout.width, "1");
    EXPECT_EQ(layout.height, "1");
}

TEST(ProgramEditRecords, ProgramNumbersOf64And32Bits)
{
    ns::MakeProgram make;
    // A 64-bit number refuses a boolean, while the 32-bit "programID" of MoveWidgetParamInfo below
    // takes true as 1.
    EXPECT_EQ(testsupport::jsonFailure(
                  [&] { ns::from_json(json::parse(R"({"programID":true})"), make); }),
        "[json.exception.type_error.302] type must be number, but is boolean");
    // 8589934592 is 2 to the power of 33, which a 32-bit member could not hold.
    ns::from_json(json::parse(R"({"programID":8589934592})"), make);
    EXPECT_EQ(make.programID, 8589934592LL);

    ns::MoveWidgetParamInfo move;
    ns::from_json(json::parse(R"({"programID":true,"pageID":2,"widgetContainerID":3,
                                  "widgetID":[4,5]})"),
        move);
    EXPECT_EQ(move.programID, 1);
    EXPECT_EQ(move.widgetID, (std::vector<std::int32_t> {4, 5}));
    // The three numbers are given as well, because a missing required key would fail with another
    // text than the wrong type of "widgetID".
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json::parse(R"({"programID":1,"pageID":2,"widgetContainerID":3,
                                                "widgetID":4})"),
            move);
    }),
        "[json.exception.type_error.302] type must be array, but is number");

    ns::ProgramID ids;
    // A fraction is cut off, not rounded: 2.9 becomes 2.
    ns::from_json(json::parse(R"({"programID":[1,2.9]})"), ids);
    EXPECT_EQ(ids.programID, (std::vector<std::int64_t> {1, 2}));
    // The failed read, and then the read without the key, both leave the two earlier numbers in
    // place.
    EXPECT_THROW(ns::from_json(json::parse(R"({"programID":[true]})"), ids), json::type_error);
    EXPECT_EQ(ids.programID.size(), 2u);
    ns::from_json(json::object(), ids);
    EXPECT_EQ(ids.programID.size(), 2u);
}

TEST(ProgramEditRecords, AbsentListKeepsItsElements)
{
    ns::MakeProgram make;
    make.mediasPath = {{"/old", "/new"}};
    ns::from_json(json::parse(R"({"programID":3,"outPutPath":"/out"})"), make);
    ASSERT_EQ(make.mediasPath.size(), 1u);
    EXPECT_EQ(make.mediasPath[0].newPath, "/new");
    EXPECT_EQ(make.outPutPath, "/out");

    ns::ResponseTemplateId tpl {12};
    ns::from_json(json::object(), tpl);
    EXPECT_EQ(tpl.tplID, 12);
}
