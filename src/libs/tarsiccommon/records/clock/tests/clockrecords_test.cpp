/*
 * Checks how the clock widget records turn JSON into members and back: the known keys, the
 * defaults, what a missing key leaves alone and the errors a wrong kind gives. Most reads go
 * through readText into a new record; from_json is called directly where the state before the read
 * or after a failure matters. Full default outputs are compared with the widgetgolden values, so a
 * default changed in a struct must be changed there too.
 */
#include "records/clock/clockrecords.h"

#include "recordcheck.h"
#include "records/widget/tests/widgetgolden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using json = nlohmann::json;
using testsupport::readText;
using testsupport::recordCase;
using testsupport::written;

TEST(ClockRecords, Table)
{
    // For each record the lists are the keys known, the keys required and the keys that may be
    // absent. The required list is empty throughout, so a new optional field has to be added to
    // the other two.
    const testsupport::RecordCase cases[] = {
        recordCase<ns::AnalogClock>("AnalogClock",
            {"zone", "gmt", "hourScale", "minuteScale", "hourHand", "minuteHand", "secondHand",
                "background", "date", "text"},
            {},
            {"zone", "gmt", "hourScale", "minuteScale", "hourHand", "minuteHand", "secondHand",
                "background", "date", "text"}),
        recordCase<ns::Hand>("Hand", {"enable", "color"}, {}, {"enable", "color"}),
        recordCase<ns::Date>("Date", {"enable", "regular", "weekTemplates", "textAttributes"}, {},
            {"enable", "regular", "weekTemplates", "textAttributes"}),
        recordCase<ns::DigitalClock>("DigitalClock",
            {"zone", "gmt", "regular", "weekTemplates", "suffixTemplates", "solidText",
                "textAttributes"},
            {},
            {"zone", "gmt", "regular", "weekTemplates", "suffixTemplates", "solidText",
                "textAttributes"}),
        recordCase<ns::CountTimer>("CountTimer",
            {"regular", "regularNew", "units", "solidText", "targetDateTime", "countType",
                "isDisplayMilliseconds", "textAttributes"},
            {},
            {"regular", "regularNew", "units", "solidText", "targetDateTime", "countType",
                "isDisplayMilliseconds", "textAttributes"}),
        recordCase<ns::Units>("Units", {"name", "zero", "singular", "plural"}, {},
            {"name", "zero", "singular", "plural"}),
        recordCase<ns::SimpleWeather>("SimpleWeather",
            {"area", "weatherSource", "language", "cityNewCode", "windSpeedUnit", "windType",
                "temperatureUnit", "isShowUnit", "regular", "isShowInOneLine", "refreshPeriod",
                "effects", "textAttributes"},
            {},
            {"area", "weatherSource", "language", "cityNewCode", "windSpeedUnit", "windType",
                "temperatureUnit", "isShowUnit", "regular", "isShowInOneLine", "refreshPeriod",
                "effects", "textAttributes"}),
    };
    for (const auto& c : cases)
        testsupport::checkRecord(c);
}

// Numbers and flags get their start value from the initialisers in the structs; a new one without
// an initialiser would be indeterminate in a default-initialised record.
TEST(ClockRecords, StartStatesAreDefined)
{
    using widgetgolden::expectDefinedStart;
    expectDefinedStart<ns::AnalogClock>("AnalogClock");
    expectDefinedStart<ns::Hand>("Hand");
    expectDefinedStart<ns::Date>("Date");
    expectDefinedStart<ns::DigitalClock>("DigitalClock");
    expectDefinedStart<ns::CountTimer>("CountTimer");
    expectDefinedStart<ns::Units>("Units");
    expectDefinedStart<ns::SimpleWeather>("SimpleWeather");
}

TEST(ClockRecords, DefaultsAsWritten)
{
    EXPECT_EQ(written(readText<ns::AnalogClock>("{}")), widgetgolden::analogClock());
    EXPECT_EQ(written(ns::DigitalClock {}), widgetgolden::digitalClock());
    EXPECT_EQ(written(ns::CountTimer {}), widgetgolden::countTimer());
    EXPECT_EQ(written(ns::SimpleWeather {}), widgetgolden::simpleWeather());
    EXPECT_EQ(written(ns::Units {}).dump(), R"({"name":"","plural":"","singular":"","zero":""})");
    // The template is $dd/$MM/$yyyy (13 characters), one line feed and $E (2), so 13 + 1 + 2 = 16;
    // a literal backslash and n in place of the line feed would give 17.
    EXPECT_EQ(ns::Date {}.regular.size(), 16u);
    // Five lines joined by single line feeds.
    const std::string weather = ns::SimpleWeather {}.regular;
    EXPECT_EQ(std::count(weather.begin(), weather.end(), '\n'), 4);
}

TEST(ClockRecords, NestedRecordsAreReadFresh)
{
    ns::AnalogClock clock;
    clock.hourScale.width = 20;
    clock.hourScale.shape = "ROUND";
    // The nested scale is built anew from the sent object, not merged into the old one: width 20
    // and shape ROUND are gone, and only color differs from the default scale.
    ns::from_json(json::parse(R"({"hourScale":{"color":"#123456"}})"), clock);
    json expected = widgetgolden::scale();
    expected["color"] = "#123456";
    EXPECT_EQ(written(clock.hourScale), expected);

    // An empty list that is sent replaces the seven default weekday names, whereas the absent
    // regular has the default of a fresh Date.
    ns::from_json(json::parse(R"({"date":{"weekTemplates":[]}})"), clock);
    EXPECT_TRUE(clock.date.weekTemplates.empty());
    EXPECT_EQ(clock.date.regular, "$dd/$MM/$yyyy\n$E");
}

TEST(ClockRecords, WeatherKeepsUnsentValues)
{
    const auto weather = readText<ns::SimpleWeather>(R"({"refreshPeriod":60000})");
    json expected = widgetgolden::simpleWeather();
    expected["refreshPeriod"] = 60000;
    EXPECT_EQ(written(weather), expected);
    EXPECT_EQ(readText<ns::SimpleWeather>(R"({"weatherSource":true})").weatherSource, 1);
    // A 32-bit number field takes a JSON boolean as 0 or 1, so false overwrites the default 300000
    // with 0; the 64-bit targetDateTime of CountTimer refuses one.
    EXPECT_EQ(readText<ns::SimpleWeather>(R"({"refreshPeriod":false})").refreshPeriod, 0);
}

TEST(ClockRecords, CountTimer)
{
    const auto timer = readText<ns::CountTimer>(R"({"targetDateTime":1602864000000,
        "countType":"COUNT_UP","regularNew":"$d&#160;$Ud",
        "units":[{"name":"$Ud"},{"name":"$UH","zero":"0h","singular":"hour","plural":"hours"}]})");
    // The value is far above 2147483647, the largest 32-bit integer, so the member and its
    // conversion must stay 64-bit.
    EXPECT_EQ(timer.targetDateTime, 1602864000000);
    EXPECT_EQ(timer.countType, "COUNT_UP");
    ASSERT_EQ(timer.units.size(), 2u);
    EXPECT_EQ(timer.units[0].name, "$Ud");
    EXPECT_EQ(timer.units[0].zero, "");
    EXPECT_EQ(timer.units[0].singular, "");
    EXPECT_EQ(timer.units[0].plural, "");
    EXPECT_EQ(timer.units[1].plural, "hours");
    const json out = written(timer);
    EXPECT_EQ(out.at("countType"), "COUNT_UP");
    EXPECT_EQ(out.at("targetDateTime"), 1602864000000);
}

TEST(ClockRecords, WrongKindsFail)
{
    struct Case {
        const char* text;
        int id;
        const char* message;
    };
    // 302 is the id of the JSON library's type_error. The last case shows that an error inside a
    // list element fails the whole read.
    const Case cases[] = {
        {R"({"units":{"name":"$Ud"}})", 302, "type must be array, but is object"},
        {R"({"targetDateTime":true})", 302, "type must be number, but is boolean"},
        {R"({"targetDateTime":"1"})", 302, "type must be number, but is string"},
        {R"({"isDisplayMilliseconds":"false"})", 302, "type must be boolean, but is string"},
        {R"({"units":[{"name":1}]})", 302, "type must be string, but is number"},
    };
    for (const auto& c : cases) {
        ns::CountTimer timer;
        try {
            ns::from_json(json::parse(c.text), timer);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const json::exception& e) {
            EXPECT_EQ(e.id, c.id) << c.text;
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    ns::DigitalClock clock;
    EXPECT_THROW(
        ns::from_json(json::parse(R"({"suffixTemplates":"AM"})"), clock), json::type_error);
    EXPECT_THROW(ns::from_json(json::parse(R"({"weekTemplates":[1]})"), clock), json::type_error);
    // Members read before the failing key keep their new values.
    ns::Hand hand;
    // color sorts before enable in the parsed object, so finding enable stored shows that the
    // record's field list sets the reading order, not the JSON keys.
    EXPECT_THROW(
        ns::from_json(json::parse(R"({"enable":false,"color":5})"), hand), json::type_error);
    EXPECT_FALSE(hand.enable);
}
