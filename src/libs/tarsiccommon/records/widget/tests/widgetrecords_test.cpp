/*
 * Checks how ns::Widget, ns::WidgetForJson and ns::MediaInfo are read from JSON and written back.
 * The usual path is a request from hostWidget, read into a record by readJson, turned back into
 * JSON by written, and compared with expectedWidget, which makes the same changes to the golden
 * default; forJson turns that expectation into the one for the second flavour. typeCases drives
 * the tests that must hold for every widget type. Tests that need a record with earlier content
 * call ns::from_json on it directly, because readJson hands back a new one. The shared tables and
 * constants are read-only, so the tests can run in any order.
 */
#include "records/widget/widgetrecords.h"

#include "recordcheck.h"
#include "records/widget/tests/widgetgolden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

using json = nlohmann::json;
using testsupport::readError;
using testsupport::readJson;
using testsupport::recordCase;
using testsupport::written;

namespace {

// Every type of the widget-type table, with the default attribute record its metadata holds
// (null for the types that carry none).
struct TypeCase {
    const char* type;
    // An empty function marks a type without an attribute record. Test it before calling, since
    // calling an empty std::function throws std::bad_function_call.
    std::function<json()> metadata;
};

// The table is built on first use and lives until the program ends, so callers may keep references
// into it, and iterators from two separate calls belong to the same vector.
const std::vector<TypeCase>& typeCases()
{
    // PICTURE stands here without a record because the tests looping over this table send no
    // special-effects switch; its scrolling metadata has a test of its own.
    static const std::vector<TypeCase> cases = {
        {"PICTURE", nullptr},
        {"VIDEO", nullptr},
        {"AUDIO", nullptr},
        {"GIF", nullptr},
        {"HTML", nullptr},
        {"PLUGIN_H5", nullptr},
        {"RICH_TEXT", nullptr},
        {"ARCH_TEXT", widgetgolden::richTextInfo},
        {"ANALOG_CLOCK", widgetgolden::analogClock},
        {"DIGITAL_CLOCK", widgetgolden::digitalClock},
        {"SIMPLE_RSS", widgetgolden::rssMetaData},
        {"SIMPLE_WEATHER", widgetgolden::simpleWeather},
        {"BORDER", nullptr},
        {"STREAM_VIDEO", nullptr},
        {"STREAM_MEDIA", widgetgolden::streamMetadata},
        {"COLORFUL_TEXT", widgetgolden::colorfulText},
        {"PICTURE_GROUP", nullptr},
        {"RT_MEDIA", widgetgolden::rtMedia},
        {"COUNT_TIMER", widgetgolden::countTimer},
    };
    return cases;
}

// Requests and expectations both take their placement and constraint from these two constants, so
// a change reaches both sides. BuiltInCodeWritesTheSameGolden repeats the values as C++
// initialisers and has to be changed along with them.
const json kLayout = json::parse(R"({"x":"10","y":"20","width":"50%","height":"40%"})");
const json kConstraint = json::parse(R"({"startTime":"2024-01-01T00:00:00Z+8:00",
    "cron":["0 0 8 ? * 1,2,3,4,5"],"endTime":"2024-12-31T23:59:59Z+8:00"})");

// A host's widget: placement, one constraint, a border with one changed key, and an empty
// metadata object (which must bring the attribute record's defaults) or stray metadata.
json hostWidget(const std::string& type, bool specialEffects)
{
    // Brace lists whose elements are all pairs starting with a string become JSON objects, which
    // is how "border" turns into an object. The constraint list is spelled json::array so that it
    // is a list of one whatever the brace rules would make of it.
    json w = {{"id", 7}, {"name", "w7"}, {"type", type}, {"duration", 8000}, {"zOrder", 3},
        {"layout", kLayout}, {"constraints", json::array({kConstraint})},
        {"border", {{"name", "frame"}, {"style", 2}}}, {"dataSource", "media/a.bin"}};
    w["metadata"] = json::object();
    if (specialEffects)
        w["isSupportSpecialEffects"] = true;
    return w;
}

// What a host's widget is written as; `metadata` null means no "metadata" key.
json expectedWidget(const std::string& type, bool specialEffects, const json& metadata)
{
    // Starting from the golden default means that each key the request leaves out, such as
    // "enable" or "repeatCount", is expected at its start value.
    json w = widgetgolden::widget();
    w["id"] = 7;
    w["name"] = "w7";
    w["type"] = type;
    w["duration"] = 8000;
    w["zOrder"] = 3;
    w["layout"] = kLayout;
    w["constraints"] = json::array({kConstraint});
    // Only two border keys are changed, so the rest of the golden border must come back as
    // defaults. The layout above is replaced whole because kLayout already names every key a
    // layout is written with.
    w["border"]["name"] = "frame";
    w["border"]["style"] = 2;
    w["dataSource"] = "media/a.bin";
    w["isSupportSpecialEffects"] = specialEffects;
    if (!metadata.is_null())
        w["metadata"] = metadata;
    return w;
}

// The same widget read by the program-file flavour, whose display ratio starts empty.
json forJson(json w)
{
    // w is a copy, so the caller's expectation can still be used for the full widget. No request
    // built by hostWidget sends "displayRatio", so what appears here is the flavour's own start
    // value.
    w["displayRatio"] = "";
    // The second flavour reads both of these keys but does not write them.
    w.erase("functionStorage");
    w.erase("isSupportSpecialEffects");
    return w;
}

// Collects top-level keys only; names inside nested objects such as "border" are left out.
std::set<std::string> keysOf(const json& object)
{
    std::set<std::string> keys;
    for (const auto& item : object.items())
        keys.insert(item.key());
    return keys;
}

} // namespace

TEST(WidgetRecords, Table)
{
    // The key lists come from the goldens, so a key added there is checked here too. "metadata" is
    // not among them, because a default widget has an empty type and so carries none.
    std::set<std::string> widgetKeys = keysOf(widgetgolden::widget());
    std::set<std::string> widgetOptional = widgetKeys;
    // "type" is the one key a widget needs whatever its type is, so it moves from the optional set
    // to the required list.
    widgetOptional.erase("type");
    std::set<std::string> forJsonKeys = keysOf(widgetgolden::widgetForJson());
    std::set<std::string> forJsonOptional = forJsonKeys;
    forJsonOptional.erase("type");

    // MediaInfo needs a sample of its own because its two directions differ: the reader expects
    // the widget inside a wrapper under "widget", while the writer puts the widget there directly.
    // Its own output therefore could not be read back.
    const json mediaSample = {{"playerId", 1}, {"taskId", 2}, {"layerId", 3}, {"pageId", 4},
        {"containerId", 5},
        {"widget",
            {{"mStartTimeMillis", 10}, {"mEndTimeMillis", 20}, {"widget", {{"type", "VIDEO"}}}}}};
    const testsupport::RecordCase cases[] = {
        recordCase<ns::Widget>("Widget", widgetKeys, {"type"}, widgetOptional),
        recordCase<ns::WidgetForJson>("WidgetForJson", forJsonKeys, {"type"}, forJsonOptional),
        recordCase<ns::MediaInfo>("MediaInfo",
            {"playerId", "taskId", "layerId", "pageId", "containerId", "widget"}, {"widget"},
            {"playerId", "taskId", "layerId", "pageId", "containerId"})
            .withSample(mediaSample),
    };
    for (const auto& c : cases)
        testsupport::checkRecord(c);
}

TEST(WidgetRecords, StartStatesAreDefined)
{
    widgetgolden::expectDefinedStart<ns::Widget>("Widget");
    widgetgolden::expectDefinedStart<ns::WidgetForJson>("WidgetForJson");
    widgetgolden::expectDefinedStart<ns::MediaInfo>("MediaInfo");
}

TEST(WidgetRecords, DefaultWidgetsAsWritten)
{
    EXPECT_EQ(written(ns::Widget {}), widgetgolden::widget());
    EXPECT_EQ(written(ns::WidgetForJson {}), widgetgolden::widgetForJson());
    // The program-file widget has no garbage in its id or stacking order.
    const json forJson = written(ns::WidgetForJson {});
    EXPECT_EQ(forJson.at("id"), 0);
    EXPECT_EQ(forJson.at("zOrder"), 0);
    // The key order of the text a terminal receives.
    const std::string text = written(ns::Widget {}).dump();
    // nlohmann::json keeps object keys sorted, which gives this order. Some entries carry their
    // quotes because the bare letters also occur inside other words, as "id" does in "width"; the
    // entry for "type" includes the empty value to single out the widget's own type.
    const char* order[] = {"backgroundColor", "backgroundDrawable", "backgroundMusic", "border",
        "constraints", "dataSource", "displayRatio", "duration", "enable", "functionStorage",
        "\"id\"", "inAnimation", "isSupportSpecialEffects", "layout", "\"name\"",
        "originalDataSource", "outAnimation", "repeatCount", "\"type\":\"\"", "zOrder"};
    std::size_t last = 0;
    for (const char* key : order) {
        // Searching from the previous hit is what tests the order: a key found only further back
        // gives npos. Starting at the hit itself is enough, because no entry can match at the
        // position where the one before it did.
        const std::size_t at = text.find(key, last);
        // This has to stop the test, since carrying npos into last would make every later search
        // fail as well.
        ASSERT_NE(at, std::string::npos) << key;
        last = at;
    }
}

TEST(WidgetRecords, EveryTypeWritesItsGolden)
{
    for (const auto& c : typeCases()) {
        SCOPED_TRACE(c.type);
        // A null value makes expectedWidget leave "metadata" out, although the request carries an
        // empty object. For these types the test thus shows that stray metadata is dropped.
        const json metadata = c.metadata ? c.metadata() : json();
        const json expected = expectedWidget(c.type, false, metadata);

        const auto widget = readJson<ns::Widget>(hostWidget(c.type, false));
        EXPECT_EQ(written(widget), expected);
        // What is written reads back to the same widget.
        EXPECT_EQ(written(readJson<ns::Widget>(expected)), expected);

        const auto fileWidget = readJson<ns::WidgetForJson>(hostWidget(c.type, false));
        EXPECT_EQ(written(fileWidget), forJson(expected));
    }
}

TEST(WidgetRecords, PictureCarriesScrollingOnlyWithSpecialEffects)
{
    // The request's metadata is an empty object, so the scrolling is expected entirely at its
    // defaults.
    const json expected = expectedWidget("PICTURE", true, widgetgolden::scrollAttribute());
    EXPECT_EQ(written(readJson<ns::Widget>(hostWidget("PICTURE", true))), expected);
    // The program-file widget does not write the switch but still decides by it.
    const auto fileWidget = readJson<ns::WidgetForJson>(hostWidget("PICTURE", true));
    // The switch is checked on the member because the written JSON of this flavour does not show
    // it.
    EXPECT_TRUE(fileWidget.isSupportSpecialEffects);
    EXPECT_EQ(written(fileWidget), forJson(expected));

    // Without the switch, or with it false, metadata is neither read nor written.
    json host = hostWidget("PICTURE", false);
    host["metadata"] = "not even an object";
    EXPECT_FALSE(written(readJson<ns::Widget>(host)).contains("metadata"));
    // An absent switch and a false one must act alike: the reader starts from false and lets the
    // key override it.
    host["isSupportSpecialEffects"] = false;
    EXPECT_FALSE(written(readJson<ns::Widget>(host)).contains("metadata"));
    // With it, the scrolling is read from the request.
    host = hostWidget("PICTURE", true);
    host["metadata"]
        = json::parse(R"({"scrollAttributes":{"effects":{"animation":"MARQUEE_UP"}}})");
    const auto picture = readJson<ns::Widget>(host);
    EXPECT_EQ(picture.scrollAttribute.scrollAttributes.effects.animation, "MARQUEE_UP");
    // The request names only the animation, so the speed has to be the start value.
    EXPECT_FLOAT_EQ(picture.scrollAttribute.scrollAttributes.effects.speed, 1.0f);
}

TEST(WidgetRecords, BuiltInCodeWritesTheSameGolden)
{
    ns::Widget widget;
    widget.id = 7;
    widget.name = "w7";
    // The type alone decides which attribute member is written. Filling countTimer under another
    // type would leave its values out of the JSON.
    widget.type = "COUNT_TIMER";
    widget.duration = 8000;
    widget.zOrder = 3;
    // The values are matched to members by position: x, y, width, height here, and start time,
    // cron list, end time in the constraint below. Reordering the members of either struct would
    // change what these lines mean.
    widget.layout = {"10", "20", "50%", "40%"};
    widget.constraints
        = {{"2024-01-01T00:00:00Z+8:00", {"0 0 8 ? * 1,2,3,4,5"}, "2024-12-31T23:59:59Z+8:00"}};
    widget.border.name = "frame";
    widget.border.style = 2;
    widget.dataSource = "media/a.bin";
    // The value is far above 4294967295, the largest unsigned 32-bit number, so the comparison
    // also fails if it is cut to 32 bits on the way.
    widget.countTimer.targetDateTime = 1602864000000;
    json metadata = widgetgolden::countTimer();
    metadata["targetDateTime"] = 1602864000000;
    EXPECT_EQ(written(widget), expectedWidget("COUNT_TIMER", false, metadata));
    // The other attribute members keep their start values and are not written.
    EXPECT_EQ(written(widget.digitalClock), widgetgolden::digitalClock());
}

TEST(WidgetRecords, TypeAndMetadataAreRequired)
{
    json noType = hostWidget("VIDEO", false);
    noType.erase("type");
    // 403 is nlohmann's out_of_range error for a missing key, and readError reports 0 when the
    // read succeeds. The two names are not const because std::tie assigns to them again below.
    auto [id, message] = readError<ns::Widget>(noType);
    EXPECT_EQ(id, 403);
    EXPECT_NE(message.find("key 'type' not found"), std::string::npos) << message;
    EXPECT_EQ(readError<ns::WidgetForJson>(noType).first, 403);

    // A widget that is no object fails at "type".
    for (const char* text : {"null", "[]", "5", "\"PICTURE\"", "true"}) {
        const json notObject = json::parse(text);
        std::tie(id, message) = readError<ns::Widget>(notObject);
        // The optional reads that come before "type" let a non-object pass, so the strict read is
        // the first to fail. It gives 304, at() used on the wrong kind of value, rather than the
        // 403 of a missing key.
        EXPECT_EQ(id, 304) << text;
        EXPECT_NE(message.find("cannot use at() with"), std::string::npos) << message;
        EXPECT_EQ(readError<ns::WidgetForJson>(notObject).first, 304) << text;
    }

    for (const auto& c : typeCases()) {
        SCOPED_TRACE(c.type);
        json withoutMetadata = hostWidget(c.type, false);
        withoutMetadata.erase("metadata");
        // For a type with an attribute record an empty metadata object is enough, but leaving the
        // key out is an error. The other types read the same request without complaint.
        if (c.metadata) {
            std::tie(id, message) = readError<ns::Widget>(withoutMetadata);
            EXPECT_EQ(id, 403);
            EXPECT_NE(message.find("key 'metadata' not found"), std::string::npos) << message;
            EXPECT_EQ(readError<ns::WidgetForJson>(withoutMetadata).first, 403);
        } else {
            EXPECT_EQ(readError<ns::Widget>(withoutMetadata).first, 0);
            EXPECT_EQ(written(readJson<ns::Widget>(withoutMetadata)).count("metadata"), 0u);
        }
    }
    // With the switch on, a picture joins the types that must have metadata.
    json picture = hostWidget("PICTURE", true);
    picture.erase("metadata");
    EXPECT_EQ(readError<ns::Widget>(picture).first, 403);
}

TEST(WidgetRecords, TypeMatchesByteForByte)
{
    json host = hostWidget("digital_clock", false);
    // Removing the metadata sharpens the check: if the lower-case name matched DIGITAL_CLOCK, this
    // read would fail with a missing key.
    host.erase("metadata");
    const auto widget = readJson<ns::Widget>(host);
    EXPECT_EQ(widget.type, "digital_clock");
    EXPECT_FALSE(written(widget).contains("metadata"));
}

TEST(WidgetRecords, MetadataIsReadIntoFreshRecord)
{
    ns::Widget widget;
    // Old values are planted so that a read over the existing member could be told from a read
    // into a new one.
    widget.digitalClock.regular = "old";
    widget.digitalClock.gmt = "UTC+01:00";
    json host = hostWidget("DIGITAL_CLOCK", false);
    host["metadata"] = json::parse(R"({"regular":"$HH:$mm","weekTemplates":["Sun"]})");
    ns::from_json(host, widget);
    EXPECT_EQ(widget.digitalClock.regular, "$HH:$mm");
    // The request has no "gmt". Reading over the old record would have left "UTC+01:00" here.
    EXPECT_EQ(widget.digitalClock.gmt, "");
    EXPECT_EQ(widget.digitalClock.weekTemplates, std::vector<std::string> {"Sun"});
    // A metadata value of the wrong kind inside fails the whole read.
    host["metadata"] = json::parse(R"({"regular":1})");
    EXPECT_EQ(readError<ns::Widget>(host).first, 302);
}

TEST(WidgetRecords, SingleConstraintObject)
{
    ns::Widget widget;
    // The list is filled beforehand to show that a failed attempt to read a list leaves its
    // content alone.
    widget.constraints = {ns::Constraint {}};
    widget.constraints[0].startTime = "kept";
    json host = hostWidget("VIDEO", false);
    host["constraints"] = json::parse(R"({"startTime":"2030-01-01T00:00:00Z+8:00"})");
    // The object is first tried as a list, which throws; the reader catches that and reads the
    // same value into the single constraint member.
    ns::from_json(host, widget);
    ASSERT_EQ(widget.constraints.size(), 1u);
    EXPECT_EQ(widget.constraints[0].startTime, "kept");
    EXPECT_EQ(widget.constraint.startTime, "2030-01-01T00:00:00Z+8:00");
    // Keys missing from the single object take the start values of a constraint.
    EXPECT_EQ(widget.constraint.cron, ns::Constraint {}.cron);
    EXPECT_EQ(widget.constraint.endTime, "4017-12-30T23:59:59Z+8:00");
    // The single constraint is never written; a fresh widget writes an empty list.
    const json fresh = written(readJson<ns::Widget>(host));
    EXPECT_EQ(fresh.at("constraints"), json::array());

    // Text is no list either, so it also goes to the single reading, which accepts it and leaves
    // the constraint at its start values.
    host["constraints"] = "x";
    const auto textConstraint = readJson<ns::Widget>(host);
    EXPECT_EQ(written(textConstraint.constraint), written(ns::Constraint {}));
    // An element that cannot be read sends the value to the single-object reading too.
    host["constraints"] = json::parse(R"([{"startTime":5}])");
    // The single reading takes the array as it took the text above, so the read succeeds and the
    // number in "startTime" raises no error.
    EXPECT_EQ(readError<ns::Widget>(host).first, 0);
    // A value that cannot be read as one constraint either is still an error.
    host["constraints"] = json::parse(R"({"cron":"daily"})");
    // The second attempt runs inside the catch handler, where nothing catches its error, so the
    // caller sees it.
    EXPECT_EQ(readError<ns::Widget>(host).first, 302);

    // The program-file widget takes no single object.
    host["constraints"] = json::parse(R"({"startTime":"2030-01-01T00:00:00Z+8:00"})");
    // This flavour reads the list without a fallback, so the error of the first attempt comes
    // straight out.
    const auto [id, message] = readError<ns::WidgetForJson>(host);
    EXPECT_EQ(id, 302);
    EXPECT_NE(message.find("type must be array, but is object"), std::string::npos) << message;
}

TEST(WidgetRecords, NestedPartsAreReadFresh)
{
    ns::Widget widget;
    // These values must all be gone after the read, including the speed nested one level deeper in
    // the border's effects.
    widget.border.cornerRadius = "9%";
    widget.border.effects.speed = 4;
    widget.layout.x = "77";
    json host = hostWidget("VIDEO", false);
    host["border"] = json::parse(R"({"name":"only"})");
    host["layout"] = json::parse(R"({"width":"1"})");
    ns::from_json(host, widget);
    // Only the name was sent, so the whole border must equal the golden default with that one
    // change.
    json expectedBorder = widgetgolden::sdkBorder();
    expectedBorder["name"] = "only";
    EXPECT_EQ(written(widget.border), expectedBorder);
    EXPECT_EQ(widget.layout.x, "0");
    EXPECT_EQ(widget.layout.width, "1");
}

TEST(WidgetRecords, WrongKindsFail)
{
    struct Case {
        const char* key;
        json value;
        const char* message;
    };
    // Each case spoils one key of an otherwise good request. The layout, animation and border
    // cases show that an error inside a nested record comes out with the same id.
    // "isSupportSpecialEffects" fails for a VIDEO too, because it is read into the member for
    // every type, not only to decide on a picture's metadata.
    const Case cases[] = {
        {"id", "1", "type must be number, but is string"},
        {"name", 5, "type must be string, but is number"},
        {"enable", 1, "type must be boolean, but is number"},
        {"layout", json::parse(R"({"x":0})"), "type must be string, but is number"},
        {"inAnimation", json::parse(R"({"type":"FADE"})"), "type must be number, but is string"},
        {"border", json::parse(R"({"style":"solid"})"), "type must be number, but is string"},
        {"isSupportSpecialEffects", "yes", "type must be boolean, but is string"},
        {"functionStorage", json::object(), "type must be string, but is object"},
    };
    for (const auto& c : cases) {
        json host = hostWidget("VIDEO", false);
        host[c.key] = c.value;
        const auto [id, message] = readError<ns::Widget>(host);
        EXPECT_EQ(id, 302) << c.key;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.key << ": " << message;
    }
    // Integers take fractions and booleans.
    json host = hostWidget("VIDEO", false);
    // The fraction is cut off, not rounded: 2500.9 becomes 2500. The boolean true becomes 1.
    host["duration"] = 2500.9;
    host["zOrder"] = true;
    const auto widget = readJson<ns::Widget>(host);
    EXPECT_EQ(widget.duration, 2500);
    EXPECT_EQ(widget.zOrder, 1);
    // A writer refuses a target that is neither null nor an object.
    json target = json::array();
    EXPECT_THROW(ns::to_json(target, ns::Widget {}), json::type_error);
}

TEST(WidgetRecords, MediaInfo)
{
    const json source = json::parse(R"({"playerId":1,"taskId":2,"layerId":3,"pageId":4,
        "containerId":5,"widget":{"mStartTimeMillis":1000,"mEndTimeMillis":2000,
        "widget":{"type":"VIDEO","id":9}}})");
    ns::MediaInfo info;
    // Unlike border and layout, the widget of a MediaInfo is read into the existing member, so a
    // name missing from the JSON survives.
    info.widget.name = "kept";
    ns::from_json(source, info);
    EXPECT_EQ(info.playerId, 1);
    EXPECT_EQ(info.containerId, 5);
    EXPECT_EQ(info.widget.mStartTimeMillis, 1000);
    EXPECT_EQ(info.widget.mEndTimeMillis, 2000);
    EXPECT_EQ(info.widget.id, 9);
    EXPECT_EQ(info.widget.name, "kept"); // read over the member

    const json out = written(info);
    EXPECT_EQ(out.at("pageId"), 4);
    const json& widget = out.at("widget");
    // The wrapper exists only on the reading side. In the output the widget's own keys sit
    // directly under "widget", so neither the times nor a second "widget" may appear.
    EXPECT_FALSE(widget.contains("mStartTimeMillis"));
    EXPECT_FALSE(widget.contains("mEndTimeMillis"));
    EXPECT_FALSE(widget.contains("widget"));
    EXPECT_EQ(widget.at("id"), 9);
    // The widget's own writer never carries the times either.
    EXPECT_FALSE(written(info.widget).contains("mStartTimeMillis"));

    json bad = source;
    // The times refuse a boolean, whereas "zOrder" takes true as 1.
    bad["widget"]["mStartTimeMillis"] = true;
    EXPECT_EQ(readError<ns::MediaInfo>(bad).first, 302);
    bad = source;
    bad.erase("widget");
    auto [id, message] = readError<ns::MediaInfo>(bad);
    EXPECT_EQ(id, 403);
    EXPECT_NE(message.find("key 'widget' not found"), std::string::npos) << message;
    bad = source;
    // The inner "widget" is as necessary as the outer one, and its absence gives the same error.
    bad["widget"].erase("widget");
    EXPECT_EQ(readError<ns::MediaInfo>(bad).first, 403);
    bad = source;
    // The times are optional and pass over an array silently; the strict lookup of the inner
    // widget is what fails.
    bad["widget"] = json::array();
    std::tie(id, message) = readError<ns::MediaInfo>(bad);
    EXPECT_EQ(id, 304);
    EXPECT_NE(message.find("cannot use at() with array"), std::string::npos) << message;

    // A failed read keeps the numbers and times read before it.
    bad = source;
    // The inner object lacks "type", so the error comes only after the numbers and times have been
    // stored. Nothing is rolled back, and a caller that catches the error holds a partly filled
    // record.
    bad["widget"]["widget"] = json::object();
    ns::MediaInfo partial;
    EXPECT_THROW(ns::from_json(bad, partial), json::out_of_range);
    EXPECT_EQ(partial.taskId, 2);
    EXPECT_EQ(partial.widget.mEndTimeMillis, 2000);
}

TEST(WidgetRecords, HostileValuesGiveJsonErrorsOnly)
{
    // The widget's own keys and the first level of what they hold; the attribute records are
    // mutated throughout below.
    for (const char* type : {"VIDEO", "DIGITAL_CLOCK", "RT_MEDIA"}) {
        // The result is dereferenced without a check, so each name in the loop must be present in
        // the table.
        const auto& c = *std::find_if(typeCases().begin(), typeCases().end(),
            [&](const TypeCase& t) { return std::string(t.type) == type; });
        const json sample = expectedWidget(type, false, c.metadata ? c.metadata() : json());
        widgetgolden::expectOnlyJsonErrors<ns::Widget>(sample, type, 2);
        // This flavour gets the full widget's sample, including the two keys it reads but does not
        // write.
        widgetgolden::expectOnlyJsonErrors<ns::WidgetForJson>(sample, type, 1);
    }
    // The switch must be true in this sample, or the scrolling record would not be read at all.
    widgetgolden::expectOnlyJsonErrors<ns::Widget>(
        expectedWidget("PICTURE", true, widgetgolden::scrollAttribute()), "PICTURE", 2);
    const json media = {{"playerId", 1},
        {"widget", {{"mStartTimeMillis", 1}, {"widget", expectedWidget("VIDEO", false, json())}}}};
    // Three levels are needed here to get from the outer keys through the wrapper to the widget's
    // own keys.
    widgetgolden::expectOnlyJsonErrors<ns::MediaInfo>(media, "MediaInfo", 3);

    // ... and every value inside each attribute record and the border.
    widgetgolden::expectOnlyJsonErrors<ns::AnalogClock>(widgetgolden::analogClock(), "AnalogClock");
    widgetgolden::expectOnlyJsonErrors<ns::DigitalClock>(
        widgetgolden::digitalClock(), "DigitalClock");
    widgetgolden::expectOnlyJsonErrors<ns::SimpleWeather>(
        widgetgolden::simpleWeather(), "SimpleWeather");
    widgetgolden::expectOnlyJsonErrors<ns::RichTextInfo>(
        widgetgolden::richTextInfo(), "RichTextInfo");
    widgetgolden::expectOnlyJsonErrors<ns::ScrollAttribute>(
        widgetgolden::scrollAttribute(), "ScrollAttribute");
    widgetgolden::expectOnlyJsonErrors<ns::ColorfulText>(
        widgetgolden::colorfulText(), "ColorfulText");
    json timer = widgetgolden::countTimer();
    // One unit is put in so that the keys inside a list element are mutated too; an empty list
    // would offer nothing to change.
    timer["units"] = json::parse(R"([{"name":"$Ud","zero":"","singular":"day","plural":"days"}])");
    widgetgolden::expectOnlyJsonErrors<ns::CountTimer>(timer, "CountTimer");
    widgetgolden::expectOnlyJsonErrors<ns::RSSMetaData>(widgetgolden::rssMetaData(), "RSSMetaData");
    json media2 = widgetgolden::rtMedia();
    // Both lists get one element for the same reason as the timer's units.
    media2["layoutStyles"] = json::parse(R"([{"type":1,"proportion":2}])");
    media2["regularContents"] = json::parse(R"([{"key":"k","templates":["a"]}])");
    widgetgolden::expectOnlyJsonErrors<ns::RtMedia>(media2, "RtMedia");
    widgetgolden::expectOnlyJsonErrors<ns::StreamMetadata>(
        widgetgolden::streamMetadata(), "StreamMetadata");
    widgetgolden::expectOnlyJsonErrors<ns::SDKBorder>(widgetgolden::sdkBorder(), "SDKBorder");
    // One element at each step, from paragraphs through lines to segs, lets the changes reach the
    // innermost content.
    json paragraphs = json::parse(R"({"paragraphs":[{"lines":[{"segs":[{"content":"c"}]}]}],
        "textAttributes":[{"key":1,"attributes":{}}]})");
    widgetgolden::expectOnlyJsonErrors<ns::RichTextContent>(paragraphs, "RichTextContent");
}
