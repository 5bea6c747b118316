/*
 * Tests the JSON reading and writing of the scene records. The table test builds a row per record
 * from shared key sets and sample values and hands the rows to the common checks; widget groups
 * get a row apart because they are read and written under different keys. The remaining tests pin
 * by hand what a row does not spell out: the "contents" and "content" pair, the replacement of
 * nested records, the start values of elements read from {} and the exact written text.
 */
#include "records/scene/scenerecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using json = nlohmann::json;
using testsupport::sampledCase;
using testsupport::sampleOf;

namespace {

// The key of the group's widgets is left out, since it differs between reading and writing; the
// table test adds "content" for the written side.
const std::set<std::string> kGroupKeys
    = {"id", "name", "enable", "duration", "repeatCount", "layout", "inAnimation", "outAnimation",
        "backgroundMusic", "backgroundColor", "backgroundDrawable", "zOrder"};
// Shared by the rows of both container forms, which must keep the same keys. The page and scene
// sets below are shared in the same way.
const std::set<std::string> kContainerKeys
    = {"id", "name", "enable", "backgroundColor", "backgroundDrawable", "pickPolicy", "pickCount",
        "layout", "border", "zOrder", "itemsSource", "audioGroup", "contents"};
const std::set<std::string> kPageKeys
    = {"id", "name", "widgetGroups", "widgets", "widgetContainers"};
const std::set<std::string> kSceneKeys
    = {"id", "name", "enable", "type", "rules", "duration", "repeatCount", "backgroundColor",
        "backgroundDrawable", "backgroundMusic", "constraints", "page"};

// Takes the set by value, so the insertion changes a copy and the shared constant stays as it is.
std::set<std::string> withKey(std::set<std::string> keys, const std::string& key)
{
    keys.insert(key);
    return keys;
}

// A default Widget in its written form, used as the element wherever a sample needs a widget list
// that is not empty.
json widget()
{
    return json(ns::Widget {});
}

// A widget group element as the writer gives it; its "content" holds no widgets, so reading it
// back (from "contents", which it lacks) changes nothing.
json group()
{
    return sampleOf<ns::WidgetGroups>();
}

} // namespace

TEST(SceneRecords, Table)
{
    const json pageLists = {{"widgetGroups", {group()}}, {"widgets", {widget()}},
        {"widgetContainers", {sampleOf<ns::WidgetContainers>()}}};
    // A program-file page differs from a plain one only in its containers, so the copy keeps the
    // groups and widgets and swaps that one list.
    json pageListsForJson = pageLists;
    // json::array makes the one-element list explicit; some compilers take a single json value in
    // braces as a copy of that value instead of a list.
    pageListsForJson["widgetContainers"] = json::array({sampleOf<ns::WidgetContainersForJson>()});
    // A row gives the record's name, its written keys, its required keys, its optional keys and,
    // where needed, sample values for some of them.
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::Constraints>("Constraints", {"startTime", "cron", "endTime"}, {},
            {"startTime", "cron", "endTime"}, {{"cron", {"0 0 0 ? * 1,2,3"}}}),
        sampledCase<ns::WidgetGroupsContents>(
            "WidgetGroupsContents", {"widgets"}, {}, {"widgets"}, {{"widgets", {widget()}}}),
        sampledCase<ns::Contents>("Contents", {"widgets", "widgetGroups"}, {},
            {"widgets", "widgetGroups"}, {{"widgets", {widget()}}, {"widgetGroups", {group()}}}),
        sampledCase<ns::ContentsForJson>("ContentsForJson", {"widgets", "widgetGroups"}, {},
            {"widgets", "widgetGroups"},
            {{"widgets", {json(ns::WidgetForJson {})}}, {"widgetGroups", {group()}}}),
        sampledCase<ns::WidgetContainers>("WidgetContainers", kContainerKeys, {}, kContainerKeys,
            {{"contents", {{"widgetGroups", {group()}}}}}),
        sampledCase<ns::WidgetContainersForJson>(
            "WidgetContainersForJson", kContainerKeys, {}, kContainerKeys),
        sampledCase<ns::ScenePage>("ScenePage", kPageKeys, {}, kPageKeys, pageLists),
        sampledCase<ns::ScenePageForJson>(
            "ScenePageForJson", kPageKeys, {}, kPageKeys, pageListsForJson),
        sampledCase<ns::SceneItems>("SceneItems", kSceneKeys, {}, kSceneKeys,
            {{"constraints", {sampleOf<ns::Constraints>()}}, {"page", pageLists}}),
        sampledCase<ns::SceneItemsForJson>("SceneItemsForJson", kSceneKeys, {}, kSceneKeys,
            {{"constraints", {sampleOf<ns::Constraints>()}}, {"page", pageListsForJson}}),
        sampledCase<ns::WidgetNameAttribute>("WidgetNameAttribute",
            {"index", "speed", "turn", "scroll", "random", "id", "subtabId"}, {},
            {"index", "speed", "turn", "scroll", "random", "id", "subtabId"}),
        sampledCase<ns::WinInfo>("WinInfo", {"width", "height", "left", "top", "zindex", "index"},
            {}, {"width", "height", "left", "top", "zindex", "index"}),
        sampledCase<ns::SetPageParam>("SetPageParam", {"programID", "pageID", "pageInfo"},
            {"programID", "pageID", "pageInfo"}, {}, {{"pageInfo", pageLists}}),
        sampledCase<ns::SetPageParams>("SetPageParams", {"programID", "sceneItems"},
            {"programID", "sceneItems"}, {}, {{"sceneItems", {sampleOf<ns::SceneItems>()}}}),
        sampledCase<ns::SetWidgetParamInfo>("SetWidgetParamInfo",
            {"programID", "pageID", "widgetContainerID", "widgetID", "widget"},
            {"programID", "pageID", "widgetContainerID", "widgetID", "widget"}, {},
            {{"widget", widget()}}),
    };
    testsupport::checkTable(rows);

    // A widget group reads its widgets from "contents" and writes them to "content".
    const auto groupRow = sampledCase<ns::WidgetGroups>(
        "WidgetGroups", withKey(kGroupKeys, "content"), {}, kGroupKeys);
    // The optional keys of this row do not name "contents", as the writer never gives that key;
    // the next test covers it by hand. The round trip holds because the sample group has no
    // widgets to lose.
    testsupport::checkRecord(groupRow);
    testsupport::checkFailureTexts(groupRow);
    testsupport::checkRoundTrip(groupRow);
}

TEST(SceneRecords, WidgetGroupContentsAreReadFromContentsAndWrittenToContent)
{
    const json widgets = {{"widgets", {widget(), widget()}}};
    ns::WidgetGroups group;
    ns::from_json(json {{"contents", widgets}}, group);
    ASSERT_EQ(group.contents.widgets.size(), 2u);
    json out;
    ns::to_json(out, group);
    EXPECT_FALSE(out.contains("contents"));
    ASSERT_TRUE(out.contains("content"));
    EXPECT_EQ(out["content"]["widgets"].size(), 2u);

    // The written form read back loses the widgets: "content" is not read.
    ns::WidgetGroups back;
    // One widget is placed beforehand so that the outcomes differ: reading "content" would give 2
    // widgets, resetting the member would give 0, and leaving it alone gives 1.
    back.contents.widgets.resize(1);
    ns::from_json(out, back);
    EXPECT_EQ(back.contents.widgets.size(), 1u) << "\"content\" must not be read";
    // An empty group still writes "content" with an empty list.
    EXPECT_EQ(json(ns::WidgetGroups {})["content"], json({{"widgets", json::array()}}));
    EXPECT_TRUE(json(ns::WidgetGroups {})["duration"].is_number_integer());
    ns::WidgetGroups big;
    // The value is above 2147483647, the largest 32-bit signed integer, so it would not survive a
    // narrowing on the way out.
    big.duration = 5000000000LL;
    EXPECT_EQ(json(big)["duration"].get<std::int64_t>(), 5000000000LL);
}

TEST(SceneRecords, NestedRecordsAreReadFresh)
{
    ns::WidgetGroups group;
    // Both members start non-zero. The text gives only the type, and the duration ends as 0
    // instead of 900, because a nested object that is present is read into a fresh record and not
    // merged into the old one.
    group.inAnimation = {5, 900};
    ns::from_json(json::parse(R"({"inAnimation":{"type":2}})"), group);
    EXPECT_EQ(group.inAnimation.type, 2);
    EXPECT_EQ(group.inAnimation.duration, 0);

    ns::WidgetContainers container;
    // Only x is given, so the other three take the start values of the layout type, "0" for y and
    // "1" for width and height, and none keeps the old "9".
    container.layout = {"9", "9", "9", "9"};
    ns::from_json(json::parse(R"({"layout":{"x":"5"}})"), container);
    EXPECT_EQ(container.layout.x, "5");
    EXPECT_EQ(container.layout.y, "0");
    EXPECT_EQ(container.layout.width, "1");
    EXPECT_EQ(container.layout.height, "1");

    // A null page counts as present. Like {}, it replaces the page with a fresh one, and the old
    // name and the three widgets are gone.
    for (const char* page : {"{}", "null"}) {
        SCOPED_TRACE(page);
        ns::SceneItems item;
        item.page.name = "old";
        item.page.widgets.resize(3);
        ns::from_json(json::parse(std::string(R"({"page":)") + page + "}"), item);
        EXPECT_EQ(item.page.name, "");
        EXPECT_TRUE(item.page.widgets.empty());
    }
    ns::SceneItems item;
    // Optional excuses an absent key, not one of the wrong type. The error from the inner name
    // comes out unchanged, with no mention of the page around it.
    EXPECT_EQ(testsupport::jsonFailure(
                  [&] { ns::from_json(json::parse(R"({"page":{"name":5}})"), item); }),
        "[json.exception.type_error.302] type must be string, but is number");
}

TEST(SceneRecords, StartValuesOfFreshElements)
{
    // No key of a scene item is required, so {} is a valid element and shows the start values of
    // the struct.
    const auto items
        = testsupport::readText<ns::SetPageParams>(R"({"programID":3,"sceneItems":[{}]})");
    ASSERT_EQ(items.sceneItems.size(), 1u);
    const ns::SceneItems& item = items.sceneItems[0];
    EXPECT_TRUE(item.enable);
    EXPECT_EQ(item.type, "PLAYLIST");
    EXPECT_EQ(item.rules, "TIMES");
    EXPECT_EQ(item.duration, 10000);
    EXPECT_EQ(item.repeatCount, 1);
    EXPECT_EQ(item.backgroundColor, "#00ff0000");

    // The program-file form has no play-list values to fall back on, so the same {} gives empty
    // texts and a repeat count of 0.
    const auto forJson = testsupport::readText<ns::SceneItemsForJson>("{}");
    EXPECT_EQ(forJson.type, "");
    EXPECT_EQ(forJson.rules, "");
    EXPECT_EQ(forJson.repeatCount, 0);
    EXPECT_EQ(forJson.backgroundColor, "");

    const auto page = testsupport::readText<ns::ScenePage>(R"({"widgetContainers":[{}]})");
    ASSERT_EQ(page.widgetContainers.size(), 1u);
    const ns::WidgetContainers& container = page.widgetContainers[0];
    EXPECT_TRUE(container.enable);
    EXPECT_EQ(container.backgroundColor, "#00000000");
    EXPECT_EQ(container.pickPolicy, "ORDER");
    EXPECT_EQ(container.pickCount, 0);
    EXPECT_EQ(container.zOrder, 0);
    // The element names no border, so this colour comes from the start value of the border type
    // itself.
    EXPECT_EQ(container.border.foregroundColor, "#FF008000");

    const auto pageForJson
        = testsupport::readText<ns::ScenePageForJson>(R"({"widgetContainers":[{}]})");
    ASSERT_EQ(pageForJson.widgetContainers.size(), 1u);
    // The start value of enable is true in both container forms; only the colour and the pick
    // policy are empty in this one.
    EXPECT_TRUE(pageForJson.widgetContainers[0].enable);
    EXPECT_EQ(pageForJson.widgetContainers[0].backgroundColor, "");
    EXPECT_EQ(pageForJson.widgetContainers[0].pickPolicy, "");

    // Each key is looked up on its own.
    ns::SceneItems partial;
    partial.name = "kept";
    ns::from_json(json::parse(R"({"enable":false})"), partial);
    EXPECT_FALSE(partial.enable);
    EXPECT_EQ(partial.name, "kept");
}

TEST(SceneRecords, WrittenForms)
{
    ns::SetPageParam param;
    param.programID = 4;
    param.pageID = 2;
    // Keys come out sorted and not in member order, and empty lists are written as [] instead of
    // being left out.
    EXPECT_EQ(testsupport::writtenText(param),
        R"({"pageID":2,"pageInfo":{"id":0,"name":"","widgetContainers":[],"widgetGroups":[],)"
        R"("widgets":[]},"programID":4})");

    ns::WinInfo window;
    // 0.1 has no exact binary form, so the float widened to double prints as 0.10000000149011612.
    // 1920 is exact and prints as 1920.0, the fraction marking it as a floating-point number.
    window.width = 0.1f;
    window.height = 1920.0f;
    const json j = window;
    EXPECT_EQ(j["width"].get<double>(), static_cast<double>(0.1f));
    EXPECT_EQ(j["width"].dump(), "0.10000000149011612");
    EXPECT_EQ(j["height"].dump(), "1920.0");

    // "programID" and "pageID" are separate members whatever their order in the text.
    const auto read
        = testsupport::readText<ns::SetPageParam>(R"({"pageInfo":{},"pageID":7,"programID":9})");
    EXPECT_EQ(read.programID, 9);
    EXPECT_EQ(read.pageID, 7);
}
