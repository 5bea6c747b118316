/*
 * Checks the record engine through small records, each registered with its own mix of read modes
 * and options, then read from and written to JSON. Single member types go through outcome, which
 * reads a value under one key and writes the member back as text, so one table can hold values and
 * error messages side by side. Further tests look at what a failed read leaves behind, which keys
 * a writer puts out, and the special forms: integer-keyed maps and lists of JSON texts. Several
 * members start with telling values such as "old", so that an untouched member can be told from
 * one that was read.
 */
#include "records/engine/recordengine.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

using json = nlohmann::json;
using ns::rec::Family;
using ns::rec::Kind;
using ns::rec::Read;

// ---- test records --------------------------------------------------------------------------

namespace ns {

// Reading it from something that is not an object raises no error and leaves the start values.
// Nested in other records, it shows whether a read made a fresh record or kept the old one.
struct TestAllOptional { // every read optional
    std::int32_t x = 0;
    std::int32_t y = 0;
};
NS_DECLARE_JSON(TestAllOptional);

struct TestRequiredNull { // required text, absent reads as null
    std::string name = "old";
};
NS_DECLARE_JSON(TestRequiredNull);

struct TestRequiredFail { // required text, absent fails
    std::string name = "old";
};
NS_DECLARE_JSON(TestRequiredFail);

// Differs from TestRequiredFail in the error for a source that is not an object: 304 here, 305
// there. A missing key gives 403 in both.
struct TestStrict {
    std::string name = "old";
};
NS_DECLARE_JSON(TestStrict);

// Registered with absentFails, yet a missing key is no error: that rule does not reach an optional
// member.
struct TestOptional {
    std::string name = "old";
};
NS_DECLARE_JSON(TestOptional);

// Even a present "name" of the right type leaves "old" in place.
struct TestNotRead {
    std::string name = "old";
};
NS_DECLARE_JSON(TestNotRead);

// Members of every kind read as required under the absent-as-null rule.
struct TestAbsentKinds {
    // Not empty, so that a failed read which cleared the list would show.
    std::vector<std::int32_t> items {7};
    json value = 5;
    // Values other than 0, so that replacement by a fresh record is visible.
    TestAllOptional data {3, 4};
};
NS_DECLARE_JSON(TestAbsentKinds);

// The bad value goes into name in the middle: x then shows what was stored before the failure, and
// y what was never reached.
struct TestPartway {
    std::int32_t x = 0;
    std::string name = "old";
    std::int32_t y = 0;
    std::vector<std::int32_t> items {9, 9, 9};
};
NS_DECLARE_JSON(TestPartway);

struct TestNested {
    TestAllOptional data; // fresh record on every read
    TestAllOptional value; // read in place
};
NS_DECLARE_JSON(TestNested);

struct TestWrite {
    // These three names differ by case or by one added letter, which tests exact key matching and
    // byte order: APN, APNs, Apn.
    std::string APN = "a";
    std::string APNs = "b";
    std::string Apn = "c";
    std::int32_t type = 1;
    std::int32_t types = 2;
    std::int32_t status = -1; // written only when set
    // 0.1f has no exact binary form; widened to double it prints as 0.10000000149011612.
    float ratio = 0.1f;
    std::int16_t index = -1;
    std::string name = "n"; // read as "name", written as "label"
    std::int32_t size = 3; // read only
    bool enable = false; // a number read as bool
};
NS_DECLARE_JSON(TestWrite);

// With status at -1 the writer puts out no key at all, so a null target stays null and does not
// become an empty object.
struct TestNothingWritten {
    std::int32_t status = -1;
};
NS_DECLARE_JSON(TestNothingWritten);

struct TestHolder {
    TestNothingWritten data;
};
NS_DECLARE_JSON(TestHolder);

// Starts with one element, so appending (size grows from 1) can be told from replacing.
struct TestTexts {
    std::vector<TestAllOptional> items {TestAllOptional {}};
};
NS_DECLARE_JSON(TestTexts);

} // namespace ns

// The second argument settles what a required member does when its key is missing: absentAsNull
// reads it as if it held null, absentFails raises error 403.
NS_RECORD(TestAllOptional, absentAsNull, NS_FIELD(x, optional), NS_FIELD(y, optional));
NS_RECORD(TestRequiredNull, absentAsNull, NS_FIELD(name, required));
NS_RECORD(TestRequiredFail, absentFails, NS_FIELD(name, required));
NS_RECORD(TestStrict, absentAsNull, NS_FIELD(name, strict));
NS_RECORD(TestOptional, absentFails, NS_FIELD(name, optional));
NS_RECORD(TestNotRead, absentFails, NS_FIELD(name, none));
NS_RECORD(TestAbsentKinds, absentAsNull, NS_FIELD(items, required), NS_FIELD(value, required),
    NS_FIELD(data, required));
// Members are read in the order of this list, so a failure at name leaves y and items unread.
NS_RECORD(TestPartway, absentAsNull, NS_FIELD(x, optional), NS_FIELD(name, required),
    NS_FIELD(y, optional), NS_FIELD(items, optional));
// Without inPlace a nested record is read into a new one that then replaces the member; with it
// the existing member is read over.
NS_RECORD(TestNested, absentAsNull, NS_FIELD(data, optional), NS_FIELD(value, optional).inPlace());
NS_RECORD(TestWrite, absentAsNull, NS_FIELD(APN, optional), NS_FIELD(APNs, optional),
    NS_FIELD(Apn, optional), NS_FIELD(type, optional), NS_FIELD(types, optional),
    NS_FIELD(status, optional).writeIf([](const Rec& r) { return r.status != -1; }),
    NS_FIELD(ratio, optional), NS_FIELD(index, optional),
    NS_FIELD(name, optional).writeAs(ns::keys::label), NS_FIELD(size, optional).noWrite(),
    NS_FIELD(enable, optional).numberAsBool());
NS_RECORD(TestNothingWritten, absentAsNull,
    NS_FIELD(status, optional).writeIf([](const Rec& r) { return r.status != -1; }));
NS_RECORD(TestHolder, absentAsNull, NS_FIELD(data, optional));
// The source elements may be texts holding JSON or plain objects. Their records go behind those
// already in the member.
NS_RECORD(TestTexts, absentAsNull, NS_FIELD(items, optional).appendTexts());

namespace {

// "[json.exception.type_error.302] type must be WHAT, but is KIND"
std::string e302(const std::string& what, const std::string& kind)
{
    // Raised when a value is present, or taken as null, but has the wrong type for the member.
    return "[json.exception.type_error.302] type must be " + what + ", but is " + kind;
}
std::string e305(const std::string& kind)
{
    // Raised when a required member is looked up in a source that is not an object, and when a
    // record is written into such a target.
    return "[json.exception.type_error.305] cannot use operator[] with a string argument with "
        + kind;
}
std::string e304(const std::string& kind)
{
    // The strict mode's error for a source that is not an object.
    return "[json.exception.type_error.304] cannot use at() with " + kind;
}
std::string e403(const std::string& key)
{
    // The error for a missing key under absentFails and in strict mode.
    return "[json.exception.out_of_range.403] key '" + key + "' not found";
}

// What reading a value gives: the member written back as compact JSON text, or the text of the
// library exception the read raised.
template <class M, Kind kind = Kind::plain> std::string outcome(const json& value, M start = M {})
{
    M member = start;
    try {
        // Wrapped under a key so that the value counts as present; a null passed in is therefore a
        // present null, not a missing key.
        json source = {{"value", value}};
        ns::rec::read<Read::required, Family::absentAsNull, kind>(source, ns::keys::value, member);
    } catch (const json::exception& e) {
        return e.what();
    }
    json out;
    // Writing the member back shows what its own type holds: a uint16 read from -1 comes out as
    // 65535.
    ns::rec::writeValue(out, member);
    return out.dump();
}

// A function with a single parameter for the table rows: default arguments are not part of a
// function's type, so outcome itself would not fit there.
template <class M, Kind kind = Kind::plain> std::string read1(const json& value)
{
    return outcome<M, kind>(value);
}

// The ten JSON kinds of the matrix, in column order.
const std::vector<json>& kinds()
{
    // Every expected row, and the kind names in errors, follow this order, so a new entry needs a
    // column in each. 4294967295 has all low 32 bits set and shows how narrower types cut it; 2.9
    // and -2.9 show that fractions are dropped towards zero.
    static const std::vector<json> values = {json(nullptr), json(true), json(1), json(-1),
        json(4294967295u), json(2.9), json(-2.9), json("s"), json::array(), json::object()};
    return values;
}

// The entry at index i of expected belongs to the value at index i of kinds().
struct MatrixRow {
    const char* type;
    std::function<std::string(const json&)> read;
    std::vector<std::string> expected; // one per kind
};

std::vector<std::string> errors(const std::string& what, std::vector<std::string> accepted)
{
    // Fills the columns that accepted leaves empty with the 302 error of that column's kind.
    static const char* kindNames[] = {"null", "boolean", "number", "number", "number", "number",
        "number", "string", "array", "object"};
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        // An empty text can serve as the marker because a successful read gives JSON text, which
        // has at least one character; even an empty string would show its two quotes.
        if (accepted[i].empty())
            accepted[i] = e302(what, kindNames[i]);
    }
    return accepted;
}

} // namespace

// ---- member type matrix ------------------------------------------------------------------

TEST(RecordEngineMatrix, EveryMemberTypeAgainstEveryJsonKind)
{
    const std::string fresh = R"({"x":0,"y":0})";
    // Integer types keep the low bits of integers: 4294967295 becomes -1 as int16 or int32 and
    // 65535 as uint16. A fraction is cut first and then held to the range, so -2.9 becomes -2,
    // which is 0 for uint16. True reads as 1 for int16, int32 and float but is an error for
    // uint16, int64 and double. In the last row the empty object gets past the lookup and then
    // fails because the missing name reads as null.
    const std::vector<MatrixRow> rows = {
        {"string", read1<std::string>,
            errors("string", {"", "", "", "", "", "", "", "\"s\"", "", ""})},
        {"bool", read1<bool>, errors("boolean", {"", "true", "", "", "", "", "", "", "", ""})},
        {"int16", read1<std::int16_t>,
            errors("number", {"", "1", "1", "-1", "-1", "2", "-2", "", "", ""})},
        {"uint16", read1<std::uint16_t>,
            errors("number", {"", "", "1", "65535", "65535", "2", "0", "", "", ""})},
        {"int32", read1<std::int32_t>,
            errors("number", {"", "1", "1", "-1", "-1", "2", "-2", "", "", ""})},
        {"int64", read1<std::int64_t>,
            errors("number", {"", "", "1", "-1", "4294967295", "2", "-2", "", "", ""})},
        {"float", read1<float>,
            errors("number",
                {"", "1.0", "1.0", "-1.0", "4294967296.0", "2.9000000953674316",
                    "-2.9000000953674316", "", "", ""})},
        {"double", read1<double>,
            errors("number", {"", "", "1.0", "-1.0", "4294967295.0", "2.9", "-2.9", "", "", ""})},
        {"list of int32", read1<std::vector<std::int32_t>>,
            errors("array", {"", "", "", "", "", "", "", "", "[]", ""})},
        {"map of string to int32", read1<std::map<std::string, std::int32_t>>,
            errors("object", {"", "", "", "", "", "", "", "", "", "{}"})},
        {"map of int32 to int32", read1<std::map<std::int32_t, std::int32_t>>,
            errors("array", {"", "", "", "", "", "", "", "", "[]", ""})},
        {"JSON value", read1<json>,
            {"null", "true", "1", "-1", "4294967295", "2.9", "-2.9", "\"s\"", "[]", "{}"}},
        {"bool from number", read1<bool, Kind::numberAsBool>,
            errors("number", {"", "true", "true", "true", "true", "true", "true", "", "", ""})},
        {"nested record, all optional", read1<ns::TestAllOptional>,
            {fresh, fresh, fresh, fresh, fresh, fresh, fresh, fresh, fresh, fresh}},
        {"nested record, required text", read1<ns::TestRequiredNull>,
            {e305("null"), e305("boolean"), e305("number"), e305("number"), e305("number"),
                e305("number"), e305("number"), e305("string"), e305("array"),
                e302("string", "null")}},
    };
    for (const auto& row : rows) {
        // Stops before the inner loop, which would otherwise index past the end of a row that is
        // too short.
        ASSERT_EQ(row.expected.size(), kinds().size()) << row.type;
        for (std::size_t i = 0; i < kinds().size(); ++i)
            EXPECT_EQ(row.read(kinds()[i]), row.expected[i])
                << row.type << " read from " << kinds()[i].dump();
    }
}

TEST(RecordEngineMatrix, ListOfRecordsFromJsonTexts)
{
    // The member starts with one element; each readable text appends one more.
    const std::vector<std::string> expected
        = {"1", e302("string", "boolean"), "2", "2", "2", "2", "2",
            "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
            "parsing value - invalid literal; last read: 's'",
            "1", "1"};
    // Null, the empty array and the empty object hold no texts, so the size stays 1. A number
    // counts as one text, such as "1"; that is valid JSON, and the all-optional record accepts it,
    // so the size becomes 2. The text s is not JSON and raises the parse error.
    for (std::size_t i = 0; i < kinds().size(); ++i) {
        ns::TestTexts record;
        std::string result;
        try {
            ns::from_json(json {{"items", kinds()[i]}}, record);
            result = std::to_string(record.items.size());
        } catch (const json::exception& e) {
            result = e.what();
            EXPECT_EQ(record.items.size(), 1u) << "a failed read appends nothing";
        }
        EXPECT_EQ(result, expected[i]) << kinds()[i].dump();
    }
}

TEST(RecordEngineMatrix, JsonTextsReadBeforeAFailureStayAppended)
{
    // Two good texts, then one that is no JSON: the two stay appended, the read fails.
    ns::TestTexts record;
    EXPECT_THROW(ns::from_json(json {{"items", {"{}", R"({"x":3})", "{"}}}, record),
        json::parse_error);
    // One start element plus the two good texts; the last of them carries x = 3.
    ASSERT_EQ(record.items.size(), 3u);
    EXPECT_EQ(record.items.back().x, 3);

    // A record that fails its own read is not appended; those before it are.
    EXPECT_THROW(ns::from_json(json {{"items", {"{}", R"({"x":"no"})"}}}, record),
        json::type_error);
    // The three from before plus the record from "{}" make four; the record with the bad x is left
    // out.
    EXPECT_EQ(record.items.size(), 4u);
}

TEST(RecordEngineMatrix, NumbersOutsideTheRangeSaturate)
{
    // Converting such a double with a plain cast would be undefined behaviour in C++, so the value
    // is held to the nearest limit.
    EXPECT_EQ(outcome<std::int32_t>(1e300), "2147483647");
    EXPECT_EQ(outcome<std::int32_t>(-1e300), "-2147483648");
    EXPECT_EQ(outcome<std::int16_t>(40000.5), "32767");
    EXPECT_EQ(outcome<std::uint16_t>(-0.5), "0"); // truncates to 0 first
    EXPECT_EQ(outcome<std::uint16_t>(1e9), "65535");
    EXPECT_EQ(outcome<std::int64_t>(1e300), "9223372036854775807");
    EXPECT_EQ(outcome<std::int64_t>(-1e300), "-9223372036854775808");
    // Held to the largest float and not turned into infinity, which JSON text could show just as
    // null.
    EXPECT_EQ(outcome<float>(1e300), json(static_cast<double>(FLT_MAX)).dump());
    EXPECT_EQ(outcome<float>(-1e300), json(-static_cast<double>(FLT_MAX)).dump());
    // Integers keep their low bits.
    EXPECT_EQ(outcome<std::int32_t>(json(4294967297u)), "1");
    // 65537 is 65536 + 1, so the low 16 bits hold 1. Integers wrap in this way, where doubles stop
    // at the limit.
    EXPECT_EQ(outcome<std::int16_t>(json(65537)), "1");
    // All 64 bits are set, which reads as -1 in a signed type.
    EXPECT_EQ(outcome<std::int64_t>(json(18446744073709551615u)), "-1");
    // A code-built NaN cannot leave an integer undefined.
    EXPECT_EQ(outcome<std::int32_t>(json(std::numeric_limits<double>::quiet_NaN())), "0");
}

// ---- read modes ----------------------------------------------------------------------------

namespace {

// The record type needs a name member that starts as "old". The check in the handler makes each
// failing row also prove that the member was left alone.
template <class R> std::string readName(const json& source)
{
    R record;
    try {
        ns::from_json(source, record);
    } catch (const json::exception& e) {
        EXPECT_EQ(record.name, "old") << "a failed read keeps the member";
        return e.what();
    }
    return record.name;
}

} // namespace

TEST(RecordEngineModes, AbsentAndNonObjectSourcesInEachMode)
{
    // The columns of the table below: an object without the key, four sources that are not
    // objects, and one where the key is present.
    const std::vector<json> sources = {
        json::object(), json(nullptr), json::array(), json(5), json("x"), json {{"name", "new"}}};
    struct Row {
        const char* mode;
        std::function<std::string(const json&)> read;
        std::vector<std::string> expected; // per source
    };
    // The required modes differ in the first column alone: a missing key reads as null (302) or
    // raises 403. With a source that is not an object both give 305, while strict gives 304 and
    // optional leaves the member as it was.
    const std::vector<Row> rows = {
        {"required, absent as null", readName<ns::TestRequiredNull>,
            {e302("string", "null"), e305("null"), e305("array"), e305("number"), e305("string"),
                "new"}},
        {"required, absent fails", readName<ns::TestRequiredFail>,
            {e403("name"), e305("null"), e305("array"), e305("number"), e305("string"), "new"}},
        {"strict", readName<ns::TestStrict>,
            {e403("name"), e304("null"), e304("array"), e304("number"), e304("string"), "new"}},
        {"optional", readName<ns::TestOptional>, {"old", "old", "old", "old", "old", "new"}},
        {"not read", readName<ns::TestNotRead>, {"old", "old", "old", "old", "old", "old"}},
    };
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < sources.size(); ++i)
            EXPECT_EQ(row.read(sources[i]), row.expected[i])
                << row.mode << " from " << sources[i].dump();
    }
}

TEST(RecordEngineModes, PresentNullIsReadAsNullInEveryReadingMode)
{
    // A present null is not a missing key. Optional skips missing keys only, so here it fails like
    // the other modes.
    const json source = {{"name", nullptr}};
    EXPECT_EQ(readName<ns::TestRequiredNull>(source), e302("string", "null"));
    EXPECT_EQ(readName<ns::TestRequiredFail>(source), e302("string", "null"));
    EXPECT_EQ(readName<ns::TestStrict>(source), e302("string", "null"));
    EXPECT_EQ(readName<ns::TestOptional>(source), e302("string", "null"));
}

TEST(RecordEngineModes, AbsentRequiredKeysReadAsNullByMemberKind)
{
    ns::TestAbsentKinds record;
    try {
        ns::from_json(json::object(), record);
        FAIL() << "a required list read from null must fail";
    } catch (const json::type_error& e) {
        // items stands first in the record's list, so its error is the one that comes out.
        EXPECT_EQ(std::string(e.what()), e302("array", "null"));
    }
    EXPECT_EQ(record.items, std::vector<std::int32_t> {7});

    // Without the list: the JSON value becomes null, the nested record runs its reader on null
    // and comes out in its start state.
    record = ns::TestAbsentKinds {};
    // With the list present the read gets as far as the two missing members: value goes from 5 to
    // null and data from {3, 4} to zeros.
    ns::from_json(json {{"items", json::array()}}, record);
    EXPECT_TRUE(record.items.empty());
    EXPECT_TRUE(record.value.is_null());
    EXPECT_EQ(record.data.x, 0);
    EXPECT_EQ(record.data.y, 0);
}

TEST(RecordEngineModes, FailurePartWayKeepsMembersAlreadyRead)
{
    ns::TestPartway record;
    // x is stored, the number given for name raises the error, and y is not reached; nothing is
    // rolled back.
    EXPECT_THROW(ns::from_json(json {{"x", 5}, {"name", 1}, {"y", 7}}, record), json::type_error);
    EXPECT_EQ(record.x, 5);
    EXPECT_EQ(record.name, "old");
    EXPECT_EQ(record.y, 0);

    // A list whose second element fails is left whole.
    record = ns::TestPartway {};
    EXPECT_THROW(
        ns::from_json(json {{"name", "n"}, {"items", {1, "x", 3}}}, record), json::type_error);
    EXPECT_EQ(record.name, "n");
    // The element 1 had been read before "x" failed, yet none of it shows in the member: a list
    // takes effect as a whole or not at all.
    EXPECT_EQ(record.items, (std::vector<std::int32_t> {9, 9, 9}));

    // A list is replaced, never appended to.
    ns::from_json(json {{"name", "n"}, {"items", {4}}}, record);
    EXPECT_EQ(record.items, std::vector<std::int32_t> {4});
    ns::from_json(json {{"name", "n"}, {"items", json::array()}}, record);
    EXPECT_TRUE(record.items.empty());
}

TEST(RecordEngineModes, NestedRecordFreshOrInPlace)
{
    ns::TestNested record;
    // Both members start alike and get the same source, so a difference afterwards comes from the
    // read option.
    record.data = {1, 2};
    record.value = {1, 2};
    ns::from_json(json {{"data", {{"x", 5}}}, {"value", {{"x", 5}}}}, record);
    EXPECT_EQ(record.data.x, 5);
    EXPECT_EQ(record.data.y, 0); // a fresh record: absent optional keys give start values
    EXPECT_EQ(record.value.x, 5);
    EXPECT_EQ(record.value.y, 2); // in place: absent optional keys keep the earlier values
}

// ---- writers -------------------------------------------------------------------------------

TEST(RecordEngineWrite, KeysSortedConditionalRenamedAndWidened)
{
    ns::TestWrite record;
    json j;
    ns::to_json(j, record);
    // Three members are missing on purpose: status because it is -1, size because it is read only,
    // and "name" because that member goes out as "label".
    EXPECT_EQ(j.dump(),
        R"({"APN":"a","APNs":"b","Apn":"c","enable":false,"index":-1,)"
        R"("label":"n","ratio":0.10000000149011612,"type":1,"types":2})");
    // Zero counts as set; the condition leaves out -1 alone.
    record.status = 0;
    record.ratio = 1.0f;
    // Cleared first, since writing into an existing object keeps members that the writer does not
    // replace, such as the earlier ones.
    j = nullptr;
    ns::to_json(j, record);
    EXPECT_EQ(j.at("status"), 0);
    // A whole float keeps its ".0" and so stays a floating-point number in the text.
    EXPECT_EQ(j.at("ratio").dump(), "1.0");

    // The read side of the renamed and read-only members.
    ns::from_json(json {{"name", "m"}, {"label", "ignored"}, {"size", 9}, {"enable", 2.5}}, record);
    // Reading goes by "name" alone; the "label" in the source has no effect.
    EXPECT_EQ(record.name, "m");
    EXPECT_EQ(record.size, 9);
    // 2.5 is not zero, so it reads as true.
    EXPECT_TRUE(record.enable);
    ns::from_json(json {{"enable", 4294967296u}}, record); // low 32 bits are 0
    EXPECT_FALSE(record.enable);
}

TEST(RecordEngineWrite, TargetsOfEveryKind)
{
    ns::TestAllOptional record {1, 2};
    // "other" belongs to no field and must survive; "x" holds a string that the number replaces in
    // spite of the different type.
    json object = {{"other", true}, {"x", "replaced"}};
    ns::to_json(object, record);
    EXPECT_EQ(object.dump(), R"({"other":true,"x":1,"y":2})");

    // Null is not in this list, because a null target is accepted and becomes an object.
    for (json target : {json::array({1}), json(5), json("s"), json(true)}) {
        // Kept for two checks: the kind named in the error and the target being unchanged after
        // the failure.
        const json before = target;
        try {
            ns::to_json(target, record);
            FAIL() << "writing into " << before.dump() << " must fail";
        } catch (const json::type_error& e) {
            EXPECT_EQ(e.id, 305);
            EXPECT_EQ(std::string(e.what()), e305(before.type_name()));
        }
        EXPECT_EQ(target, before);
    }
}

TEST(RecordEngineWrite, NestedWriterThatWritesNothingLeavesNull)
{
    ns::TestHolder holder;
    json j;
    // The key "data" is written although the nested writer adds nothing; its value is then the
    // null it started from.
    ns::to_json(j, holder);
    EXPECT_EQ(j.dump(), R"({"data":null})");
    // A nested record replaces what the key held, it does not merge into it.
    j = json {{"data", {{"old", 1}}}};
    holder.data.status = 4;
    // "old" must be gone afterwards: the nested record is written to a new value, not over the
    // object already there.
    ns::to_json(j, holder);
    EXPECT_EQ(j.dump(), R"({"data":{"status":4}})");
}

TEST(RecordEngineWrite, RecordsNestThroughTheLibraryAdapters)
{
    std::vector<ns::TestAllOptional> list = {{1, 2}, {3, 4}};
    // No engine call is needed: the library finds the to_json and from_json of the record through
    // its namespace.
    const json j = list;
    EXPECT_EQ(j.dump(), R"([{"x":1,"y":2},{"x":3,"y":4}])");
    EXPECT_EQ(j.get<std::vector<ns::TestAllOptional>>()[1].y, 4);
    const auto one = json {{"x", 8}}.get<ns::TestAllOptional>();
    EXPECT_EQ(one.x, 8);
}

// ---- int-keyed maps ------------------------------------------------------------------------

TEST(RecordEngineIntMap, FirstKeyWinsAndPairsAreWrittenInKeyOrder)
{
    // The entry for 9 must be gone after the read, which shows that the map is replaced and not
    // added to.
    std::map<std::int32_t, float> map {{9, 9.0f}};
    // Key 2 comes twice: 1.5 stays and 3.0 is dropped. The integer 0 becomes 0.0f.
    ns::rec::readValue(json::parse("[[2, 1.5], [2, 3.0], [1, 0]]"), map);
    EXPECT_EQ(map, (std::map<std::int32_t, float> {{1, 0.0f}, {2, 1.5f}}));
    json out;
    ns::rec::writeValue(out, map);
    EXPECT_EQ(out.dump(), "[[1,0.0],[2,1.5]]");

    // Entries after the second are ignored; keys read by the int32 rule.
    ns::rec::readValue(json::parse("[[true, 1, \"extra\"], [4294967295, 2]]"), map);
    // True becomes key 1, and 4294967295 becomes -1 through its low 32 bits, so it sorts first.
    EXPECT_EQ(map, (std::map<std::int32_t, float> {{-1, 2.0f}, {1, 1.0f}}));
}

TEST(RecordEngineIntMap, MalformedPairsFailAndLeaveTheMember)
{
    struct Case {
        const char* text;
        std::string error;
    };
    // An empty pair complains about index 1 and not 0, because the second place is fetched first.
    // In the third case a good pair comes before the bad one, and still nothing of it may reach
    // the map.
    const std::vector<Case> cases = {
        {"[[7]]", "[json.exception.out_of_range.401] array index 1 is out of range"},
        {"[[]]", "[json.exception.out_of_range.401] array index 1 is out of range"},
        {"[[1, \"a\"], 3]", e302("array", "number")},
        {"{}", e302("array", "object")},
        // The value is read before the key.
        {"[[\"k\", true]]", e302("string", "boolean")},
        {"[[\"k\", \"v\"]]", e302("number", "string")},
    };
    for (const auto& c : cases) {
        std::map<std::int32_t, std::string> map {{5, "kept"}};
        try {
            ns::rec::readValue(json::parse(c.text), map);
            // Notes the failure and goes on, where FAIL would leave the test and skip the
            // remaining cases.
            ADD_FAILURE() << c.text << " must fail";
        } catch (const json::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.error) << c.text;
        }
        EXPECT_EQ(map, (std::map<std::int32_t, std::string> {{5, "kept"}})) << c.text;
    }
}

// ---- lists of JSON texts -------------------------------------------------------------------

TEST(RecordEngineTexts, AppendsParsedRecords)
{
    ns::TestTexts record;
    ns::from_json(json {{"items", {"{}", "{}"}}}, record);
    // One start element plus two empty objects.
    EXPECT_EQ(record.items.size(), 3u);

    // Null, a missing key and a source that is an array all add nothing, and none of them clears
    // the list.
    ns::from_json(json {{"items", nullptr}}, record);
    EXPECT_EQ(record.items.size(), 3u);
    ns::from_json(json::object(), record);
    ns::from_json(json::array(), record);
    EXPECT_EQ(record.items.size(), 3u);

    // A string holding JSON reads like the object; objects and their member values too.
    record = ns::TestTexts {};
    ns::from_json(json {{"items", {"{\"x\":1}", {{"x", 2}, {"y", 3}}}}}, record);
    ASSERT_EQ(record.items.size(), 3u);
    EXPECT_EQ(record.items[1].x, 1);
    EXPECT_EQ(record.items[2].x, 2);
    EXPECT_EQ(record.items[2].y, 3);
    // Neither "b" nor "a" is a field of the record: the outer object is just a container whose
    // member values are the records to read.
    ns::from_json(json {{"items", {{"b", {{"x", 6}}}, {"a", {{"x", 5}}}}}}, record);
    ASSERT_EQ(record.items.size(), 5u);
    EXPECT_EQ(record.items[3].x, 5); // object member values in key order
    EXPECT_EQ(record.items[4].x, 6);

    // Written as an ordinary list.
    json j;
    ns::to_json(j, record);
    // Reading appends, but writing puts out the whole member, the start element included.
    EXPECT_EQ(j.at("items").size(), 5u);
    EXPECT_EQ(j.at("items")[4].dump(), R"({"x":6,"y":0})");
}

TEST(RecordEngineTexts, EmptyTextIsAParseError)
{
    ns::TestTexts record;
    try {
        ns::from_json(json {{"items", {"{}", ""}}}, record);
        FAIL() << "an empty text must fail";
    } catch (const json::parse_error& e) {
        EXPECT_EQ(e.id, 101);
    }
    // One start element plus the record from "{}".
    EXPECT_EQ(record.items.size(), 2u) << "the record read before the empty text stays";
}
