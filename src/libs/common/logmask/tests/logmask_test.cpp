#include "logmask/logmask.h"

#include "smallstack.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

struct MaskCase {
    const char* name;
    std::string input;
    std::string expected;
};

class LogMaskCases : public ::testing::TestWithParam<MaskCase> { };

TEST_P(LogMaskCases, MasksEverySecretAndNothingElse)
{
    const MaskCase& c = GetParam();
    EXPECT_EQ(LogMask::maskSecrets(c.input), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, LogMaskCases,
    ::testing::Values(MaskCase {"no secret is left as is", R"({ "sn" : "A1",  "b":2 })",
                          R"({ "sn" : "A1",  "b":2 })"},
        MaskCase {"every key, compact sorted output",
            R"({"sn":"A","password":"p","newPassword":"n","token":"t","sharedSecretKey":"s","accessKeySecret":"a","credentials":{"k":1}})",
            R"({"accessKeySecret":"******","credentials":"******","newPassword":"******","password":"******","sharedSecretKey":"******","sn":"A","token":"******"})"},
        MaskCase {"any depth and in arrays",
            R"({"a":[{"b":{"password":123}},{"token":null}],"c":"passwordless"})",
            R"({"a":[{"b":{"password":"******"}},{"token":"******"}],"c":"passwordless"})"},
        MaskCase {"JSON text inside a string value", R"({"data":"{\"password\":\"pw\",\"x\":1}"})",
            R"({"data":"{\"password\":\"******\",\"x\":1}"})"},
        MaskCase {"key name as a value is no key", R"({"type":"password","v":1})",
            R"({"type":"password","v":1})"},
        MaskCase {
            "text cut short", R"({"sn":"A","password":"sec)", R"({"sn":"A","password":"******")"},
        MaskCase {"binary prefix before the payload", "\x01\x02HDR{\"token\" : \"t0k\",\"a\":1}",
            "\x01\x02HDR{\"token\" : \"******\",\"a\":1}"},
        MaskCase {"escaped quote inside the secret", R"(x {"password":"a\"b","n":1})",
            R"(x {"password":"******","n":1})"},
        MaskCase {"non-string values in plain text",
            R"(x {"token":12345,"credentials":{"u":"a","p":["b"]},"z":0})",
            R"(x {"token":"******","credentials":"******","z":0})"},
        MaskCase {"escaped JSON in plain text",
            R"(req: "{\"sn\":\"A\",\"password\":\"p\\\"w\",\"n\":1}" end)",
            R"(req: "{\"sn\":\"A\",\"password\":\"******\",\"n\":1}" end)"},
        MaskCase {"several occurrences", R"(a "password":"1" b "password":"2")",
            R"(a "password":"******" b "password":"******")"},
        MaskCase {"empty text", "", ""}),
    [](const ::testing::TestParamInfo<MaskCase>& info) {
        return "case" + std::to_string(info.index);
    });

TEST(LogMask, SecretNeverSurvivesOddInput)
{
    // Invalid UTF-8 makes the text no JSON; the textual pass still hides the value.
    const std::string odd = "{\"password\":\"hunter2\",\"n\":\"\xff\xfe\"}";
    const std::string masked = LogMask::maskSecrets(odd);
    EXPECT_EQ(masked.find("hunter2"), std::string::npos) << masked;
    EXPECT_NE(masked.find("\"password\":\"******\""), std::string::npos);

    std::string deep;
    for (int i = 0; i < 200; ++i)
        deep += "{\"a\":";
    deep += "{\"token\":\"zz\"}";
    for (int i = 0; i < 200; ++i)
        deep += "}";
    const std::string deepMasked = LogMask::maskSecrets(deep);
    EXPECT_EQ(deepMasked.find("zz"), std::string::npos);
    EXPECT_TRUE(nlohmann::json::accept(deepMasked));
}

// A request nested 100,000 deep beside its secret, logged from a host thread with a small
// stack: the mask does not walk (or write back) such a tree, it masks the text.
TEST(LogMask, DeepTextIsMaskedWithoutRecursion)
{
    const auto request = [](const std::string& password, const std::string& token) {
        std::string text = R"({"sn":"A","password":")" + password + R"(","data":)";
        for (int i = 0; i < 100000; ++i)
            text += R"({"a":)";
        text += R"({"token":")" + token + R"("})";
        for (int i = 0; i < 100000; ++i)
            text += "}";
        return text + "}";
    };
    const std::string deep = request("hunter2", "t0k");
    std::string masked;
    ASSERT_TRUE(testsupport::runOnStack(256 * 1024, [&] { masked = LogMask::maskSecrets(deep); }));
    EXPECT_TRUE(masked == request("******", "******"));
}

// A library error about a text that may hold a secret loses its last-read quote; other errors
// keep it for the reader of the log.
TEST(LogMask, ErrorTextsHideWhatTheyLastReadOfASecretText)
{
    const std::string what = "[json.exception.parse_error.101] parse error at line 1, column 34: "
                             "syntax error while parsing value - invalid string: missing closing "
                             "quote; last read: '\"s3cret'";
    EXPECT_EQ(LogMask::maskErrorText(what, R"({"sn":"A","password":"s3cret)"),
        what.substr(0, what.find("; last read: ")) + "; last read: ******");
    EXPECT_EQ(LogMask::maskErrorText(what, R"({"sn":"A","name":"s3cret)"), what);
    const std::string noQuote = "[json.exception.type_error.302] type must be string, but is null";
    EXPECT_EQ(LogMask::maskErrorText(noQuote, R"({"password":1})"), noQuote);
}

} // namespace
