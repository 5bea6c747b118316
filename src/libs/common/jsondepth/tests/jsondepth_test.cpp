#include "jsondepth/jsondepth.h"

#include "smallstack.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct DepthCase {
    const char* name;
    std::string text;
    std::size_t limit;
    bool exceeds;
};

TEST(JsonDepth, CountsOpenArraysAndObjectsOutsideStrings)
{
    const DepthCase cases[] = {
        {"empty text", "", 0, false},
        {"a scalar nests nothing", "123", 0, false},
        {"one object at limit 1", R"({"a":1})", 1, false},
        {"one object at limit 0", R"({"a":1})", 0, true},
        {"siblings do not add up", R"({"a":[1],"b":{"c":2},"d":[3]})", 2, false},
        {"arrays in objects", R"({"a":[{"b":[1]}]})", 3, true},
        {"exactly at the limit", repeated("[", 128) + repeated("]", 128), 128, false},
        {"one past the limit", repeated("[", 129) + repeated("]", 129), 128, true},
        {"brackets in a string do not count", R"({"a":"[[[[{{{{"})", 1, false},
        {"an escaped quote does not end the string", R"({"a":"\"[[[[","b":1})", 1, false},
        {"an escaped backslash ends before the quote", R"({"a":"\\"}[[)", 2, false},
        {"text that is no JSON", "[[[ not json", 2, true},
        {"closing brackets first", "]]]}}}[", 1, false},
    };
    for (const DepthCase& c : cases)
        EXPECT_EQ(JsonDepth::exceeds(c.text, c.limit), c.exceeds) << c.name;
}

// Why the check exists: the library reads a text nested 100,000 deep without recursion, so
// reading it is not what breaks; what the SDK then does with such a document (write it back,
// copy it, walk it) recurses once per level.
TEST(JsonDepth, DeepTextsAreReadWithoutRecursionAndRefusedByTheCheck)
{
    const std::string deep = repeated("[", 100000) + repeated("]", 100000);
    bool parsed = false;
    ASSERT_TRUE(testsupport::runOnStack(
        128 * 1024, [&] { parsed = nlohmann::json::parse(deep, nullptr, false).is_array(); }));
    EXPECT_TRUE(parsed);
    EXPECT_TRUE(JsonDepth::exceeds(deep, JsonDepth::limit));
    EXPECT_EQ(JsonDepth::tooDeepText(), "JSON text nested more than 128 levels deep");
}

} // namespace
