// The text writer against the tree writer it replaces: every value and record below is written
// both ways (appendValue / appendText, and writeValue / to_json followed by dump()) and the texts
// must be the same bytes; a few rows also pin the text itself.
#include "records/engine/recordengine.h"
#include "records/volume/volumerecords.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <string>
#include <vector>

using json = nlohmann::json;

// ---- test records --------------------------------------------------------------------------

namespace ns {

// Enums are written as their number; the negative value makes sure that the sign is kept.
enum class TextTestLevel : std::int32_t { low = -2, high = 7 };

// Declared out of key order, of every member kind.
struct TextSample {
    std::vector<std::int32_t> items {1, -2};
    std::string name = "n";
    TextTestLevel type = TextTestLevel::low;
    float ratio = 0.1f;
    bool enable = true;
    // Too large for a signed 64-bit integer, so it comes out right only if it is written as
    // unsigned; id below covers the opposite end.
    std::uint64_t index = std::numeric_limits<std::uint64_t>::max();
    std::int64_t id = std::numeric_limits<std::int64_t>::min();
    double value = -2.5;
    json source = json::object();
    std::map<std::string, std::int32_t> info;
    std::map<std::int32_t, std::string> data {{-1, "a"}, {2, "b"}};
    // Elements of vector<bool> are proxy objects and not real bool references, so code that
    // handles list elements in general has to cope with them.
    std::vector<bool> flag {true, false};
    // The three keys test byte order: capitals sort before small letters, which gives APN, APNs,
    // Apn.
    std::string APN = "A";
    std::string Apn = "a";
    std::string APNs = "As";
    // Written under the key "zh-cn", which differs from the member's name and sorts last in this
    // record.
    std::string zhCn = "中文";
};
NS_DECLARE_JSON(TextSample);

// Nothing written while status is -1: the tree stays null.
struct TextNothing {
    std::int32_t status = -1;
};
NS_DECLARE_JSON(TextNothing);

struct TextHolder {
    // Covers the empty nested record in both places: as a member and as a list element.
    TextNothing data;
    std::vector<TextNothing> items {TextNothing {}, TextNothing {3}};
};
NS_DECLARE_JSON(TextHolder);

// Two members written under one key: the later field of the list wins where its condition holds.
struct TextSameKey {
    std::string name = "first";
    std::string text; // written as "name" when not empty
    std::int32_t y = 2;
    std::int32_t x = 1; // written as "y" when not 0
    std::int32_t width = 9; // read only
};
NS_DECLARE_JSON(TextSameKey);

// A record with a writer of its own and no appendJson: written through its tree.
struct TextHandWritten {
    std::int32_t x = 4;
};
inline void to_json(json& j, const TextHandWritten& value)
{
    // An array on purpose: a writer of its own need not give an object, and the text writer has to
    // take over whatever tree it builds.
    j = json::array({value.x, "hand"});
}

} // namespace ns

NS_RECORD(TextSample, absentAsNull, NS_FIELD(items, optional), NS_FIELD(name, optional),
    NS_FIELD(type, optional), NS_FIELD(ratio, optional), NS_FIELD(enable, optional),
    NS_FIELD(index, optional), NS_FIELD(id, optional), NS_FIELD(value, optional),
    NS_FIELD(source, optional), NS_FIELD(info, optional), NS_FIELD(data, optional),
    NS_FIELD(flag, optional), NS_FIELD(APN, optional), NS_FIELD(Apn, optional),
    NS_FIELD(APNs, optional), NS_FIELD(zhCn, optional));
NS_RECORD(TextNothing, absentAsNull,
    NS_FIELD(status, optional).writeIf([](const Rec& r) { return r.status != -1; }));
NS_RECORD(TextHolder, absentAsNull, NS_FIELD(data, optional), NS_FIELD(items, optional));
NS_RECORD(TextSameKey, absentAsNull, NS_FIELD(name, optional),
    NS_FIELD(text, optional).writeAs(ns::keys::name).writeIf([](const Rec& r) {
        return !r.text.empty();
    }),
    NS_FIELD(y, optional),
    NS_FIELD(x, optional).writeAs(ns::keys::y).writeIf([](const Rec& r) { return r.x != 0; }),
    NS_FIELD(width, optional).noWrite());

namespace {

// The results of both writers for one input; the checks ask for equal bytes.
struct Written {
    std::string text; // the text writer's
    std::string tree; // the tree writer's, dumped
};

// For bare values and containers. The text writer runs first, so if it raises an error the tree
// writer is not reached.
template <class M> Written ofValue(const M& value)
{
    Written w;
    ns::rec::appendValue(w.text, value);
    json j;
    ns::rec::writeValue(j, value);
    w.tree = j.dump();
    return w;
}

template <class R> Written ofRecord(const R& record)
{
    Written w;
    // Whole records go through appendText, while single values go through appendValue.
    ns::rec::appendText(w.text, record);
    using ns::to_json;
    json j;
    // The using declaration above is needed for a bare std::string: lookup by argument types would
    // not reach the ns writer that puts out "sn".
    to_json(j, record);
    w.tree = j.dump();
    return w;
}

// Writing is put off until the case runs, so values of different types fit in one list and an
// error shows up under the case's own label.
struct Case {
    std::string label;
    std::function<Written()> write;
    std::string expected; // "": compared with the tree writer only
};

template <class M> Case valueCase(std::string label, M value, std::string expected = "")
{
    // The value is captured by copy, since the case outlives this call's parameter.
    return {std::move(label), [value] { return ofValue(value); }, std::move(expected)};
}

template <class R> Case recordCase(std::string label, R record, std::string expected = "")
{
    // Captured by copy as well, so later changes to the caller's record do not reach the case.
    return {std::move(label), [record] { return ofRecord(record); }, std::move(expected)};
}

void checkCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Written w = c.write();
        EXPECT_EQ(w.text, w.tree);
        // Without a pinned text the case still shows that both writers agree, but not what they
        // write.
        if (!c.expected.empty()) {
            EXPECT_EQ(w.text, c.expected);
        }
    }
}

// What both writers raise for a value, or "" when neither raises (the test then fails).
template <class Write> std::string failureOf(Write write)
{
    try {
        write();
    } catch (const json::exception& e) {
        // The id goes in front of the message, so two errors are equal only if both parts match.
        return std::to_string(e.id) + " " + e.what();
    }
    return "";
}

} // namespace

TEST(RecordText, TextsAreEscapedAsTheLibraryEscapes)
{
    std::vector<Case> cases;
    // Every byte below 0x80 between two letters.
    for (int c = 0; c < 0x80; ++c)
        cases.push_back(valueCase("byte " + std::to_string(c), std::string {'a', char(c), 'b'}));
    const std::vector<Case> pinned = {
        valueCase("empty", std::string(), R"("")"),
        valueCase("quote and backslash", std::string("\"\\/"), R"("\"\\/")"),
        valueCase("short escapes", std::string("\b\f\n\r\t"), R"("\b\f\n\r\t")"),
        valueCase(
            "other control characters", std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""),
        valueCase("NUL inside", std::string("a\0b", 3), R"("a\u0000b")"),
        valueCase("two-byte", std::string("\xC2\x80 é \xDF\xBF"), "\"\xC2\x80 é \xDF\xBF\""),
        valueCase("three-byte",
            std::string("\xE0\xA0\x80 中文 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF"),
            "\"\xE0\xA0\x80 中文 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF\""),
        valueCase("four-byte", std::string("\xF0\x90\x80\x80 😀 \xF4\x8F\xBF\xBF"),
            "\"\xF0\x90\x80\x80 😀 \xF4\x8F\xBF\xBF\""),
        valueCase("mixed", std::string("温度\t\"25\"\\n\n"), "\"温度\\t\\\"25\\\"\\\\n\\n\""),
    };
    cases.insert(cases.end(), pinned.begin(), pinned.end());
    checkCases(cases);
}

TEST(RecordText, TextThatIsNoUtf8FailsWithTheLibrarysError)
{
    // One literal is split before its "a" because a hex escape takes in all hex digits that
    // follow, and "a" is one of them.
    const std::vector<std::string> texts = {
        "\x80", // a lone continuation byte
        "a\xBF",
        "\xC0\x80", // overlong forms
        "\xC1\xBF",
        "\xE0\x9F\xBF",
        "\xF0\x8F\xBF\xBF",
        "\xED\xA0\x80", // a surrogate
        "\xF4\x90\x80\x80", // past U+10FFFF
        "\xF5\x80\x80\x80",
        "\xFF",
        "\xE4\xB8"
        "a", // cut short inside the text
        "a\xE4\xB8", // cut short at the end
        "\xF0\x90\x80",
        "ok \xC3",
    };
    for (const std::string& text : texts) {
        // Shown as a list of byte values, because dumping the text itself would raise the very
        // error under test.
        SCOPED_TRACE(json::binary({text.begin(), text.end()}).dump());
        const std::string viaText = failureOf([&] {
            std::string out;
            ns::rec::appendString(out, text);
        });
        // Making the JSON value from bad bytes succeeds; the error comes from dump().
        const std::string viaTree = failureOf([&] { (void)json(text).dump(); });
        // Without this check the comparison below would also pass if neither writer raised an
        // error, as both texts would then be empty.
        EXPECT_NE(viaTree, "");
        EXPECT_EQ(viaText, viaTree);
        // Inside a record, after members that were written fine.
        ns::TextSample record;
        // "zh-cn" is the last key in order, so all other members of the record are already in the
        // output when the bad text is met.
        record.zhCn = text;
        // ofRecord runs the text writer first, so the error caught here is the text writer's,
        // compared with the one the library's dump gave.
        EXPECT_EQ(failureOf([&] { (void)ofRecord(record); }), viaTree);
    }
}

TEST(RecordText, NumbersAreWrittenAsTheLibraryWritesThem)
{
    // Floats are widened to double before printing, hence the long form of 0.1f. Whole numbers
    // keep ".0" up to 1e14, and from 1e15 the exponent form is used; at the small end the change
    // lies between 1e-4 and 1e-5. NaN and the infinities have no JSON form and become null. Minus
    // zero keeps its sign.
    checkCases({
        valueCase("int32 zero", std::int32_t {0}, "0"),
        valueCase("int32 negative", std::int32_t {-1}, "-1"),
        valueCase("int32 lowest", std::numeric_limits<std::int32_t>::min(), "-2147483648"),
        valueCase("int16 lowest", std::numeric_limits<std::int16_t>::min(), "-32768"),
        valueCase("int8", std::int8_t {-7}, "-7"),
        valueCase("uint16 highest", std::numeric_limits<std::uint16_t>::max(), "65535"),
        valueCase("int64 lowest", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"),
        valueCase("int64 highest", std::numeric_limits<std::int64_t>::max(), "9223372036854775807"),
        valueCase(
            "uint64 highest", std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"),
        valueCase("enum", ns::TextTestLevel::low, "-2"),
        valueCase("float zero", 0.0f, "0.0"),
        valueCase("float minus zero", -0.0f, "-0.0"),
        valueCase("float whole", 5.0f, "5.0"),
        valueCase("float tenth, widened", 0.1f, "0.10000000149011612"),
        valueCase("float negative", -2.5f, "-2.5"),
        valueCase("float small", 1e-7f),
        valueCase("float 2^24", 16777216.0f, "16777216.0"),
        valueCase("float highest", FLT_MAX),
        valueCase("double tenth", 0.1, "0.1"),
        valueCase("double third", 1.0 / 3.0, "0.3333333333333333"),
        valueCase("double 1e14", 1e14, "100000000000000.0"),
        valueCase("double 1e15", 1e15, "1e+15"),
        valueCase("double 1e-4", 1e-4, "0.0001"),
        valueCase("double 1e-5", 1e-5, "1e-05"),
        valueCase("double big", 123456789012345678.0, "1.2345678901234568e+17"),
        valueCase("double negative big", -1e300, "-1e+300"),
        valueCase("double highest", DBL_MAX, "1.7976931348623157e+308"),
        valueCase("double smallest normal", DBL_MIN),
        valueCase("double smallest", 5e-324, "5e-324"),
        valueCase("NaN", std::nan(""), "null"),
        valueCase("infinity", std::numeric_limits<double>::infinity(), "null"),
        valueCase("minus infinity", -std::numeric_limits<float>::infinity(), "null"),
        valueCase("true", true, "true"),
        valueCase("false", false, "false"),
    });
}

TEST(RecordText, ContainersEmptyAndFull)
{
    // Text maps are written in the byte order of the raw keys, even if the map itself sorts in
    // another way, as the one with std::greater does. The key that starts with a quote (0x22)
    // comes before "B" (0x42); sorted by its escaped form, which starts with a backslash (0x5C),
    // it would come after. Integer-keyed maps become lists of pairs, so an empty one gives [] and
    // not {}.
    checkCases({
        valueCase("empty list", std::vector<std::int32_t> {}, "[]"),
        valueCase("list of texts", std::vector<std::string> {"a", "\"", ""}, R"(["a","\"",""])"),
        valueCase("list of lists", std::vector<std::vector<std::int32_t>> {{}, {1}}, "[[],[1]]"),
        valueCase("list of flags", std::vector<bool> {true, false}, "[true,false]"),
        valueCase("empty list of flags", std::vector<bool> {}, "[]"),
        valueCase("linked list", std::list<std::int64_t> {3, -3}, "[3,-3]"),
        valueCase("deque of doubles", std::deque<double> {1.0, 0.5}, "[1.0,0.5]"),
        valueCase("empty text map", std::map<std::string, std::int32_t> {}, "{}"),
        valueCase("text map in byte order",
            std::map<std::string, std::int32_t> {
                {"b", 1}, {"a", 2}, {"B", 3}, {"é", 4}, {"\"q", 5}},
            R"({"\"q":5,"B":3,"a":2,"b":1,"é":4})"),
        valueCase("text map in another order",
            std::map<std::string, std::int32_t, std::greater<>> {{"a", 1}, {"b", 2}},
            R"({"a":1,"b":2})"),
        valueCase("empty integer map", std::map<std::int32_t, std::string> {}, "[]"),
        valueCase("integer map", std::map<std::int32_t, std::string> {{2, "b"}, {-1, "a"}},
            R"([[-1,"a"],[2,"b"]])"),
        valueCase("JSON null", json(), "null"),
        valueCase("JSON empty object", json::object(), "{}"),
        valueCase("JSON empty array", json::array(), "[]"),
        valueCase("JSON document", json::parse(R"({"z":[1,2.5,"中"],"a":{"b":null}})"),
            R"({"a":{"b":null},"z":[1,2.5,"中"]})"),
        valueCase("records that write nothing", std::vector<ns::TextNothing> {{}, {5}},
            R"([null,{"status":5}])"),
        valueCase(
            "map of records", std::map<std::string, ns::TextNothing> {{"k", {}}}, R"({"k":null})"),
    });
}

TEST(RecordText, RecordsInKeyOrderWithTheirConditions)
{
    // Turns the start state round: info and source get content and items is emptied, so both the
    // empty and the filled form of these members are compared.
    ns::TextSample filled;
    filled.info = {{"zh", 1}};
    filled.source = json {{"type", 1}};
    filled.items.clear();

    ns::TextSameKey textSet;
    // With text set, the later field takes over the key "name", and "first" must not appear.
    textSet.text = "second";
    ns::TextSameKey xZero;
    // With x at 0 its condition fails, so the key "y" shows y's own 2 and not the 1 from x.
    xZero.x = 0;

    // Members that share a key give one entry in the output, never two. In the start state text is
    // empty and x is 1, so "name" comes from name but "y" comes from x. A record that writes
    // nothing gives null, also inside a list or another record.
    checkCases({
        recordCase("every member kind", ns::TextSample {},
            R"({"APN":"A","APNs":"As","Apn":"a","data":[[-1,"a"],[2,"b"]],"enable":true,)"
            R"("flag":[true,false],"id":-9223372036854775808,"index":18446744073709551615,)"
            R"("info":{},"items":[1,-2],"name":"n","ratio":0.10000000149011612,"source":{},)"
            R"("type":-2,"value":-2.5,"zh-cn":"中文"})"),
        recordCase("filled", filled),
        recordCase("nothing written", ns::TextNothing {}, "null"),
        recordCase("written", ns::TextNothing {0}, R"({"status":0})"),
        recordCase("nested records that write nothing", ns::TextHolder {},
            R"({"data":null,"items":[null,{"status":3}]})"),
        recordCase("one key, later field's condition false", ns::TextSameKey {},
            R"({"name":"first","y":1})"),
        recordCase("one key, later field's condition true", textSet, R"({"name":"second","y":1})"),
        recordCase("one key, renamed field left out", xZero, R"({"name":"first","y":2})"),
        recordCase("writer of its own", ns::TextHandWritten {}, R"([4,"hand"])"),
        // A bare text is the request's serial number, as the sn writer writes it.
        recordCase("serial number", std::string("SN-1"), R"({"sn":"SN-1"})"),
    });
}

TEST(RecordText, KeyedScheduleDocument)
{
    // Uses real volume records in place of test ones, and with 200 conditions it checks the text
    // writer on a long, deeply nested document.
    ns::SetTimingVolumeDataFor0x99 document;
    document.source.type = 1;
    document.source.platform = 2;
    ns::SetTimingVolumeTaskArrayFor0x99 task;
    task.type = "POLICY_VOLUME";
    task.orderId = -1;
    task.action = 4;
    task.data.enable = true;
    for (int i = 0; i < 200; ++i) {
        ns::SetTimingVolumeCondition condition;
        // The number wraps after 59: i = 60 gives "0 0 8 * * ?" again, the same text as i = 0.
        condition.cron = {"0 " + std::to_string(i % 60) + " 8 * * ?"};
        // Every third condition gets a fraction and the others a whole number: i = 0 gives 0.3, i
        // = 1 gives 1.0, i = 3 gives 3.3. This mixes both printed forms of a float.
        condition.value = static_cast<float>(i % 100) + (i % 3 ? 0.0f : 0.3f);
        condition.enable = i % 2 == 0;
        condition.startTime = "08:00";
        condition.endTime = "20:00";
        task.data.conditions.push_back(condition);
    }
    document.taskArray.push_back(task);
    const Written w = ofRecord(document);
    EXPECT_EQ(w.text, w.tree);
    // The start up to the end of the first condition, built from i = 0: even, so enable is true,
    // and 0.3f widened to double prints as 0.30000001192092896. Members stand in key order, so
    // "source" comes before "taskArray" and "action" before "data".
    const std::string head
        = R"({"source":{"platform":2,"type":1},"taskArray":[{"action":4,"data":{"conditions":[)"
          R"({"cron":["0 0 8 * * ?"],"enable":true,"endTime":"20:00","startTime":"08:00",)"
          R"("value":0.30000001192092896},)";
    // Pins the start of the text alone; the rest is covered by the comparison with the tree writer
    // above.
    EXPECT_EQ(w.text.substr(0, head.size()), head);
}
