/*
 * Checks the display style records: their keys, start values, conversions, nested reads and write
 * behaviour. Most tests read a short JSON text or write a default record, then compare with
 * literal text or with the shared expected values of widgetgolden. Reads that start from altered
 * records show which members are reset and which are kept, and writes into prepared targets show
 * how Animation differs from the records with generated writers.
 */
#include "records/displaystyle/displaystylerecords.h"

#include "recordcheck.h"
#include "records/widget/tests/widgetgolden.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::readText;
using testsupport::recordCase;
using testsupport::written;

TEST(DisplayStyleRecords, Table)
{
    // The middle list is empty for each record and the last one repeats all its keys, matching
    // field lists in which every key is optional. A key added to a record's field list has to be
    // added here too.
    const testsupport::RecordCase cases[] = {
        recordCase<ns::Animation>("Animation", {"type", "duration"}, {}, {"type", "duration"}),
        recordCase<ns::PageSwitchAttributes>("PageSwitchAttributes",
            {"inAnimation", "remainDuration"}, {}, {"inAnimation", "remainDuration"}),
        recordCase<ns::ScrollEffect>("ScrollEffect",
            {"speed", "animation", "headTailSpacing", "isHeadTail", "speedByPixelEnable"}, {},
            {"speed", "animation", "headTailSpacing", "isHeadTail", "speedByPixelEnable"}),
        recordCase<ns::ScrollAttributes>("ScrollAttributes", {"effects"}, {}, {"effects"}),
        recordCase<ns::DisplayStyle>("DisplayStyle",
            {"type", "singleLine", "pageSwitchAttributes", "scrollAttributes"}, {},
            {"type", "singleLine", "pageSwitchAttributes", "scrollAttributes"}),
        recordCase<ns::Effects>("Effects",
            {"animation", "speed", "speedByPixelEnable", "isHeadTail", "headTailSpacing"}, {},
            {"animation", "speed", "speedByPixelEnable", "isHeadTail", "headTailSpacing"}),
        recordCase<ns::LayoutStyles>("LayoutStyles",
            {"type", "horizontalAlignment", "verticalAlignment", "proportion"}, {},
            {"type", "horizontalAlignment", "verticalAlignment", "proportion"}),
        recordCase<ns::Background>("Background", {"color"}, {}, {"color"}),
        recordCase<ns::BackgroundMusic>(
            "BackgroundMusic", {"isTextSync", "duration"}, {}, {"isTextSync", "duration"}),
        recordCase<ns::Area>("Area", {"country", "province", "city", "county", "cityCode"}, {},
            {"country", "province", "city", "county", "cityCode"}),
    };
    for (const auto& c : cases)
        testsupport::checkRecord(c);
}

TEST(DisplayStyleRecords, StartStatesAreDefined)
{
    widgetgolden::expectDefinedStart<ns::Animation>("Animation");
    widgetgolden::expectDefinedStart<ns::PageSwitchAttributes>("PageSwitchAttributes");
    widgetgolden::expectDefinedStart<ns::ScrollEffect>("ScrollEffect");
    widgetgolden::expectDefinedStart<ns::ScrollAttributes>("ScrollAttributes");
    widgetgolden::expectDefinedStart<ns::DisplayStyle>("DisplayStyle");
    widgetgolden::expectDefinedStart<ns::Effects>("Effects");
    widgetgolden::expectDefinedStart<ns::LayoutStyles>("LayoutStyles");
    widgetgolden::expectDefinedStart<ns::Background>("Background");
    widgetgolden::expectDefinedStart<ns::BackgroundMusic>("BackgroundMusic");
    widgetgolden::expectDefinedStart<ns::Area>("Area");
}

// Expected texts have their keys in alphabetical order, not in member order, because the library's
// object is a sorted map. Changing a member's initializer therefore changes the value here but not
// its place.
TEST(DisplayStyleRecords, DefaultsAsWritten)
{
    // The scroll effect keeps the trailing blank of its animation; the weather effect has none.
    EXPECT_EQ(written(ns::ScrollEffect {}).dump(),
        R"({"animation":"MARQUEE_LEFT ","headTailSpacing":"0","isHeadTail":true,"speed":1.0,)"
        R"("speedByPixelEnable":false})");
    // MARQUEE_LEFT has 12 characters, so the count of 13 pins the single trailing blank, which is
    // easy to lose when the literal is edited.
    EXPECT_EQ(ns::ScrollEffect {}.animation.size(), 13u);
    EXPECT_EQ(written(ns::Effects {}), widgetgolden::effects());
    EXPECT_EQ(ns::Effects {}.animation.size(), 12u);
    EXPECT_EQ(written(ns::DisplayStyle {}), widgetgolden::displayStyle());
    EXPECT_EQ(written(ns::Area {}), widgetgolden::area());
    EXPECT_EQ(written(ns::Background {}).dump(), R"({"color":"#000000"})");
    EXPECT_EQ(written(ns::BackgroundMusic {}).dump(), R"({"duration":0,"isTextSync":false})");
    EXPECT_EQ(written(ns::LayoutStyles {}).dump(),
        R"({"horizontalAlignment":"","proportion":0,"type":0,"verticalAlignment":"VCENTER"})");
}

TEST(DisplayStyleRecords, FloatSpeedTakesNumbersAndBooleans)
{
    EXPECT_FLOAT_EQ(readText<ns::Effects>(R"({"speed":2.5})").speed, 2.5f);
    // A float is widened to double when written. 2.5 is exact in both types, so plain equality
    // holds; a value such as 0.1 would come back as 0.10000000149011612.
    EXPECT_EQ(written(readText<ns::Effects>(R"({"speed":2.5})")).at("speed"), 2.5);
    EXPECT_FLOAT_EQ(readText<ns::Effects>(R"({"speed":true})").speed, 1.0f);
    EXPECT_FLOAT_EQ(readText<ns::ScrollEffect>(R"({"speed":4})").speed, 4.0f);
    // The default 1.0 stays a floating JSON number and is not turned into the integer 1.
    EXPECT_TRUE(written(ns::ScrollEffect {}).at("speed").is_number_float());
}

TEST(DisplayStyleRecords, NestedRecordsAreReadFresh)
{
    ns::DisplayStyle style;
    // Values unlike the defaults are set first, so the checks can tell a reset from a member that
    // was merely left alone.
    style.pageSwitchAttributes.remainDuration = 1;
    style.pageSwitchAttributes.inAnimation = {3, 400};
    // The key is present but its object is empty: a fresh PageSwitchAttributes is read, finds
    // nothing to change and replaces the old one, including its inAnimation. Had the key been
    // absent, 1 and {3, 400} would have stayed.
    ns::from_json(json::parse(R"({"pageSwitchAttributes":{}})"), style);
    EXPECT_EQ(style.pageSwitchAttributes.remainDuration, 10000);
    EXPECT_EQ(style.pageSwitchAttributes.inAnimation.type, 0);
    EXPECT_EQ(style.pageSwitchAttributes.inAnimation.duration, 0);

    const auto scrolled = readText<ns::DisplayStyle>(R"({"type":"SCROLL"})");
    EXPECT_EQ(scrolled.type, "SCROLL");
    EXPECT_FALSE(scrolled.singleLine);
    EXPECT_EQ(written(scrolled.scrollAttributes), widgetgolden::scrollAttributes());

    // A nested value that is no object gives the nested defaults.
    ns::ScrollAttributes attributes;
    attributes.effects.animation = "NONE";
    // The nested reader has only optional keys, and an optional look-up in the number 5 finds
    // nothing instead of failing. The fresh effect therefore replaces "NONE" with its start value.
    ns::from_json(json::parse(R"({"effects":5})"), attributes);
    EXPECT_EQ(attributes.effects.animation, "MARQUEE_LEFT ");
}

TEST(DisplayStyleRecords, AnimationWriterReplacesTarget)
{
    json j = {{"old", 1}, {"type", "x"}};
    ns::to_json(j, ns::Animation {2, 300});
    EXPECT_EQ(j.dump(), R"({"duration":300,"type":2})");
    // An array target is accepted too, because the writer builds its object apart and moves it
    // over whatever was there.
    json notAnObject = json::array({1});
    ns::to_json(notAnObject, ns::Animation {});
    EXPECT_EQ(notAnObject, widgetgolden::animation());
}

TEST(DisplayStyleRecords, OtherWritersKeepForeignKeysAndRefuseNonObjects)
{
    // Generated writers add keys to the object they are given, which lets several records share
    // one JSON object.
    json j = {{"extra", true}};
    ns::to_json(j, ns::Background {});
    EXPECT_EQ(j.dump(), R"({"color":"#000000","extra":true})");
    json text = "x";
    // The first key already finds a target that is neither null nor an object and raises 305
    // before anything is changed, so the text survives.
    EXPECT_THROW(ns::to_json(text, ns::Area {}), json::type_error);
    EXPECT_EQ(text, "x");
}

TEST(DisplayStyleRecords, AreaAndLayoutStyleKeepWhatIsNotSent)
{
    EXPECT_EQ(written(readText<ns::Area>("{}")), widgetgolden::area());
    // Only cityCode differs from the defaults: the four keys not sent keep their start values
    // instead of becoming empty.
    json expected = widgetgolden::area();
    expected["cityCode"] = "X";
    EXPECT_EQ(written(readText<ns::Area>(R"({"cityCode":"X"})")), expected);
    const auto style = readText<ns::LayoutStyles>(R"({"verticalAlignment":"TOP"})");
    EXPECT_EQ(style.horizontalAlignment, "");
    EXPECT_EQ(style.verticalAlignment, "TOP");
}

TEST(DisplayStyleRecords, WrongKindsFail)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Booleans convert one way only: an int32 or float member takes true as 1, but a plain bool
    // member refuses the number 1. The last two cases fail inside nested records, and the error
    // comes out of the outer reader with the same id and wording.
    const Case cases[] = {
        {R"({"type":1})", "type must be string, but is number"},
        {R"({"singleLine":1})", "type must be boolean, but is number"},
        {R"({"pageSwitchAttributes":{"remainDuration":"1"}})",
            "type must be number, but is string"},
        {R"({"scrollAttributes":{"effects":{"speed":"fast"}}})",
            "type must be number, but is string"},
    };
    for (const auto& c : cases) {
        // A fresh record for each text keeps the members read before one failure out of the next
        // case.
        ns::DisplayStyle style;
        try {
            ns::from_json(json::parse(c.text), style);
            // This records a failure without leaving the test, so the remaining texts are still
            // tried.
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const json::type_error& e) {
            EXPECT_EQ(e.id, 302) << c.text;
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // An integer member truncates a fraction and takes a boolean.
    EXPECT_EQ(readText<ns::BackgroundMusic>(R"({"duration":2.9})").duration, 2);
    EXPECT_EQ(readText<ns::Animation>(R"({"type":true})").type, 1);
}
