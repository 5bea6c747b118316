/*
 * Checks the JSON forms of the cloud account records, first with one table for the plain key lists
 * and then with a test for each rule a table can't show. Those rules are the different window
 * keys, the number read as a flag, the required token keys, the status lists and the replacement
 * of nested data. readText and written go through a whole record in one direction each, and
 * readTextError gives the error's id and message as a pair, so tests can tell a missing key (403)
 * from a wrong kind (302) or a bad text (101).
 */
#include "records/cloudaccount/cloudaccountrecords.h"

#include "recordcheck.h"
#include "records/widget/tests/widgetgolden.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using json = nlohmann::json;
using testsupport::readText;
using testsupport::readTextError;
using testsupport::recordCase;
using testsupport::written;

TEST(CloudAccountRecords, Table)
{
    // The binding needs its own sample because its input key is "window" while its output key is
    // "windows". For the same reason "windows" stands in the first key list below but not among
    // the keys that may be absent on input.
    const json bindingSample = json::parse(R"({"productName":"P","platform":"linux",
        "platformSystem":"debian","hostName":"h","hostIp":"127.0.0.1","softwareName":"s",
        "softwareVersion":"1","playerType":2,"playerIdentifier":"pi","identifier":"id",
        "window":[{"id":1,"width":1920,"height":1080}]})");
    const testsupport::RecordCase cases[] = {
        recordCase<ns::LoginCumora>("LoginCumora",
            {"type", "username", "password", "node", "verifyCode", "countryCode"}, {},
            {"type", "username", "password", "node", "verifyCode", "countryCode"}),
        recordCase<ns::LoginCumoraForPassword>("LoginCumoraForPassword",
            {"type", "username", "password"}, {}, {"type", "username", "password"}),
        recordCase<ns::LoginCumoraForCode>(
            "LoginCumoraForCode", {"type", "username", "code"}, {}, {"type", "username", "code"}),
        recordCase<ns::LoginCumoraResponse>("LoginCumoraResponse", {"http_code", "status", "data"},
            {}, {"http_code", "status", "data"}),
        recordCase<ns::LoginCumoraResponseData>("LoginCumoraResponseData",
            {"token", "isAdministrator"}, {}, {"token", "isAdministrator"}),
        recordCase<ns::GetVerifyCode>("GetVerifyCode", {"type", "lang", "username", "node"}, {},
            {"type", "lang", "username", "node"}),
        recordCase<ns::GetVerifyCodeRequestData>("GetVerifyCodeRequestData",
            {"sendType", "sendTarget", "language", "sendTempType"}, {},
            {"sendType", "sendTarget", "language", "sendTempType"}),
        recordCase<ns::RegisterCumora>("RegisterCumora",
            {"type", "username", "countryCode", "verifyCode", "password", "node", "name", "lang"},
            {},
            {"type", "username", "countryCode", "verifyCode", "password", "node", "name", "lang"}),
        recordCase<ns::RegisterCumoraRequestData>("RegisterCumoraRequestData",
            {"registerType", "username", "email", "emailCode", "countryCode", "phone", "phoneCode",
                "password", "language"},
            {},
            {"registerType", "username", "email", "emailCode", "countryCode", "phone", "phoneCode",
                "password", "language"}),
        recordCase<ns::RegisterCumoraResponse>("RegisterCumoraResponse",
            {"http_code", "status", "data"}, {}, {"http_code", "status", "data"}),
        recordCase<ns::TokenHeader>("TokenHeader", {"baseUrl", "data"}, {"baseUrl", "data"}, {}),
        recordCase<ns::TokenBody>(
            "TokenBody", {"username", "password"}, {}, {"username", "password"}),
        recordCase<ns::BaseUrl>("BaseUrl", {"baseUrl"}, {}, {"baseUrl"}),
        recordCase<ns::PlayerBoundingInfo>("PlayerBoundingInfo",
            {"productName", "platform", "platformSystem", "hostName", "hostIp", "softwareName",
                "softwareVersion", "playerType", "playerIdentifier", "identifier", "windows"},
            {},
            {"productName", "platform", "platformSystem", "hostName", "hostIp", "softwareName",
                "softwareVersion", "playerType", "playerIdentifier", "identifier"})
            .withSample(bindingSample),
        recordCase<ns::PlayerName>(
            "PlayerName", {"playerName", "token"}, {}, {"playerName", "token"}),
        recordCase<ns::PlayerNumber>("PlayerNumber", {"number", "token"}, {}, {"number", "token"}),
        recordCase<ns::ValidPlayerName>("ValidPlayerName", {"value"}, {}, {"value"}),
        recordCase<ns::ServerType>("ServerType", {"value"}, {}, {"value"}),
        recordCase<ns::UserInfo>(
            "UserInfo", {"username", "password"}, {}, {"username", "password"}),
    };
    for (const auto& c : cases)
        testsupport::checkRecord(c);
}

// The records are listed by hand, so a new one is covered only after it gets its own line here.
// Its numbers and flags need initialisers in the struct, as a default-initialised record would
// otherwise hold indeterminate values.
TEST(CloudAccountRecords, StartStatesAreDefined)
{
    using widgetgolden::expectDefinedStart;
    expectDefinedStart<ns::LoginCumora>("LoginCumora");
    expectDefinedStart<ns::LoginCumoraForPassword>("LoginCumoraForPassword");
    expectDefinedStart<ns::LoginCumoraForCode>("LoginCumoraForCode");
    expectDefinedStart<ns::LoginCumoraResponse>("LoginCumoraResponse");
    expectDefinedStart<ns::LoginCumoraResponseData>("LoginCumoraResponseData");
    expectDefinedStart<ns::GetVerifyCode>("GetVerifyCode");
    expectDefinedStart<ns::GetVerifyCodeRequestData>("GetVerifyCodeRequestData");
    expectDefinedStart<ns::RegisterCumora>("RegisterCumora");
    expectDefinedStart<ns::RegisterCumoraRequestData>("RegisterCumoraRequestData");
    expectDefinedStart<ns::RegisterCumoraResponse>("RegisterCumoraResponse");
    expectDefinedStart<ns::TokenHeader>("TokenHeader");
    expectDefinedStart<ns::TokenBody>("TokenBody");
    expectDefinedStart<ns::BaseUrl>("BaseUrl");
    expectDefinedStart<ns::PlayerBoundingInfo>("PlayerBoundingInfo");
    expectDefinedStart<ns::PlayerName>("PlayerName");
    expectDefinedStart<ns::PlayerNumber>("PlayerNumber");
    expectDefinedStart<ns::ValidPlayerName>("ValidPlayerName");
    expectDefinedStart<ns::ServerType>("ServerType");
    expectDefinedStart<ns::UserInfo>("UserInfo");
}

TEST(CloudAccountRecords, WindowsReadFromWindowWrittenAsWindows)
{
    // The second element is a string that itself holds JSON. It is parsed before it is read as a
    // window, so both forms can be mixed in one array.
    const char* text = R"({"window":[{"id":1,"width":1920,"height":1080},
        "{\"id\":2,\"width\":800,\"height\":600}"]})";
    ns::PlayerBoundingInfo binding = readText<ns::PlayerBoundingInfo>(text);
    ASSERT_EQ(binding.windows.size(), 2u);
    EXPECT_EQ(binding.windows[1].id, 2);
    EXPECT_EQ(binding.windows[1].height, 600);
    const json out = written(binding);
    EXPECT_FALSE(out.contains("window"));
    // Both windows are written as objects, also the one that came in as a text, and each has its
    // three keys in alphabetical order.
    EXPECT_EQ(out.at("windows").dump(),
        R"([{"height":1080,"id":1,"width":1920},{"height":600,"id":2,"width":800}])");
    // Its own output does not read back: the windows are under another key.
    EXPECT_TRUE(readText<ns::PlayerBoundingInfo>(out.dump().c_str()).windows.empty());
    // A second read appends.
    ns::from_json(json::parse(text), binding);
    // The list had 2 windows and the same text adds 2 more. Code that reuses a binding for another
    // read must clear windows first, unlike a plain list field, which the read replaces.
    EXPECT_EQ(binding.windows.size(), 4u);
}

TEST(CloudAccountRecords, BadWindowElements)
{
    // A good window before the null does not help: the bad element is not skipped, and the read
    // ends in a type_error.
    auto [id, message] = readTextError<ns::PlayerBoundingInfo>(R"({"window":[{"id":1},null]})");
    EXPECT_EQ(id, 302);
    // A string element that does not parse gives the library's parse_error, id 101, so callers
    // that catch only type errors would miss it.
    std::tie(id, message) = readTextError<ns::PlayerBoundingInfo>(R"({"window":["{not json"]})");
    EXPECT_EQ(id, 101);
    std::tie(id, message) = readTextError<ns::PlayerBoundingInfo>(R"({"window":[{"id":"1"}]})");
    EXPECT_EQ(id, 302);
    EXPECT_NE(message.find("type must be number, but is string"), std::string::npos) << message;
    ns::PlayerBoundingInfo binding;
    // A null in place of the array counts as no windows and does not throw, whereas a null inside
    // the array does.
    ns::from_json(json::parse(R"({"window":null})"), binding);
    EXPECT_TRUE(binding.windows.empty());
}

TEST(CloudAccountRecords, ServerTypeReadsNumbersWritesBoolean)
{
    struct Case {
        const char* text;
        bool value;
    };
    // The number is cut to an integer before it is compared with 0, so -1 is true but 0.5 is
    // false. JSON booleans are accepted as well, which lets the record read its own output.
    const Case cases[] = {{R"({"value":0})", false}, {R"({"value":2})", true},
        {R"({"value":-1})", true}, {R"({"value":true})", true}, {R"({"value":false})", false},
        {R"({"value":0.5})", false}};
    for (const auto& c : cases) {
        const auto type = readText<ns::ServerType>(c.text);
        EXPECT_EQ(type.value, c.value) << c.text;
        EXPECT_TRUE(written(type).at("value").is_boolean()) << c.text;
    }
    // A number in quotes is not converted, so the text "1" is a type error and not true.
    EXPECT_EQ(readTextError<ns::ServerType>(R"({"value":"1"})").first, 302);
}

TEST(CloudAccountRecords, TokenHeaderNeedsBothKeys)
{
    // 403 is the library's out_of_range error for an absent key. An empty data object is sent so
    // that baseUrl is the only key missing.
    auto [id, message] = readTextError<ns::TokenHeader>(R"({"data":{}})");
    EXPECT_EQ(id, 403);
    EXPECT_NE(message.find("key 'baseUrl' not found"), std::string::npos) << message;
    std::tie(id, message)
        = readTextError<ns::TokenHeader>(R"({"baseUrl":"https://cloud.invalid"})");
    EXPECT_EQ(id, 403);
    EXPECT_NE(message.find("key 'data' not found"), std::string::npos) << message;
    // These texts are valid JSON but not objects. Looking up a key in them gives the type error
    // 305 and not 403, so a caller can tell a wrong top-level kind from a missing key.
    for (const char* text : {"null", "[]", "3", "\"x\""}) {
        std::tie(id, message) = readTextError<ns::TokenHeader>(text);
        EXPECT_EQ(id, 305) << text;
    }
    const auto header
        = readText<ns::TokenHeader>(R"({"baseUrl":"https://cloud.invalid","data":{}})");
    EXPECT_EQ(header.baseUrl, "https://cloud.invalid");
    // The required data may be empty: the account keys inside it are optional and their members
    // stay empty texts, which are still written out below.
    EXPECT_EQ(header.data.username, "");
    EXPECT_EQ(header.data.password, "");
    EXPECT_EQ(written(header.data).dump(), R"({"password":"","username":""})");
}

TEST(CloudAccountRecords, ResponsesReadStatusAsList)
{
    const auto reply = readText<ns::LoginCumoraResponse>(
        R"({"http_code":200.0,"status":[10106001,1],"data":{"token":"t","isAdministrator":"1"}})");
    // The reply has 200.0, a floating-point number, and the integer member takes it as 200.
    EXPECT_EQ(reply.http_code, 200);
    EXPECT_EQ(reply.status, (std::vector<std::int32_t> {10106001, 1}));
    EXPECT_EQ(reply.data.token, "t");
    // The same code that was accepted inside an array is refused as a bare number; it is not
    // wrapped into a list of one.
    auto [id, message] = readTextError<ns::LoginCumoraResponse>(R"({"status":10106001})");
    EXPECT_EQ(id, 302);
    EXPECT_NE(message.find("type must be array, but is number"), std::string::npos) << message;

    ns::RegisterCumoraResponse registration;
    // The phone is set before the read to show that the nested data is not merged: the sent object
    // has no phone, so the old "123" is lost and only the email is filled.
    registration.data.phone = "123";
    ns::from_json(json::parse(R"({"data":{"email":"a@b.invalid"}})"), registration);
    EXPECT_EQ(registration.data.phone, "");
    EXPECT_EQ(registration.data.email, "a@b.invalid");
    // Empty members are written too, so data has its nine keys although only email was sent.
    EXPECT_EQ(written(registration).at("data").size(), 9u);
}

TEST(CloudAccountRecords, RequestBodies)
{
    // The braces fill the members in the order the struct declares them. All three are texts, so
    // reordering the struct would still compile and put the values under the wrong keys.
    ns::LoginCumoraForCode code {"2", "user@example.invalid", "123456"};
    EXPECT_EQ(
        written(code).dump(), R"({"code":"123456","type":"2","username":"user@example.invalid"})");
    // In member order this is sendType 1, the target, language 2 and sendTempType 1; the two
    // values of 1 are told apart only by their place.
    ns::GetVerifyCodeRequestData request {1, "user@example.invalid", 2, 1};
    EXPECT_EQ(written(request).dump(),
        R"({"language":2,"sendTarget":"user@example.invalid","sendTempType":1,"sendType":1})");
    // The host's lang is a text, unlike the numeric language of the request body, so a number is
    // refused here.
    EXPECT_EQ(readTextError<ns::GetVerifyCode>(R"({"lang":1})").first, 302);
    // A fraction is cut off, not rounded: 12.7 gives 12.
    EXPECT_EQ(readText<ns::PlayerNumber>(R"({"number":12.7})").number, 12);
}

TEST(CloudAccountRecords, HostileValuesGiveJsonErrorsOnly)
{
    using widgetgolden::expectOnlyJsonErrors;
    // The samples take in the shapes with a reading rule of their own: windows as object and as
    // text here, then required keys with a nested record, a list of numbers, and the number read
    // as a flag.
    expectOnlyJsonErrors<ns::PlayerBoundingInfo>(json::parse(R"({"productName":"P",
        "playerType":1,"window":[{"id":1,"width":2,"height":3},"{\"id\":2}"]})"),
        "PlayerBoundingInfo");
    expectOnlyJsonErrors<ns::TokenHeader>(
        json::parse(
            R"({"baseUrl":"https://cloud.invalid","data":{"username":"u","password":"p"}})"),
        "TokenHeader");
    expectOnlyJsonErrors<ns::LoginCumoraResponse>(
        json::parse(R"({"http_code":200,"status":[1,2],"data":{"token":"t"}})"),
        "LoginCumoraResponse");
    expectOnlyJsonErrors<ns::RegisterCumoraResponse>(
        json::parse(R"({"http_code":200,"status":[1],"data":{"phone":"1"}})"),
        "RegisterCumoraResponse");
    expectOnlyJsonErrors<ns::ServerType>(json::parse(R"({"value":1})"), "ServerType");
}
