/*
 * Checks how nine placement records turn into JSON and back: the keys they use, the values of a
 * default-constructed record, and the inputs that raise a JSON error. The table test hands the key
 * sets to shared record helpers, while the later tests pin exact texts, number conversions and
 * what a writer does to a target that already holds something. Each test builds its own records,
 * so they can run in any order.
 */
#include "records/placement/placementrecords.h"

#include "recordcheck.h"
#include "records/widget/tests/widgetgolden.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using json = nlohmann::json;
using testsupport::readText;
using testsupport::recordCase;
using testsupport::written;

TEST(PlacementRecords, Table)
{
    // The middle key set is empty in each case, while the first and last sets name the same keys:
    // no key is required on reading, so a partial object such as {"x":12.9} is valid input. A
    // field added to one of these records has to be added to both outer sets.
    const testsupport::RecordCase cases[] = {
        recordCase<ns::WidgetLayout>(
            "WidgetLayout", {"x", "y", "width", "height"}, {}, {"x", "y", "width", "height"}),
        recordCase<ns::Constraint>(
            "Constraint", {"startTime", "cron", "endTime"}, {}, {"startTime", "cron", "endTime"}),
        recordCase<ns::SDKBorder>("SDKBorder",
            {"name", "borderThickness", "cornerRadius", "backgroundColor", "style", "effects"}, {},
            {"name", "borderThickness", "cornerRadius", "backgroundColor", "style", "effects"}),
        recordCase<ns::Border>("Border",
            {"foregroundColor", "backgroundColor", "width", "borderSource", "originalBorderSource",
                "TempBorderBackgroud", "style", "styleForPlenta", "effects"},
            {},
            {"foregroundColor", "backgroundColor", "width", "borderSource", "originalBorderSource",
                "TempBorderBackgroud", "style", "styleForPlenta", "effects"}),
        recordCase<ns::EffectsofBorder>("EffectsofBorder",
            {"animation", "isHeadTail", "speed", "headTailSpacing", "speedByPixelEnable"}, {},
            {"animation", "isHeadTail", "speed", "headTailSpacing", "speedByPixelEnable"}),
        recordCase<ns::Layout>(
            "Layout", {"x", "y", "width", "height"}, {}, {"x", "y", "width", "height"}),
        recordCase<ns::DisplayRect>(
            "DisplayRect", {"x", "y", "width", "height"}, {}, {"x", "y", "width", "height"}),
        recordCase<ns::Window>("Window", {"id", "height", "width"}, {}, {"id", "height", "width"}),
        recordCase<ns::Condition>("Condition", {"cron", "enable"}, {}, {"cron", "enable"}),
    };
    // recordCase gives the same RecordCase type for each record, which lets one loop run over
    // unrelated types.
    for (const auto& c : cases)
        testsupport::checkRecord(c);
}

TEST(PlacementRecords, StartStatesAreDefined)
{
    using widgetgolden::expectDefinedStart;
    // This list is separate from the table above, so a new record type needs an entry in both
    // places.
    expectDefinedStart<ns::WidgetLayout>("WidgetLayout");
    expectDefinedStart<ns::Constraint>("Constraint");
    expectDefinedStart<ns::SDKBorder>("SDKBorder");
    expectDefinedStart<ns::Border>("Border");
    expectDefinedStart<ns::EffectsofBorder>("EffectsofBorder");
    expectDefinedStart<ns::Layout>("Layout");
    expectDefinedStart<ns::DisplayRect>("DisplayRect");
    expectDefinedStart<ns::Window>("Window");
    expectDefinedStart<ns::Condition>("Condition");
}

TEST(PlacementRecords, DefaultsAsWritten)
{
    // The default json object keeps its keys sorted and dump() adds no spaces, so the expected
    // texts are alphabetical whatever the member order. The quotes matter too: these two records
    // hold their positions and sizes as strings.
    EXPECT_EQ(
        written(ns::WidgetLayout {}).dump(), R"({"height":"100%","width":"100%","x":"0","y":"0"})");
    EXPECT_EQ(
        written(ns::DisplayRect {}).dump(), R"({"height":"400","width":"400","x":"0","y":"0"})");
    // The two raw literals join into one text. The default schedule is a list with one entry, not
    // an empty list.
    EXPECT_EQ(written(ns::Constraint {}).dump(),
        R"({"cron":["0 0 0 ? * 1,2,3,4,5,6,7"],"endTime":"4017-12-30T23:59:59Z+8:00",)"
        R"("startTime":"1970-01-01T00:00:00Z+8:00"})");
    // Compared as JSON values rather than as text, against the golden value shared with the widget
    // tests.
    EXPECT_EQ(written(ns::SDKBorder {}), widgetgolden::sdkBorder());
    // Unlike WidgetLayout, the zeros here are numbers without quotes.
    EXPECT_EQ(written(ns::Layout {}).dump(), R"({"height":0,"width":0,"x":0,"y":0})");
    EXPECT_EQ(written(ns::Window {}).dump(), R"({"height":0,"id":0,"width":0})");
    EXPECT_EQ(written(ns::Condition {}).dump(), R"({"cron":[],"enable":false})");
    // A capital letter sorts first: the container border opens with its temporary background.
    EXPECT_EQ(written(ns::Border {}).dump(),
        R"({"TempBorderBackgroud":"","backgroundColor":"#FF000000","borderSource":"",)"
        R"("effects":{"animation":"CLOCK_WISE","headTailSpacing":"","isHeadTail":false,)"
        R"("speed":0,"speedByPixelEnable":true},"foregroundColor":"#FF008000",)"
        R"("originalBorderSource":"","style":0,"styleForPlenta":0,"width":0})");
}

TEST(PlacementRecords, ReplacingWritersDropForeignKeys)
{
    // Layout's writer assigns a whole new object, so "old" is gone afterwards.
    json j = {{"old", 1}};
    ns::to_json(j, ns::Layout {1, 2, 3, 4});
    EXPECT_EQ(j.dump(), R"({"height":4,"width":3,"x":1,"y":2})");
    // The target need not be an object for such a writer: the array is replaced by an object.
    j = json::array({1});
    ns::Constraint constraint;
    constraint.cron = {"a", "b"};
    ns::to_json(j, constraint);
    // Three keys are cron, startTime and endTime; nothing of the array is left.
    EXPECT_EQ(j.size(), 3u);
    EXPECT_EQ(j.at("cron"), json::parse(R"(["a","b"])"));
    // The others add their keys and keep what the target held.
    j = {{"old", 1}};
    ns::to_json(j, ns::Window {});
    EXPECT_TRUE(j.contains("old"));
    // Adding keys works on an object or on null, which the library turns into an object. A string
    // can take no keys, so the Border writer throws here instead of replacing the text.
    json text = "x";
    EXPECT_THROW(ns::to_json(text, ns::Border {}), json::type_error);
}

TEST(PlacementRecords, PositionKinds)
{
    // Widget placement and task rectangles are texts, group placement is numbers.
    EXPECT_THROW(readText<ns::WidgetLayout>(R"({"x":0})"), json::type_error);
    EXPECT_THROW(readText<ns::DisplayRect>(R"({"width":400})"), json::type_error);
    EXPECT_THROW(readText<ns::Layout>(R"({"x":"0"})"), json::type_error);
    // A fraction is cut, not rounded: 12.9 becomes 12. The library also accepts a boolean for an
    // integer, so true becomes 1.
    EXPECT_EQ(readText<ns::Layout>(R"({"x":12.9,"height":true})").x, 12);
    EXPECT_EQ(readText<ns::Layout>(R"({"x":12.9,"height":true})").height, 1);
    EXPECT_EQ(readText<ns::EffectsofBorder>(R"({"speed":2.5})").speed, 2);
}

TEST(PlacementRecords, BorderEffectIsReadFresh)
{
    ns::SDKBorder border;
    // Both values differ from the defaults, so the checks below can tell a reset from a value left
    // alone.
    border.effects.animation = "MARQUEE_UP";
    border.effects.speed = 9;
    // Only isHeadTail is given, yet the whole effects member is replaced: animation returns to its
    // default and speed goes from 9 to 0. Keys missing inside a nested object do not keep what the
    // outer record held.
    ns::from_json(json::parse(R"({"effects":{"isHeadTail":true}})"), border);
    EXPECT_EQ(border.effects.animation, "CLOCK_WISE");
    EXPECT_EQ(border.effects.speed, 0);
    EXPECT_TRUE(border.effects.isHeadTail);
    EXPECT_TRUE(border.effects.speedByPixelEnable);
}

TEST(PlacementRecords, ConstraintAndConditionLists)
{
    // A present empty list replaces the default entry, while the absent endTime keeps its default.
    const auto constraint = readText<ns::Constraint>(R"({"cron":[]})");
    EXPECT_TRUE(constraint.cron.empty());
    EXPECT_EQ(constraint.endTime, "4017-12-30T23:59:59Z+8:00");
    // A single schedule given as plain text is refused, not wrapped into a list.
    EXPECT_THROW(readText<ns::Constraint>(R"({"cron":"0 0 0 ? * 1"})"), json::type_error);
    const auto condition = readText<ns::Condition>(R"({"cron":["0 0 3 * * ?"],"enable":true})");
    EXPECT_EQ(condition.cron, std::vector<std::string> {"0 0 3 * * ?"});
    EXPECT_TRUE(condition.enable);
    // The conversion works one way only: true is accepted for a number, but 1 is not accepted for
    // a boolean.
    EXPECT_THROW(readText<ns::Condition>(R"({"enable":1})"), json::type_error);
}

TEST(PlacementRecords, HostileValuesGiveJsonErrorsOnly)
{
    using widgetgolden::expectOnlyJsonErrors;
    expectOnlyJsonErrors<ns::Border>(written(ns::Border {}), "Border");
    expectOnlyJsonErrors<ns::Constraint>(written(ns::Constraint {}), "Constraint");
    expectOnlyJsonErrors<ns::Layout>(written(ns::Layout {}), "Layout");
    // A default Condition has an empty cron, so this sample is spelled out to contain a list
    // element.
    expectOnlyJsonErrors<ns::Condition>(
        json::parse(R"({"cron":["0 0 3 * * ?"],"enable":true})"), "Condition");
    expectOnlyJsonErrors<ns::DisplayRect>(written(ns::DisplayRect {}), "DisplayRect");
}
