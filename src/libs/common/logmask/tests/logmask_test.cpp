#include "logmask/logmask.h"
#include "logmask/logtext.h"

#include "smallstack.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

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
        MaskCase {"a switch under a secret's name is shown",
            R"({"hasPassWord":false,"needToken":true,"password":"true","Sign":[true],"sn":"A"})",
            R"({"Sign":"******","hasPassWord":false,"needToken":true,"password":"******","sn":"A"})"},
        MaskCase {"a switch under a secret's name in a text cut short",
            R"(x {"hasPassWord":true ,"password":"pw","token":trueish,"sn":"A)",
            R"(x {"hasPassWord":true ,"password":"******","token":"******","sn":"A)"},
        MaskCase {"a switch in a loose text", "hasPassword=true needToken: false, sn=A",
            "hasPassword=true needToken: false, sn=A"},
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

// A library error loses its last-read quote, whatever text it is about: the quote is the text the
// parser stopped in, which can be a secret's value. An error without one stays whole.
TEST(LogMask, ErrorTextsLoseWhatTheyLastRead)
{
    const std::string what = "[json.exception.parse_error.101] parse error at line 1, column 34: "
                             "syntax error while parsing value - invalid string: missing closing "
                             "quote; last read: '\"s3cret'; expected end of input";
    EXPECT_EQ(LogMask::maskErrorText(what), what.substr(0, what.find("; last read: ")));
    const std::string noQuote = "[json.exception.type_error.302] type must be string, but is null";
    EXPECT_EQ(LogMask::maskErrorText(noQuote), noQuote);
}

// Texts with secrets the mask must hide wherever they stand, each beside a plain value that must
// stay readable.
struct HiddenCase {
    const char* name;
    std::string input;
    std::vector<std::string> secrets;
    std::string plain;
};

class LogMaskHides : public ::testing::TestWithParam<HiddenCase> { };

TEST_P(LogMaskHides, NoSecretValueSurvivesAndThePlainValueDoes)
{
    const HiddenCase& c = GetParam();
    // As a text, as a request and as a reply or answer the log shows.
    const std::string masked = LogMask::maskSecrets(c.input);
    const std::string answer = LogText::answer(c.input);
    for (const std::string& shown : {masked, answer, LogText::maskedNetwork(c.input),
             LogMask::maskRequest(c.input), LogText::maskedRequest(c.input)})
        for (const std::string& secret : c.secrets)
            EXPECT_EQ(shown.find(secret), std::string::npos) << c.name << ": " << shown;
    EXPECT_NE(masked.find(c.plain), std::string::npos) << c.name << ": " << masked;
    EXPECT_NE(answer.find(c.plain), std::string::npos) << c.name << ": " << answer;
    // The copy the log gets without masking is only skipped when there is nothing to hide.
    EXPECT_TRUE(LogMask::mayHoldSecret(c.input)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, LogMaskHides,
    ::testing::Values(
        HiddenCase {"one-time log-in codes",
            R"({"verifyCode":"V-481","emailCode":"E-482","phoneCode":"P-483","username":"PLAIN"})",
            {"V-481", "E-482", "P-483"}, "PLAIN"},
        HiddenCase {"upload grant of a screenshot task",
            R"({"sn":"PLAIN","taskInfo":{"sessionID":"S-ID-9","uploadOssInfo":{"accessid":"AK-1",)"
            R"("host":"h","policy":"POL-2","signature":"SIG-3","dir":"d"}}})",
            {"S-ID-9", "AK-1", "POL-2", "SIG-3"}, "PLAIN"},
        HiddenCase {"usage-record grant and its form fields",
            R"({"data":{"accessId":"AK-4","policy":"POL-5","signature":"SIG-6"},)"
            R"("form":{"OSSAccessKeyId":"AK-7","key":"PLAIN"}})",
            {"AK-4", "POL-5", "SIG-6", "AK-7"}, "PLAIN"},
        HiddenCase {"escaped key in a JSON text", R"({"pass\u0077ord":"hunter2","sn":"PLAIN"})",
            {"hunter2"}, "PLAIN"},
        HiddenCase {"escaped key in a text cut short",
            R"(x {"sn":"PLAIN","\u0074oken":"t0k-cut","pass\u0077)", {"t0k-cut"}, "PLAIN"},
        HiddenCase {"escaped key inside a JSON string value",
            R"({"data":"{\"pass\\u0077ord\":\"hunter2\",\"sn\":\"PLAIN\"}"})", {"hunter2"},
            "PLAIN"},
        HiddenCase {"escaped key of the escaped JSON in plain text",
            R"(req: "{\"sn\":\"PLAIN\",\"\\u0073ignature\":\"SIG-8\"}")", {"SIG-8"}, "PLAIN"},
        HiddenCase {"signed link of a terminal log",
            R"({"screenLogFileName":"PLAIN","screenLogUrl":)"
            R"("https://oss.example.test/log.zip?Expires=1&OSSAccessKeyId=AK-9&Signature=SIG-9"})",
            {"AK-9", "SIG-9", "Expires"}, "https://oss.example.test/log.zip?"},
        HiddenCase {"signed package link in plain text",
            "PLAIN url=http://cdn.example.test/pkg.zip?sign=SIG-10 next", {"SIG-10"},
            "PLAIN url=http://cdn.example.test/pkg.zip?"},
        HiddenCase {"signed link in escaped JSON of plain text",
            R"(reply "{\"url\":\"https://h.test/a?token=T-11\"}" PLAIN)", {"T-11"}, "PLAIN"},
        HiddenCase {"a request's link with \\/ slashes",
            R"({"sn":"PLAIN","url":"https:\/\/oss.example.test\/o?Signature=SIG-20"})", {"SIG-20"},
            "https://oss.example.test/o?"},
        HiddenCase {"a cloud reply's link with \\/ slashes",
            R"({"data":{"downloadUrl":"https:\/\/cdn.example.test\/p.zip?Expires=1&)"
            R"(Signature=SIG-21"},"sn":"PLAIN"})",
            {"SIG-21", "Expires"}, "PLAIN"},
        HiddenCase {"slashes and the query mark spelled \\u002f, \\u003f",
            R"({"url":"https:\u002f\u002fh.test\u002fo\u003fSignature=SIG-22","sn":"PLAIN"})",
            {"SIG-22"}, "PLAIN"},
        HiddenCase {"a link with \\/ slashes in a JSON text inside a string value",
            R"({"data":"{\"url\":\"https:\\/\\/h.test\\/o?Signature=SIG-23\"}","sn":"PLAIN"})",
            {"SIG-23"}, "PLAIN"},
        HiddenCase {"a reply cut short, its link with \\/ slashes",
            R"(PLAIN {"url":"https:\/\/h.test\/o?Signature=SIG-24","data":{"a)", {"SIG-24"},
            "PLAIN"},
        HiddenCase {"a link's fragment", R"({"cb":"https://h.test/cb#sig=SIG-25","sn":"PLAIN"})",
            {"SIG-25"}, "https://h.test/cb#"},
        HiddenCase {"a link's user part", R"({"u":"https://admin:PW-26@h.test/p","sn":"PLAIN"})",
            {"PW-26", "admin"}, "@h.test/p"},
        HiddenCase {"a user part in plain text", "PLAIN ftp://admin:PW-27@10.0.0.1/logs",
            {"PW-27", "admin"}, "PLAIN ftp://"},
        HiddenCase {"a user part of a link in a redirect's path",
            R"({"u":"https://h.test/go/https://admin:PW-28@x.test/y","sn":"PLAIN"})",
            {"PW-28", "admin"}, "PLAIN"},
        HiddenCase {"a single-quoted text in a string value",
            R"({"sn":"PLAIN","data":"{'sn':'A','password':'PW-29'}"})", {"PW-29"}, "PLAIN"},
        HiddenCase {"bare keys in a string value",
            R"({"sn":"PLAIN","data":"{sn:A,newPassword:PW-30}"})", {"PW-30"}, "PLAIN"},
        HiddenCase {"key=value in a string value",
            R"({"sn":"PLAIN","data":"user=a&password=PW-31&x=1"})", {"PW-31"}, "PLAIN"},
        HiddenCase {"key=value with an escaped key in a string value",
            R"({"sn":"PLAIN","data":"pass\\u0077ord=PW-32"})", {"PW-32"}, "PLAIN"},
        HiddenCase {"a bearer header in a reply's value",
            R"({"sn":"PLAIN","reply":"HTTP/1.1 401\r\nAuthorization: Bearer TOK-33"})", {"TOK-33"},
            "PLAIN"},
        HiddenCase {"a token form in a reply's value",
            R"({"sn":"PLAIN","reply":"token=TOK-34&expires=60"})", {"TOK-34"}, "PLAIN"},
        HiddenCase {
            "a reply that is a form", "token=TOK-35&expires=60", {"TOK-35"}, "****** (23 bytes)"},
        HiddenCase {"keys in any letter case",
            R"({"Password":"PW-40","PASSWORD":"PW-41","passWord":"PW-42","sn":"PLAIN"})",
            {"PW-40", "PW-41", "PW-42"}, "PLAIN"},
        HiddenCase {"keys that end in password, token or secret",
            R"({"newpassword":"PW-43","oldPassword":"PW-44","accessToken":"TK-45",)"
            R"("refreshToken":"TK-46","secret":"SC-47","appSecret":"SC-48",)"
            R"("client_secret":"SC-49","sn":"PLAIN"})",
            {"PW-43", "PW-44", "TK-45", "TK-46", "SC-47", "SC-48", "SC-49"}, "PLAIN"},
        HiddenCase {"the usual names of credentials",
            R"({"pwd":"PW-50","passwd":"PW-51","pass":"PW-52","cookie":"CK-53",)"
            R"("Authorization":"AU-54","Set-Cookie":"CK-55","sn":"PLAIN"})",
            {"PW-50", "PW-51", "PW-52", "CK-53", "AU-54", "CK-55"}, "PLAIN"},
        HiddenCase {
            "a signed request's body", R"({"sign":"SG-56","time":"PLAIN"})", {"SG-56"}, "PLAIN"},
        HiddenCase {"the token request",
            R"({"baseUrl":"PLAIN","data":{"username":"u",)"
            R"("PASSWORD":"PW-57"}})",
            {"PW-57"}, "PLAIN"},
        HiddenCase {"keys in any letter case in a text cut short",
            R"(x {"sn":"PLAIN","PASSWORD":"PW-58","AccessToken":"TK-59","Sign":"SG-60","a)",
            {"PW-58", "TK-59", "SG-60"}, "PLAIN"},
        HiddenCase {"a key in any letter case in escaped JSON of plain text",
            R"(req: "{\"sn\":\"PLAIN\",\"AppSecret\":\"SC-61\"}")", {"SC-61"}, "PLAIN"},
        HiddenCase {"credential names in texts of values",
            R"({"sn":"PLAIN","a":"pwd=PW-62","b":"PASSWD=PW-63","c":"Cookie: sid=CK-64",)"
            R"("d":"client_secret=SC-65&x=1","e":"x=1&sign=SG-66","f":"PASSWORD=PW-67"})",
            {"PW-62", "PW-63", "CK-64", "SC-65", "SG-66", "PW-67"}, "PLAIN"},
        HiddenCase {"a percent-encoded link",
            R"({"u":"https%3A%2F%2Fh.test%2Fp%3Fsig%3DSIG-70","sn":"PLAIN"})", {"SIG-70"},
            "https%3A%2F%2Fh.test%2Fp%3F"},
        HiddenCase {"a link with percent-encoded slashes",
            R"({"u":"https:%2F%2Fh.test/p?sig=SIG-71","sn":"PLAIN"})", {"SIG-71"}, "PLAIN"},
        HiddenCase {"a link without a scheme after a quote",
            R"({"u":"//h.test/p?sig=SIG-72","sn":"PLAIN"})", {"SIG-72"}, "//h.test/p?"},
        HiddenCase {"links without a scheme after a blank and after =",
            R"({"t":"see //h.test/p?sig=SIG-73 or next=//h.test/q?sig=SIG-74","sn":"PLAIN"})",
            {"SIG-73", "SIG-74"}, "PLAIN"},
        HiddenCase {"a backslash in a link's path",
            R"({"u":"https://h.test\\p?sig=SIG-75","sn":"PLAIN"})", {"SIG-75"}, "PLAIN"},
        HiddenCase {"each spelling in a text that is no JSON",
            R"(PLAIN https%3A%2F%2Fh%2Fp%3Fsig%3DSIG-76 //h/p?sig=SIG-77 https://h\p?sig=SIG-78)"
            R"( "https:%2f%2fh%2fp%3fsig%3dSIG-79")",
            {"SIG-76", "SIG-77", "SIG-78", "SIG-79"}, "PLAIN"},
        HiddenCase {"a secret name that closes a longer key",
            R"({"Proxy-Authorization":"AU-80","x-api-key":"AK-81","user_pwd":"PW-82",)"
            R"("private-key":"PK-83","sn":"PLAIN"})",
            {"AU-80", "AK-81", "PW-82", "PK-83"}, "PLAIN"},
        HiddenCase {"a secret name that closes a longer key in a text cut short",
            R"(x {"Proxy-Authorization":"AU-94","sn":"PLAIN","user_pwd":"PW-95","X.Sign":"SG-96","a)",
            {"AU-94", "PW-95", "SG-96"}, "PLAIN"},
        HiddenCase {"escaped keys in upper case, a key twice, arrays of arrays",
            R"({"PASS\u0057ORD":"PW-84","a":[[{"Sign":"SG-85"}],[[{"x":{"TOKEN":"TK-86"}}]]],)"
            R"("token":"TK-87","token":"TK-88","sn":"PLAIN"})",
            {"PW-84", "SG-85", "TK-86", "TK-87", "TK-88"}, "PLAIN"},
        HiddenCase {"values of every kind under secret keys in a text cut short",
            R"(x {"sn":"PLAIN","Password":{"a":["PW-89"]},"TOKEN":[["TK-90"]],"pwd":12345678,"a)",
            {"PW-89", "TK-90", "12345678"}, "PLAIN"},
        HiddenCase {"a link's slashes spelled with backslashes and escapes of '%'",
            R"({"a":"https:\\\\h\\p?sig=SIG-91","b":"https:\u0025\u0032F\u0025\u0032Fh/p?sig=SIG-92",)"
            R"("c":"[//h/p?sig=SIG-93]","sn":"PLAIN"})",
            {"SIG-91", "SIG-92", "SIG-93"}, "PLAIN"},
        HiddenCase {"a secret name before a percent-encoded '=' or ':', once or twice encoded",
            R"({"state":"a%3D1%26pwd%3DPW-97","next":"token%253aTK-98","back":"x%2526Sign%253DSG-99",)"
            R"("c":"pass\u00253dPW-100","sn":"PLAIN"})",
            {"PW-97", "TK-98", "SG-99", "PW-100"}, "PLAIN"},
        HiddenCase {"a percent-encoded secret in a text that is not JSON",
            "PLAIN step=login&form=user%3Dadmin%26password%3DPW-101%26x%3D1", {"PW-101"}, "******"},
        HiddenCase {"a secret word that a longer name goes on from",
            R"({"password_new":"PW-103","Password2":"PW-104","token_value":"TK-105",)"
            R"("secret-key":"SC-106","user.pwd.hash":"PW-107","sn":"PLAIN"})",
            {"PW-103", "PW-104", "TK-105", "SC-106", "PW-107"}, "PLAIN"},
        HiddenCase {"a secret word that a longer name goes on from in a text cut short",
            R"(x {"password_new":"PW-108","SECRET_KEY":"SC-109","sn":"PLAIN","a)",
            {"PW-108", "SC-109"}, "PLAIN"},
        HiddenCase {"a secret word that a longer name goes on from in a loose text",
            "password_new=PW-110 sn=PLAIN", {"PW-110"}, "******"},
        HiddenCase {"a switch beside a secret",
            R"({"hasPassWord":true,"password":"PW-102","sn":"PLAIN"})", {"PW-102"},
            R"("hasPassWord":true)"}),
    [](const ::testing::TestParamInfo<HiddenCase>& info) {
        return "case" + std::to_string(info.index);
    });

// A request (or a reply read as one) is masked when it is JSON; any other text is told by its
// length and the byte the parser stopped at, since its secrets cannot be told by their keys.
struct RequestCase {
    const char* name;
    std::string input;
    std::string shown;
};

class LogMaskRequests : public ::testing::TestWithParam<RequestCase> { };

TEST_P(LogMaskRequests, AJsonRequestIsMaskedAnyOtherToldByItsLength)
{
    const RequestCase& c = GetParam();
    EXPECT_EQ(LogMask::maskRequest(c.input), c.shown) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, LogMaskRequests,
    ::testing::Values(
        RequestCase {"JSON without a secret", R"({"sn":"A1","b":2})", R"({"sn":"A1","b":2})"},
        RequestCase {"JSON with a password", R"({"sn":"A1","password":"pw-1"})",
            R"({"password":"******","sn":"A1"})"},
        RequestCase {"a single-quoted request (a script's dictionary)",
            "{'sn':'A1','password':'pw-2'}", "****** (29 bytes, no JSON from byte 2)"},
        RequestCase {
            "bare keys", R"({sn:"A1",password:"pw-3"})", "****** (25 bytes, no JSON from byte 2)"},
        RequestCase {"= for :", R"({"sn"="A1","password"="pw-4"})",
            "****** (29 bytes, no JSON from byte 6)"},
        RequestCase {"a request cut in the middle of its password",
            R"({"sn":"A1","password":"pw-cu)", "****** (28 bytes, no JSON from byte 29)"},
        RequestCase {"a cloud reply cut inside its token", R"({"data":{"token":"TOK-9f3c)",
            "****** (26 bytes, no JSON from byte 27)"},
        RequestCase {"text after the JSON", R"({"sn":"A1"} password=pw-5)",
            "****** (25 bytes, no JSON from byte 13)"},
        RequestCase {"an empty text", "", "****** (0 bytes, no JSON from byte 1)"},
        RequestCase {"a link with \\/ slashes",
            R"({"sn":"A1","url":"https:\/\/h\/o?Signature=S-1"})",
            R"({"sn":"A1","url":"https://h/o?******"})"},
        RequestCase {"a link's fragment", R"({"cb":"https://h/cb#sig=S-2","sn":"A1"})",
            R"({"cb":"https://h/cb#******","sn":"A1"})"},
        RequestCase {"a link's user part", R"({"sn":"A1","u":"https://user:pw-7@h/p"})",
            R"({"sn":"A1","u":"https://******@h/p"})"},
        RequestCase {"a single-quoted text in a value",
            R"({"data":"{'password':'pw-8'}","sn":"A1"})",
            R"x({"data":"****** (19 bytes)","sn":"A1"})x"},
        RequestCase {"key=value in a value", R"({"data":"user=a&password=pw-9","sn":"A1"})",
            R"x({"data":"****** (20 bytes)","sn":"A1"})x"},
        RequestCase {"a bearer header in a value",
            R"({"h":"Authorization: Bearer tok-10","sn":"A1"})",
            R"x({"h":"****** (28 bytes)","sn":"A1"})x"},
        RequestCase {"keys in any letter case", R"({"PassWord":"pw-12","SIGN":"s-13","sn":"A1"})",
            R"({"PassWord":"******","SIGN":"******","sn":"A1"})"},
        RequestCase {"names that only hold a secret's name",
            R"({"design":"d","passengers":2,"playPolicy":1,"signal":-60,"signalStrength":3,)"
            R"("sn":"A1","tokens":5})",
            R"({"design":"d","passengers":2,"playPolicy":1,"signal":-60,"signalStrength":3,)"
            R"("sn":"A1","tokens":5})"},
        RequestCase {"a link as a key that ends in a secret's name",
            R"({"https://h/p?sig=s-14&x=token":1,"sn":"A1"})",
            R"({"https://h/p?******":"******","sn":"A1"})"},
        RequestCase {"a link as a key", R"({"https://u:pw-11@h/p":1,"sn":"A1"})",
            R"({"https://******@h/p":1,"sn":"A1"})"},
        RequestCase {"nested deeper than the SDK reads",
            R"({"password":"pw-6","d":)" + std::string(200, '[') + std::string(200, ']') + "}",
            "****** (424 bytes, nested deeper than 128 levels)"}),
    [](const ::testing::TestParamInfo<RequestCase>& info) {
        return "case" + std::to_string(info.index);
    });

// A request without a secret is shown as it is exactly when the JSON library reads it: edge
// cases of the grammar, then random changes of a few valid texts.
TEST(LogMask, ARequestIsShownExactlyWhenTheLibraryReadsIt)
{
    const auto agrees = [](const std::string& text) {
        if (LogMask::mayHoldSecret(text))
            return true;
        return (LogMask::maskRequest(text) == text) == nlohmann::json::accept(text);
    };
    const std::vector<std::string> edges = {"", " ", "{}", "[]", "[1,]", "{,}", R"({"a":})",
        R"({"a" 1})", R"({"a":1,})", "[01]", "[-]", "[-0]", "[1.]", "[.5]", "[1e]", "[1e+]",
        "[1E-2]", "[1e999]", "[-1e999]", "[123456789012345678901234567890]",
        "[18446744073709551615]", "[18446744073709551616]", "[-9223372036854775809]", "tru",
        "true ", "nul", "[null,false,true]", R"("\u0041")", R"("\uD83D\uDE00")", R"("\uD83D")",
        R"("\uDE00")", R"("\uD83Dx")", R"("\u00g1")", R"("\x")", "\"a\tb\"", "\"\xc3\xa9\"",
        "\"\xc3\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\xEF\xBB\xBF{}", "\xEF\xBB{}",
        "{} {}", "[[[]]]", "[[[]]", "{\"a\":[{\"b\":null}]}", std::string("[\"\0\"]", 5), "[1]\n",
        "\t[1]\r\n", "[1 2]", "{\"a\":1 \"b\":2}", "'a'", "[\"\\/\"]"};
    for (const std::string& text : edges)
        EXPECT_TRUE(agrees(text)) << text;
    const std::vector<std::string> seeds
        = {R"({"sn":"A1","volume":30,"list":[1,-2.5e3,true,null]})",
            R"([{"a":"\u00e9\n"},{"b":[[],{}]},"终端"])"};
    const std::string bytes = "{}[]\":,.-+eE0123456789tfnu\\ \x7f\xc3\xa9\xff";
    std::uint32_t state = 12345;
    const auto random = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < 20000; ++i) {
        std::string text = seeds[random() % seeds.size()];
        for (int changes = 1 + random() % 3; changes > 0; --changes) {
            const std::size_t at = random() % (text.size() + 1);
            switch (random() % 3) {
            case 0:
                text.insert(at, 1, bytes[random() % bytes.size()]);
                break;
            case 1:
                if (at < text.size())
                    text.erase(at, 1);
                break;
            default:
                if (at < text.size())
                    text[at] = bytes[random() % bytes.size()];
            }
        }
        ASSERT_TRUE(agrees(text)) << text;
    }
}

// A name that merely holds a secret's name, before '=' or ':' in a text, keeps its value.
TEST(LogMask, NamesThatOnlyHoldASecretNameKeepTheirValues)
{
    for (const std::string& text :
        {std::string("signal=-60 signalStrength=3 design=flat passengers=2"),
            std::string("playPolicy: 1, tokens: 5, passes=3, cookies=0, signs=4"),
            std::string("bypass=1 cwd=/tmp design_sign x-signal=2"),
            std::string("state%3Dsignal%3D3%26x%41pwd%3D1 hasPassWord=false"),
            std::string("tokens_left=3 passwordless_login=1 cwd_2=x")})
        EXPECT_EQ(LogMask::maskSecrets(text), text);
    for (const char* key : {"signal", "signalStrength", "design", "passengers", "playPolicy",
             "tokens", "cookies", "tokenExpire", "bypass", "cwd", "key", "ossKey", "oldpwd",
             "design_signal", "x-signs", "passwordless_login", "tokens_left", "cwd_2", "OLDPWD_x"})
        EXPECT_FALSE(LogMask::isSecretKey(key)) << key;
    for (const char* key :
        {"PASSWORD", "Sign", "accessToken", "AppSecret", "Set-Cookie", "client_secret",
            "OSSACCESSKEYID", "sessionid", "newPassWord", "hasPassWord", "Proxy-Authorization",
            "x-api-key", "user_pwd", "X.Sign", "Private-Key", "password_new", "Password2",
            "token_value", "SECRET-KEY", "user.pwd.hash", "accessToken_2"})
        EXPECT_TRUE(LogMask::isSecretKey(key)) << key;
}

// The token loginCumora answers is the whole answer; it is told by its length.
TEST(LogMask, ABareCredentialIsToldByItsLength)
{
    EXPECT_EQ(LogMask::lengthOnly("tok-7Qz9"), "****** (8 bytes)");
    EXPECT_EQ(LogMask::lengthOnly(""), "****** (0 bytes)");
}

// A parser error about a terminal reply cut inside a one-time code or a grant loses its quote.
TEST(LogMask, ParserErrorsAboutNewSecretKeysLoseTheirQuote)
{
    for (const std::string& source : {std::string(R"({"sn":"A","verifyCode":"48291)"),
             std::string(R"({"uploadOssInfo":{"signature":"SIG-12)"),
             std::string(R"({"sn":"A","pass\u0077ord":"hunter2)")}) {
        const std::string what = "[json.exception.parse_error.101] parse error: syntax error "
                                 "while parsing value - invalid string: missing closing quote; "
                                 "last read: '\""
            + source.substr(source.rfind('"') + 1) + "'";
        const std::string shown = LogMask::maskErrorText(what);
        EXPECT_EQ(shown.find(source.substr(source.rfind('"') + 1)), std::string::npos) << shown;
        EXPECT_NE(shown.find("missing closing quote"), std::string::npos);
    }
}

// Links keep everything but their queries, fragments and user parts, in any text and any
// spelling of their slashes.
TEST(LogMask, LinksLoseTheirQueries)
{
    struct Row {
        std::string text;
        std::string shown;
    };
    for (const Row& row : std::vector<Row> {
             {"https://h.test/p/a.zip", "https://h.test/p/a.zip"},
             {"https://h.test/a.zip?X-Sig=abc&e=1", "https://h.test/a.zip?******"},
             {"a http://h/x?s=1 b ftp://f/y#frag c", "a http://h/x?****** b ftp://f/y#****** c"},
             {R"({"u":"https://h/x?s=1"})", R"({"u":"https://h/x?******"})"},
             {"no link? here", "no link? here"},
             {R"(https:\/\/h\/x?s=1)", R"(https:\/\/h\/x?******)"},
             {R"(https:\\\/\\\/h\\\/x?s=1)", R"(https:\\\/\\\/h\\\/x?******)"},
             {R"(https\u003a\u002f\u002fh\u002fx\u003fs=1)",
                 R"(https\u003a\u002f\u002fh\u002fx\u003f******)"},
             {"https://u:pw@h/x#f", "https://******@h/x#******"},
             {"https://u:pw@h", "https://******@h"},
             {"see https://h/r?to=https://u:pw@x/ end", "see https://h/r?****** end"},
             {"https://h/go/https://u:pw@x/y", "https://h/go/https://******@x/y"},
             {"https://h/p@x and a@b.test", "https://h/p@x and a@b.test"},
             {"https%3A%2F%2Fh%2Fp%3Fsig%3DS1", "https%3A%2F%2Fh%2Fp%3F******"},
             {"HTTPS%3a%2f%2fh%2fp%23sig%3dS2 x", "HTTPS%3a%2f%2fh%2fp%23****** x"},
             {"https:%2F%2Fh/p?sig=S3", "https:%2F%2Fh/p?******"},
             {"u=https%253A%252F%252Fh%252Fp%253Fsig%253DS4",
                 "u=https%253A%252F%252Fh%252Fp%253F******"},
             {"https%3A%2F%2Fu%3Apw%40h%2Fp", "https%3A%2F%2F******%40h%2Fp"},
             {"https://h/a%20b%22c?sig=S5", "https://h/a%20b%22c?******"},
             {"https://h/100%?x=1", "https://h/100%?******"},
             {R"({"u":"//h/p?sig=S6"})", R"({"u":"//h/p?******"})"},
             {"see //h/p?sig=S7 end", "see //h/p?****** end"},
             {"next=//h/p#sig=S8", "next=//h/p#******"},
             {"'//u:pw@h/p'", "'//******@h/p'"},
             {R"({"u":"\/\/h\/p?sig=S9"})", R"({"u":"\/\/h\/p?******"})"},
             {"next=%2F%2Fh%2Fp%3Fsig%3DS10", "next=%2F%2Fh%2Fp%3F******"},
             {R"(https://h\p?sig=S11)", R"(https://h\p?******)"},
             {R"(https://h\p\q#S12)", R"(https://h\p\q#******)"},
             {R"(https://u:pw@h\p)", R"(https://******@h\p)"},
             {"a // b? c", "a // b? c"},
             {"/a//b?c and x//y?z", "/a//b?c and x//y?z"},
             {"=//?x '///p?y'", "=//?x '///p?y'"},
             {R"(C:\dir?x)", R"(C:\dir?x)"},
             {"100%3Fx and %2F%2Fh?y", "100%3Fx and %2F%2Fh?******"},
             {R"(https:\u0025\u0032F\u0025\u0032Fh/p?sig=S13)",
                 R"(https:\u0025\u0032F\u0025\u0032Fh/p?******)"},
             {R"(https:\u002F\u002Fh/p\u0025\u0033Fsig=S14 x)",
                 R"(https:\u002F\u002Fh/p\u0025\u0033F****** x)"},
             {"https:%5C%5Ch/p?sig=S15", "https:%5C%5Ch/p?******"},
             {R"(https:\\h\p?sig=S16)", R"(https:\\h\p?******)"},
             {R"(https:/\h/p?sig=S17)", R"(https:/\h/p?******)"},
             {R"(https:\/h/p?sig=S18)", R"(https:\/h/p?******)"},
             {R"(https:\\u:pw@h\p)", R"(https:\\******@h\p)"},
             {R"({"u":"https:\\\\u:pw@h\\p?s=1"})", R"({"u":"https:\\\\******@h\\p?******"})"},
             {"[//h/p?sig=S19] (//h/q#S20) x,//h/r?S21",
                 "[//h/p?****** (//h/q#****** x,//h/r?******"},
             {"a:/b?c", "a:/b?c"},
             {"%%%% \\u0025 https:% https://h/%", "%%%% \\u0025 https:% https://h/%"},
         })
        EXPECT_EQ(LogMask::withoutQueries(row.text), row.shown) << row.text;
}

} // namespace
