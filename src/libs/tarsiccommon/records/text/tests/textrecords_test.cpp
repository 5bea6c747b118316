/*
 * Checks how the text records turn JSON into structs and back. Most tests build a record through
 * readJson or ns::from_json, then look at its members or compare written() with a golden JSON
 * value; readError captures the id and message of a failed read. Table goes through key sets and
 * the later tests pin defaults, number conversions and what happens to data already held. That
 * last point varies by field: an absent field is left alone, a nested record or a list is
 * replaced, and effect colours are appended.
 */
#include "records/text/textrecords.h"

#include "recordcheck.h"
#include "records/widget/tests/widgetgolden.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using json = nlohmann::json;
using testsupport::readError;
using testsupport::readJson;
using testsupport::recordCase;
using testsupport::written;

namespace {

// The order here has no effect, because Table copies the names into a set. The capitals in three
// of the names are part of the keys, as JSON keys are compared exactly.
const std::vector<std::string> kTextPropertyKeys
    = {"backgroundColor", "textColor", "font", "shadowEnable", "ShadowRadius", "ShadowDx",
        "shadowDy", "shadowColor", "strokeEnable", "strokeWidth", "letterSpacing", "effects"};

std::set<std::string> keySet(std::initializer_list<const char*> keys)
{
    return std::set<std::string>(keys.begin(), keys.end());
}

// Reads `source` into T and returns the id and message of the JSON error it raises.
} // namespace

// Each row gives a record's name, the keys it writes, the keys a read requires and the keys a read
// may lack. The third set is empty throughout, since the field lists of these records mark every
// field as optional. A field added to a record has to be added to both of its filled sets.
TEST(TextRecords, Table)
{
    const std::set<std::string> tp(kTextPropertyKeys.begin(), kTextPropertyKeys.end());
    // The ColorfulContent row leaves out "offSetInfo", because that key is read but never written.
    // OffsetIsReadButNeverWritten covers it separately.
    const testsupport::RecordCase cases[] = {
        recordCase<ns::TextProperty>("TextProperty", tp, {}, tp),
        recordCase<ns::CustomFont>("CustomFont", keySet({"family", "style", "size", "isUnderline"}),
            {}, keySet({"family", "style", "size", "isUnderline"})),
        recordCase<ns::ColorfulTextEffect>("ColorfulTextEffect",
            keySet({"type", "colors", "texture", "TempTexturePath"}), {},
            keySet({"type", "colors", "texture", "TempTexturePath"})),
        recordCase<ns::Text>("Text", keySet({"enable", "text", "textAttributes"}), {},
            keySet({"enable", "text", "textAttributes"})),
        recordCase<ns::SolidText>("SolidText", keySet({"text", "textAttributes"}), {},
            keySet({"text", "textAttributes"})),
        recordCase<ns::TextAttribute>(
            "TextAttribute", keySet({"key", "attributes"}), {}, keySet({"key", "attributes"})),
        recordCase<ns::Seg>(
            "Seg", keySet({"attributeKey", "content"}), {}, keySet({"attributeKey", "content"})),
        recordCase<ns::Line>("Line", keySet({"segs"}), {}, keySet({"segs"})),
        recordCase<ns::Paragraph>("Paragraph",
            keySet({"verticalAlignment", "horizontalAlignment", "backgroundColor", "lineSpacing",
                "letterSpacing", "lines"}),
            {},
            keySet({"verticalAlignment", "horizontalAlignment", "backgroundColor", "lineSpacing",
                "letterSpacing", "lines"})),
        recordCase<ns::RichTextContent>("RichTextContent",
            keySet(
                {"displayStyle", "textAttributes", "autoPaging", "paragraphs", "backgroundMusic"}),
            {},
            keySet(
                {"displayStyle", "textAttributes", "autoPaging", "paragraphs", "backgroundMusic"})),
        recordCase<ns::RichTextInfo>("RichTextInfo",
            keySet({"itemSource", "content", "VerTextAlignment", "HorTextAlignment"}), {},
            keySet({"itemSource", "content", "VerTextAlignment", "HorTextAlignment"})),
        recordCase<ns::ScrollAttribute>(
            "ScrollAttribute", keySet({"scrollAttributes"}), {}, keySet({"scrollAttributes"})),
        recordCase<ns::OffSetInfo>("OffSetInfo", keySet({"x", "y"}), {}, keySet({"x", "y"})),
        recordCase<ns::ColorfulContent>("ColorfulContent",
            keySet({"content", "scrollAttributes", "textAttributes"}), {},
            keySet({"content", "scrollAttributes", "textAttributes"})),
        recordCase<ns::ColorfulText>("ColorfulText", keySet({"content"}), {}, keySet({"content"})),
        recordCase<ns::RssTextAttribute>("RssTextAttribute", keySet({"title", "pubTime", "body"}),
            {}, keySet({"title", "pubTime", "body"})),
        recordCase<ns::RSSMetaData>("RSSMetaData",
            keySet({"updatePeriod", "titleEnable", "pubTimeEnable", "bodyEnable", "bodyImageEnable",
                "textAttributes", "displayStyle"}),
            {},
            keySet({"updatePeriod", "titleEnable", "pubTimeEnable", "bodyEnable", "bodyImageEnable",
                "textAttributes", "displayStyle"})),
        recordCase<ns::Scale>("Scale",
            keySet({"enable", "shape", "width", "height", "color", "textAttributes"}), {},
            keySet({"enable", "shape", "width", "height", "color", "textAttributes"})),
        recordCase<ns::TextOffset>("TextOffset", keySet({"x", "y"}), {}, keySet({"x", "y"})),
    };
    for (const auto& c : cases)
        testsupport::checkRecord(c);
}

// Numbers and booleans in these structs have a definite value only through their member
// initialisers in the header; without one, a default-initialised record would hold an
// indeterminate value. A new record needs a line here as well as a row in Table.
TEST(TextRecords, StartStatesAreDefined)
{
    using widgetgolden::expectDefinedStart;
    expectDefinedStart<ns::TextProperty>("TextProperty");
    expectDefinedStart<ns::CustomFont>("CustomFont");
    expectDefinedStart<ns::ColorfulTextEffect>("ColorfulTextEffect");
    expectDefinedStart<ns::Text>("Text");
    expectDefinedStart<ns::SolidText>("SolidText");
    expectDefinedStart<ns::TextAttribute>("TextAttribute");
    expectDefinedStart<ns::Seg>("Seg");
    expectDefinedStart<ns::Line>("Line");
    expectDefinedStart<ns::Paragraph>("Paragraph");
    expectDefinedStart<ns::RichTextContent>("RichTextContent");
    expectDefinedStart<ns::RichTextInfo>("RichTextInfo");
    expectDefinedStart<ns::ScrollAttribute>("ScrollAttribute");
    expectDefinedStart<ns::OffSetInfo>("OffSetInfo");
    expectDefinedStart<ns::ColorfulContent>("ColorfulContent");
    expectDefinedStart<ns::ColorfulText>("ColorfulText");
    expectDefinedStart<ns::RssTextAttribute>("RssTextAttribute");
    expectDefinedStart<ns::RSSMetaData>("RSSMetaData");
    expectDefinedStart<ns::Scale>("Scale");
    expectDefinedStart<ns::TextOffset>("TextOffset");
}

// Whole JSON values are compared, so changing a default in the header also means changing the
// golden value it is checked against. The later checks use dumped text, where key order becomes
// visible.
TEST(TextRecords, DefaultsAsWritten)
{
    EXPECT_EQ(written(ns::TextProperty {}), widgetgolden::textProperty());
    EXPECT_EQ(written(ns::SolidText {}), widgetgolden::solidText());
    EXPECT_EQ(written(ns::Scale {}), widgetgolden::scale());
    EXPECT_EQ(written(ns::RichTextInfo {}), widgetgolden::richTextInfo());
    EXPECT_EQ(written(ns::ColorfulText {}), widgetgolden::colorfulText());
    EXPECT_EQ(written(ns::RSSMetaData {}), widgetgolden::rssMetaData());
    EXPECT_EQ(written(ns::ScrollAttribute {}), widgetgolden::scrollAttribute());
    // Capitals sort first: the text attributes begin with the two shadow offsets.
    const std::string text = written(ns::TextProperty {}).dump();
    // Calling rfind with position 0 can match only at the very start, so a result of 0 means the
    // text begins with this prefix.
    EXPECT_EQ(text.rfind(R"({"ShadowDx":2,"ShadowRadius":10,)", 0), 0u) << text;
    const std::string rich = written(ns::RichTextInfo {}).dump();
    EXPECT_LT(rich.find("HorTextAlignment"), rich.find("VerTextAlignment"));
    // The quotes make the search match the complete key "content" and not a longer word that
    // contains it.
    EXPECT_LT(rich.find("VerTextAlignment"), rich.find("\"content\""));
    // The full text pins the key order, the empty strings and the empty list, which is written as
    // [] and not left out.
    EXPECT_EQ(written(ns::Paragraph {}).dump(),
        R"({"backgroundColor":"#000000FF","horizontalAlignment":"","letterSpacing":0,)"
        R"("lineSpacing":0,"lines":[],"verticalAlignment":""})");
}

// Absent and null fields mostly end in the same defaults, but a list does not accept null. The
// cases below show where that line runs.
TEST(TextRecords, AbsentOrNullLeavesDefaults)
{
    // A source that is not an object counts as one without fields: null, a list, a number and a
    // text all give the same record as {}.
    for (const char* text : {"{}", "null", "[]", "7", "\"x\""})
        EXPECT_EQ(
            written(readJson<ns::TextProperty>(json::parse(text))), widgetgolden::textProperty())
            << text;
    // The nested record receives the null as its own source and, like the top-level null above,
    // comes out with its defaults.
    EXPECT_EQ(written(readJson<ns::SolidText>(json::parse(R"({"textAttributes":null})"))),
        widgetgolden::solidText());
    // "content" null gives the rich-text content defaults, "paragraphs" null is an error.
    const auto rich = readJson<ns::RichTextInfo>(json::parse(R"({"content":null})"));
    EXPECT_TRUE(rich.content.autoPaging);
    EXPECT_EQ(rich.content.displayStyle.type, "PAGE_SWITCH");
    const auto [id, message]
        = readError<ns::RichTextContent>(json::parse(R"({"paragraphs":null})"));
    // 302 is the JSON library's type error for a value of the wrong kind. A list field needs an
    // array when its key is present, so null is not treated as an absent key.
    EXPECT_EQ(id, 302);
    EXPECT_NE(message.find("type must be array, but is null"), std::string::npos) << message;
}

// Integer fields convert other numbers and booleans, while boolean and string fields accept only
// their own kind.
TEST(TextRecords, ConversionsOfTextAttributes)
{
    // The fraction is cut off and not rounded, so 2.7 becomes 2. In the next check true becomes 1.
    EXPECT_EQ(readJson<ns::TextProperty>(json::parse(R"({"ShadowRadius":2.7})")).ShadowRadius, 2);
    EXPECT_EQ(readJson<ns::TextProperty>(json::parse(R"({"ShadowDx":true})")).ShadowDx, 1);
    struct Case {
        const char* text;
        const char* message;
    };
    // The last three cases fail inside a nested record, and the error still reaches the caller of
    // the outer read. They also separate a list of the wrong kind ("Arial" alone) from a list with
    // one wrong element (the 1 after "Arial"). Effect colours accept numbers, as
    // ColoursAreAppendedAsTexts shows, but not booleans.
    const Case cases[] = {
        {R"({"shadowEnable":1})", "type must be boolean, but is number"},
        {R"({"textColor":123})", "type must be string, but is number"},
        {R"({"font":{"family":"Arial"}})", "type must be array, but is string"},
        {R"({"font":{"family":["Arial",1]}})", "type must be string, but is number"},
        {R"({"effects":{"colors":[true]}})", "type must be string, but is boolean"},
    };
    for (const auto& c : cases) {
        const auto [id, message] = readError<ns::TextProperty>(json::parse(c.text));
        EXPECT_EQ(id, 302) << c.text;
        // Only a part of the message is looked for, so that any prefix the library adds does not
        // matter.
        EXPECT_NE(message.find(c.message), std::string::npos) << c.text << ": " << message;
    }
}

// A "font" object is not merged into the font already held. It is read into a font with default
// values, so a sender that wants to keep the family or style must send them again.
TEST(TextRecords, NestedFontReplacedWhole)
{
    ns::TextProperty property;
    property.font.family = {"Courier"};
    property.font.style = "BOLD";
    // The read goes straight into the prepared record, because readJson returns a new one and
    // could not show what happens to the earlier Courier and BOLD.
    ns::from_json(json::parse(R"({"font":{"size":30}})"), property);
    EXPECT_EQ(property.font.family, std::vector<std::string> {"Arial"});
    EXPECT_EQ(property.font.style, "NORMAL");
    EXPECT_EQ(property.font.size, 30);
}

// Colours are the one list here that grows on a read. Numbers become their text, so 255 is stored
// as "255". The values of an object arrive in key order: {"b":"#2","a":"#1"} gives "#1" and then
// "#2".
TEST(TextRecords, ColoursAreAppendedAsTexts)
{
    const json source = json::parse(R"({"colors":["#FF0000",255]})");
    ns::ColorfulTextEffect effect;
    ns::from_json(source, effect);
    EXPECT_EQ(effect.colors, (std::vector<std::string> {"#FF0000", "255"}));
    ns::from_json(source, effect);
    // The second read into the same effect adds its two colours to the two already there, which
    // makes four. Code that reuses an effect must clear the list itself if it wants only the new
    // colours.
    EXPECT_EQ(effect.colors.size(), 4u);
    // The text attributes replace their effect each time, so their colours do not pile up.
    ns::TextProperty property;
    const json holder = {{"effects", source}};
    ns::from_json(holder, property);
    ns::from_json(holder, property);
    EXPECT_EQ(property.effects.colors.size(), 2u);
    // An object gives its member values, a single value one text.
    EXPECT_EQ(
        readJson<ns::ColorfulTextEffect>(json::parse(R"({"colors":{"b":"#2","a":"#1"}})")).colors,
        (std::vector<std::string> {"#1", "#2"}));
    EXPECT_EQ(readJson<ns::ColorfulTextEffect>(json::parse(R"({"colors":"#3"})")).colors,
        std::vector<std::string> {"#3"});
}

// Follows a rich text from its attribute sets down to the segments that refer to them by number,
// with keys left out at several levels to show which defaults fill the gaps.
TEST(TextRecords, RichTextModel)
{
    const auto content = readJson<ns::RichTextContent>(json::parse(R"({
        "textAttributes": [{"attributes": {"textColor": "#00FF00"}}, {"key": 2}],
        "paragraphs": [{}, {"horizontalAlignment": "LEFT",
                            "lines": [{"segs": [{"content": "hi"}, {"attributeKey": 2}]}]}]})"));
    // ASSERT ends the test if the size is wrong, so the indexing below never goes past the end of
    // the list.
    ASSERT_EQ(content.textAttributes.size(), 2u);
    EXPECT_EQ(content.textAttributes[0].key, 1);
    EXPECT_EQ(content.textAttributes[0].attributes.textColor, "#00FF00");
    // The set sends only "textColor", so its font keeps the default size of 16.
    EXPECT_EQ(content.textAttributes[0].attributes.font.size, 16);
    EXPECT_EQ(content.textAttributes[1].key, 2);
    ASSERT_EQ(content.paragraphs.size(), 2u);
    EXPECT_EQ(content.paragraphs[0].backgroundColor, "#000000FF");
    EXPECT_EQ(content.paragraphs[0].horizontalAlignment, "");
    EXPECT_EQ(content.paragraphs[0].verticalAlignment, "");
    // The first paragraph has no lines, so the second is used. The reference points into content
    // and stays valid because content is const and lives to the end of the test.
    const auto& segs = content.paragraphs[1].lines.at(0).segs;
    ASSERT_EQ(segs.size(), 2u);
    // Neither side sends a number: the attribute set's key and the segment's attributeKey both
    // default to 1, so they match. Changing one default alone would break this link.
    EXPECT_EQ(segs[0].attributeKey, content.textAttributes[0].key);
    EXPECT_EQ(segs[0].content, "hi");
    EXPECT_EQ(segs[1].attributeKey, 2);

    // A list given again is replaced, not appended to.
    ns::RichTextContent again = content;
    // The copy starts with two paragraphs and two attribute sets. The one paragraph sent replaces
    // both old ones, while the attribute sets stay because their key is absent.
    ns::from_json(json::parse(R"({"paragraphs":[{}]})"), again);
    EXPECT_EQ(again.paragraphs.size(), 1u);
    EXPECT_EQ(again.textAttributes.size(), 2u);
    // An empty object does not pass for an empty list.
    EXPECT_EQ(readError<ns::Line>(json::parse(R"({"segs":{}})")).first, 302);
}

// A colour nested two levels down is the only thing sent; the default text, the scroll attributes
// and the other text attributes must survive the nested reads.
TEST(TextRecords, ColorfulTextKeepsUnsentParts)
{
    const auto text = readJson<ns::ColorfulText>(
        json::parse(R"({"content":{"textAttributes":{"textColor":"#FFFF00"}}})"));
    EXPECT_EQ(text.content.content, "请输入文字");
    EXPECT_EQ(written(text.content.scrollAttributes), widgetgolden::scrollAttributes());
    // Starting from the golden defaults and changing one key proves that no other attribute moved.
    json expected = widgetgolden::textProperty();
    expected["textColor"] = "#FFFF00";
    EXPECT_EQ(written(text.content.textAttributes), expected);
}

TEST(TextRecords, OffsetIsReadButNeverWritten)
{
    const auto content
        = readJson<ns::ColorfulContent>(json::parse(R"({"offSetInfo":{"x":4,"y":-2}})"));
    EXPECT_EQ(content.offSetInfo.x, 4);
    EXPECT_EQ(content.offSetInfo.y, -2);
    // The offset is left out only as a member of ColorfulContent. An OffSetInfo written by itself
    // gives both numbers, as the next check shows.
    EXPECT_FALSE(written(content).contains("offSetInfo"));
    EXPECT_EQ(written(ns::OffSetInfo {4, -2}).dump(), R"({"x":4,"y":-2})");
}

// Fields absent at the top level keep their values, but sending "textAttributes" replaces all
// three parts, even when only the title is given.
TEST(TextRecords, RssParts)
{
    ns::RSSMetaData rss;
    rss.textAttributes.body.textColor = "#1";
    ns::from_json(json::parse(R"({"updatePeriod":30000,"textAttributes":{"title":{}}})"), rss);
    EXPECT_EQ(rss.updatePeriod, 30000);
    // The body colour was "#1" before the read. It returns to the default "#FF0000" because the
    // source holds "textAttributes" without a "body".
    EXPECT_EQ(rss.textAttributes.body.textColor, "#FF0000");
    EXPECT_TRUE(rss.titleEnable && rss.pubTimeEnable && rss.bodyEnable && rss.bodyImageEnable);
}
