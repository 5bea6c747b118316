/*
 * Holds fixed the exact results of the JSON helpers: one value turned into a string, a value or
 * one member of an object turned into a list of strings, a name looked up in a table, and the "sn"
 * member read and written. Errors are compared through the library's full message, so the error id
 * and the wording both count. The failure helper turns a throwing call into that message, which
 * lets refused inputs be checked with the same string comparison as accepted ones.
 */
#include "records/engine/jsonhelpers.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

using json = nlohmann::json;

namespace {

using Texts = std::vector<std::string>;

// Library exceptions alone are turned into text; another type escapes and fails the test. A call
// that does not throw gives "no failure", which matches no expected message.
std::string failure(const std::function<void()>& call)
{
    try {
        call();
    } catch (const json::exception& e) {
        return e.what();
    }
    return "no failure";
}

} // namespace

TEST(GetStringFromKey, TextsOfEveryKind)
{
    json object;
    // Inserted b before a, so the expected {"a":1,"b":2} shows that the dump follows key order.
    object["b"] = 2;
    object["a"] = 1;
    struct Case {
        json value;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"abc", "abc"}, {12, "12"}, {-3, "-3"}, {4294967295u, "4294967295"}, {1.5, "1.5"},
        {object, R"({"a":1,"b":2})"},
        {json {{"k", "\u4e2d"}}, "{\"k\":\"\u4e2d\"}"}, // non-ASCII stays UTF-8
        {json {{"q", "a\"b"}}, R"({"q":"a\"b"})"},
        {"a\"b", "a\"b"}, // a string gives its characters, unescaped
    };
    for (const auto& c : cases)
        EXPECT_EQ(ns::getStringFromKey(c.value), c.text) << c.value.dump();

    // Strings, numbers and objects convert; a boolean, null or array is refused with this message
    // and the name of its kind.
    const std::string prefix = "[json.exception.type_error.302] type must be string, but is ";
    EXPECT_EQ(failure([] { ns::getStringFromKey(json(true)); }), prefix + "boolean");
    EXPECT_EQ(failure([] { ns::getStringFromKey(json(nullptr)); }), prefix + "null");
    EXPECT_EQ(failure([] { ns::getStringFromKey(json::array({1})); }), prefix + "array");
}

TEST(GetStringFromKey, InvalidUtf8InsideAnObjectIsTheLibrarysError)
{
    // Building the value does not check the bytes. The check comes when the object is dumped to
    // text, where 0xFF at index 1 is refused.
    const json bad = {{"k", std::string("a\xff")}};
    try {
        ns::getStringFromKey(bad);
        FAIL();
    } catch (const json::type_error& e) {
        EXPECT_EQ(e.id, 316);
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test that leaves the end of the message open.
        EXPECT_EQ(std::string(e.what()).rfind("[json.exception.type_error.316] invalid UTF-8 byte "
                                              "at index 1: 0xFF",
                      0),
            0u)
            << e.what();
    }
}

TEST(GetStringsFromKey, ValueForms)
{
    // An object gives its member values in key order: "a" holds x and "b" holds 1, hence x before
    // 1 although b comes first in the text.
    EXPECT_EQ(ns::getStringsFromKey(json::parse(R"({"b":1,"a":"x"})")), (Texts {"x", "1"}));
    EXPECT_EQ(ns::getStringsFromKey(json::parse("[1,2]")), (Texts {"1", "2"}));
    // Null as the whole value means an empty list, while null as a member value is an error, as
    // the last check shows.
    EXPECT_EQ(ns::getStringsFromKey(json(nullptr)), Texts {});
    EXPECT_EQ(ns::getStringsFromKey(json("abc")), Texts {"abc"});
    EXPECT_EQ(ns::getStringsFromKey(json(2.5)), Texts {"2.5"});
    EXPECT_EQ(ns::getStringsFromKey(json::parse(R"([{"b":1,"a":2}])")), Texts {R"({"a":2,"b":1})"});
    const std::string prefix = "[json.exception.type_error.302] type must be string, but is ";
    EXPECT_EQ(failure([] { ns::getStringsFromKey(json::parse("[1,true]")); }), prefix + "boolean");
    EXPECT_EQ(failure([] { ns::getStringsFromKey(json(false)); }), prefix + "boolean");
    // Nested arrays are not flattened: the inner array goes by the single-value rule, which
    // refuses arrays.
    EXPECT_EQ(failure([] { ns::getStringsFromKey(json::parse("[[1]]")); }), prefix + "array");
    EXPECT_EQ(
        failure([] { ns::getStringsFromKey(json::parse(R"({"a":null})")); }), prefix + "null");
}

TEST(GetStringsFromKey, WithAKey)
{
    const std::string k = "k";
    // With a key, a missing member or a source that is not an object gives an empty list instead
    // of an error.
    EXPECT_EQ(ns::getStringsFromKey(json::object(), k), Texts {});
    EXPECT_EQ(ns::getStringsFromKey(json::parse("[1,2]"), k), Texts {});
    EXPECT_EQ(ns::getStringsFromKey(json(nullptr), k), Texts {});
    EXPECT_EQ(ns::getStringsFromKey(json::parse(R"({"k":1})"), k), Texts {"1"});
    EXPECT_EQ(ns::getStringsFromKey(json::parse(R"({"k":null})"), k), Texts {});
    // Keys are case-sensitive, so "K" does not answer for "k".
    EXPECT_EQ(ns::getStringsFromKey(json::parse(R"({"K":[1]})"), k), Texts {});
    EXPECT_EQ(ns::getStringsFromKey(json::parse(R"({"k":["a",{"x":1}]})"), k),
        (Texts {"a", R"({"x":1})"}));
}

TEST(GetIndexOfName, LastEqualEntryOrZero)
{
    const Texts table = {"A", "B", "A"};
    // "A" stands at 0 and 2; the later entry wins.
    EXPECT_EQ(ns::getIndexOfName(table, "A"), 2);
    EXPECT_EQ(ns::getIndexOfName(table, "B"), 1);
    // Zero is also the index of the first entry, so the result alone cannot tell "not found" from
    // "found first".
    EXPECT_EQ(ns::getIndexOfName(table, "C"), 0);
    EXPECT_EQ(ns::getIndexOfName(table, "a"), 0);
    EXPECT_EQ(ns::getIndexOfName(table, "AA"), 0);
    EXPECT_EQ(ns::getIndexOfName(table, ""), 0);
    EXPECT_EQ(ns::getIndexOfName({}, "A"), 0);
    // The explicit length 2 keeps the NUL in the text, and the match must cover it.
    EXPECT_EQ(ns::getIndexOfName({"x", std::string("A\0", 2)}, std::string("A\0", 2)), 1);
}

TEST(SerialNumber, Reader)
{
    struct Case {
        const char* text;
        std::string result;
    };
    const std::vector<Case> cases = {
        {R"({"sn":"X1","other":1})", "X1"},
        {R"({"SN":"X1"})", "[json.exception.out_of_range.403] key 'sn' not found"},
        {R"({"sn":5})", "[json.exception.type_error.302] type must be string, but is number"},
        {R"({"sn":null})", "[json.exception.type_error.302] type must be string, but is null"},
        {"[1]",
            "[json.exception.type_error.305] cannot use operator[] with a string argument "
            "with array"},
        {"null",
            "[json.exception.type_error.305] cannot use operator[] with a string argument "
            "with null"},
    };
    for (const auto& c : cases) {
        // A marker value that shows whether a failed read has touched the target.
        std::string sn = "before";
        std::string result;
        try {
            // Called by its qualified name, since a plain get into std::string would use the
            // library's own conversion and not look for "sn".
            ns::from_json(json::parse(c.text), sn);
            result = sn;
        } catch (const json::exception& e) {
            result = e.what();
            EXPECT_EQ(sn, "before");
        }
        EXPECT_EQ(result, c.result) << c.text;
    }
}

TEST(SerialNumber, Writer)
{
    json j;
    ns::to_json(j, std::string("X1"));
    EXPECT_EQ(j.dump(), R"({"sn":"X1"})");
    j = json::parse(R"({"a":1,"sn":"old"})");
    // An existing object keeps its other members; just "sn" is replaced.
    ns::to_json(j, std::string("X1"));
    EXPECT_EQ(j.dump(), R"({"a":1,"sn":"X1"})");
    j = json::array();
    EXPECT_THROW(ns::to_json(j, std::string("X1")), json::type_error);
    EXPECT_EQ(j, json::array());
}
