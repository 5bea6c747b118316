/*
 * Checks the JSON conversion of the stream and real-time media records. The main subject is what
 * happens to values a record already holds: stream data is replaced, real-time attributes are read
 * over the current ones, and the real-time lists grow with each read. The remaining tests cover
 * start values and refused input.
 */
#include "records/media/mediarecords.h"

#include "recordcheck.h"
#include "records/widget/tests/widgetgolden.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using json = nlohmann::json;
using testsupport::readText;
using testsupport::recordCase;
using testsupport::written;

TEST(MediaRecords, Table)
{
    const testsupport::RecordCase cases[] = {
        recordCase<ns::StreamMetadata>(
            "StreamMetadata", {"subType", "modelData"}, {}, {"subType", "modelData"}),
        recordCase<ns::StreamMediaData>("StreamMediaData",
            {"src", "stream_media_protocol_type", "stream_media_type", "volume"}, {},
            {"src", "stream_media_protocol_type", "stream_media_type", "volume"}),
        recordCase<ns::RtMedia>("RtMedia",
            {"updatePeriod", "regular", "temperatureUnit", "temperatureCompensation", "solidText",
                "textAttributes", "valueTextAttributes", "unitTextAttributes", "displayStyle",
                "layoutStyles", "regularContents"},
            {},
            {"updatePeriod", "regular", "temperatureUnit", "temperatureCompensation", "solidText",
                "textAttributes", "valueTextAttributes", "unitTextAttributes", "displayStyle",
                "layoutStyles", "regularContents"}),
        recordCase<ns::RegularContents>("RegularContents",
            {"key", "unit", "type", "compension", "templates"}, {},
            {"key", "unit", "type", "compension", "templates"}),
        recordCase<ns::PlaylistUrl>(
            "PlaylistUrl", {"planUrl", "confUrl", "jobUrl"}, {}, {"planUrl", "confUrl", "jobUrl"}),
    };
    for (const auto& c : cases)
        testsupport::checkRecord(c);
}

// Two of these records start with values other than zero or empty, such as a volume of 10000, so a
// reader that meets an absent key relies on the initialisers in the structs.
TEST(MediaRecords, StartStatesAreDefined)
{
    using widgetgolden::expectDefinedStart;
    expectDefinedStart<ns::StreamMetadata>("StreamMetadata");
    expectDefinedStart<ns::StreamMediaData>("StreamMediaData");
    expectDefinedStart<ns::RtMedia>("RtMedia");
    expectDefinedStart<ns::RegularContents>("RegularContents");
    expectDefinedStart<ns::PlaylistUrl>("PlaylistUrl");
}

TEST(MediaRecords, DefaultsAsWritten)
{
    EXPECT_EQ(written(ns::StreamMetadata {}).dump(),
        R"({"modelData":{"src":"","stream_media_protocol_type":"","stream_media_type":"",)"
        R"("volume":10000},"subType":"STREAM"})");
    // The expected document comes from the shared widget samples, so a changed default in RtMedia
    // or in one of its nested records must be changed there too.
    EXPECT_EQ(written(ns::RtMedia {}), widgetgolden::rtMedia());
    EXPECT_EQ(written(ns::RegularContents {}).dump(),
        R"({"compension":0,"key":"","templates":[],"type":0,"unit":""})");
}

// "modelData" is rebuilt from its start state when present. The volume of 5 therefore returns to
// 10000, not 0, and the old media type is cleared although the input mentions neither.
TEST(MediaRecords, StreamDataIsReadFresh)
{
    ns::StreamMetadata stream;
    stream.modelData.volume = 5;
    stream.modelData.stream_media_type = "m3u8";
    ns::from_json(json::parse(R"({"modelData":{"src":"rtmp://127.0.0.1/live"}})"), stream);
    EXPECT_EQ(stream.modelData.src, "rtmp://127.0.0.1/live");
    EXPECT_EQ(stream.modelData.volume, 10000);
    EXPECT_EQ(stream.modelData.stream_media_type, "");
    EXPECT_EQ(stream.modelData.stream_media_protocol_type, "");
}

// The opposite of the stream case: a nested record that is present changes just the keys it
// contains. The colour is replaced while the font size of 40 stays, and the display type changes
// while "singleLine" stays true.
TEST(MediaRecords, RealTimeMediaReadsAttributesInPlace)
{
    ns::RtMedia media;
    media.textAttributes.font.size = 40;
    media.textAttributes.textColor = "#111111";
    media.displayStyle.singleLine = true;
    ns::from_json(
        json::parse(
            R"({"textAttributes":{"textColor":"#00FF00"},"displayStyle":{"type":"SCROLL"}})"),
        media);
    EXPECT_EQ(media.textAttributes.textColor, "#00FF00");
    EXPECT_EQ(media.textAttributes.font.size, 40);
    EXPECT_EQ(media.displayStyle.type, "SCROLL");
    EXPECT_TRUE(media.displayStyle.singleLine);
    // Attribute sets that were not sent stay as they are.
    EXPECT_EQ(written(media.valueTextAttributes), widgetgolden::textProperty());
}

TEST(MediaRecords, RealTimeMediaListsAppendObjectsAndJsonTexts)
{
    // The second layout is the first one again, wrapped in a text that itself contains JSON. Both
    // forms must give equal records, with the missing vertical alignment taking its start value
    // "VCENTER". In "templates" the number 5 becomes the text "5".
    const char* text = R"({
        "layoutStyles": [{"type": 2, "horizontalAlignment": "LEFT", "proportion": 30},
                         "{\"type\":2,\"horizontalAlignment\":\"LEFT\",\"proportion\":30}"],
        "regularContents": [{"key": "temperature", "unit": "C", "type": 1, "compension": -2,
                             "templates": ["$v", 5]}]})";
    ns::RtMedia media;
    ns::from_json(json::parse(text), media);
    ASSERT_EQ(media.layoutStyles.size(), 2u);
    EXPECT_EQ(written(media.layoutStyles[0]), written(media.layoutStyles[1]));
    EXPECT_EQ(media.layoutStyles[0].verticalAlignment, "VCENTER");
    EXPECT_EQ(media.layoutStyles[0].proportion, 30);
    ASSERT_EQ(media.regularContents.size(), 1u);
    EXPECT_EQ(media.regularContents[0].compension, -2);
    EXPECT_EQ(media.regularContents[0].templates, (std::vector<std::string> {"$v", "5"}));

    // Reading the same input again doubles both lists, from 2 to 4 and from 1 to 2. No duplicates
    // are removed, so a repeated read needs a fresh record to avoid this.
    ns::from_json(json::parse(text), media);
    EXPECT_EQ(media.layoutStyles.size(), 4u);
    EXPECT_EQ(media.regularContents.size(), 2u);

    // Element 1 was read from a text, yet it is written as a plain object: the form of the input
    // is not remembered.
    const json out = written(media);
    ASSERT_TRUE(out.at("layoutStyles").is_array());
    EXPECT_TRUE(out.at("layoutStyles").at(1).is_object());
    EXPECT_EQ(out.at("regularContents").at(0).at("templates"), json::parse(R"(["$v","5"])"));
}

TEST(MediaRecords, BadListElementsFail)
{
    ns::RtMedia media;
    try {
        // A text element is parsed as JSON, so bad content gives a parse error, number 101 in the
        // JSON library, and not the type error that the other cases below give.
        ns::from_json(json::parse(R"({"layoutStyles":["not json"]})"), media);
        ADD_FAILURE() << "a text that is no JSON was accepted";
    } catch (const json::parse_error& e) {
        EXPECT_EQ(e.id, 101);
    }
    // Null is refused as an element, although null in place of the whole list is accepted further
    // down.
    EXPECT_THROW(ns::from_json(json::parse(R"({"layoutStyles":[null]})"), media), json::type_error);
    EXPECT_THROW(
        ns::from_json(json::parse(R"({"regularContents":[[1]]})"), media), json::type_error);
    EXPECT_THROW(ns::from_json(json::parse(R"({"updatePeriod":"10"})"), media), json::type_error);
    EXPECT_THROW(ns::from_json(json::parse(R"({"regular":1})"), media), json::type_error);
    // Null appends nothing, a single object one element.
    ns::RtMedia fresh;
    // The object's member value is taken as the element and its name "a" is dropped, which is why
    // the resulting key is "k".
    ns::from_json(
        json::parse(R"({"layoutStyles":null,"regularContents":{"a":{"key":"k"}}})"), fresh);
    EXPECT_TRUE(fresh.layoutStyles.empty());
    ASSERT_EQ(fresh.regularContents.size(), 1u);
    EXPECT_EQ(fresh.regularContents[0].key, "k");
}
