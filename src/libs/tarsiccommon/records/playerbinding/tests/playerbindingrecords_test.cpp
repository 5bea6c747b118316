/*
 * Checks the JSON form of the binding and player-list records. The table covers the key sets of
 * each type, and the tests after it pin the order in which fields are read, the exact error texts
 * and what a record holds after a partial or failed read. Much of this rests on one rule: a
 * missing required key is read as null, so it shows up as a type error that mentions null.
 */
#include "records/playerbinding/playerbindingrecords.h"

#include "recordnullcheck.h"
#include "recordroundtrip.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::nullCase;
using testsupport::readJson;
using testsupport::sampleOf;

namespace {

// Serves as both the full key set and the required key set of BindPlayerInfo, since none of its
// keys is optional.
const std::set<std::string> bindInfoKeys = {"isBind", "errorDescription", "baseUrl", "password",
    "username", "serverPlayerName", "status", "data"};

// Every player-binding and player-list record, the binding data of the binding topic included.
const testsupport::NullCase cases[] = {
    nullCase<ns::BindPlayerPlayerList>("BindPlayerPlayerList",
        {"identifier", "isUsed", "name", "playerIdentifier"},
        {"identifier", "isUsed", "name", "playerIdentifier"}, {}),
    nullCase<ns::BindPlayerData>("BindPlayerData", {"token", "playerList"}, {"token", "playerList"},
        {}, {}, {{"playerList", {sampleOf<ns::BindPlayerPlayerList>()}}}),
    nullCase<ns::BindPlayerInfo>(
        "BindPlayerInfo", bindInfoKeys, bindInfoKeys, {}, {}, {{"status", {0, 2}}}),
    nullCase<ns::GetBindPlayer>("GetBindPlayer", {"sn", "playerInfo"}, {"sn", "playerInfo"}, {}),
    nullCase<ns::GetBindPlayerSn>("GetBindPlayerSn", {"sn"}, {"sn"}, {}),
    nullCase<ns::CloudPlayerListPlayerInfoData>("CloudPlayerListPlayerInfoData",
        {"username", "password", "playerType"}, {"username", "password", "playerType"}, {}),
    nullCase<ns::CloudPlayerListPlayerInfo>(
        "CloudPlayerListPlayerInfo", {"host", "data"}, {"host", "data"}, {}),
    nullCase<ns::CloudPlayerList>(
        "CloudPlayerList", {"sn", "playerInfo"}, {"sn", "playerInfo"}, {}),
    nullCase<ns::GetCloudPlayerListData>("GetCloudPlayerListData",
        {"url", "username", "password", "playerType"},
        {"url", "username", "password", "playerType"}, {}),
    nullCase<ns::GetCloudPlayerListReturnData>("GetCloudPlayerListReturnData",
        {"status", "playerListReturnData"}, {}, {"status", "playerListReturnData"}, {},
        {{"status", {1}}}),
    nullCase<ns::GetIdentifierResponceData>("GetIdentifierResponceData", {"status", "data"}, {},
        {"status", "data"}, {}, {{"status", {1}}, {"data", {{"identifierList", {"a", "b"}}}}}),
};

// Returns a new, complete input on each call, so a test can erase or change keys without affecting
// another. json::array() is written out because empty braces would not give an empty list.
json bindInfo()
{
    return {{"isBind", true}, {"errorDescription", ""}, {"baseUrl", "https://cloud.invalid"},
        {"password", "pw"}, {"username", "u"}, {"serverPlayerName", "hall"}, {"status", {0}},
        {"data", {{"token", "t"}, {"playerList", json::array()}}}};
}

} // namespace

TEST(PlayerBindingRecords, Table)
{
    // A record type is covered here only if it has an entry in cases.
    testsupport::checkNullTable(cases);
}

TEST(PlayerBindingRecords, BindingStateReadOrderAndKeyOrder)
{
    // serverPlayerName is read before password and username.
    json j = bindInfo();
    // Two keys are now bad, and the error text shows which was read first. A number in
    // serverPlayerName gives "but is number"; the missing password would have given "but is null".
    j.erase("password");
    j["serverPlayerName"] = 1;
    ns::BindPlayerInfo info;
    EXPECT_EQ(jsonFailure([&] { ns::from_json(j, info); }),
        "[json.exception.type_error.302] type must be string, but is number");
    // The failed read leaves the record partly filled: baseUrl was stored before the error, and
    // password was not reached.
    EXPECT_EQ(info.baseUrl, "https://cloud.invalid");
    EXPECT_EQ(info.password, "");

    const auto back = readJson<ns::BindPlayerInfo>(bindInfo());
    json out;
    ns::to_json(out, back);
    // Written keys come out sorted, so neither the read order nor the member order is visible in
    // the output.
    EXPECT_EQ(testsupport::keyList(out),
        (std::vector<std::string> {"baseUrl", "data", "errorDescription", "isBind", "password",
            "serverPlayerName", "status", "username"}));
    EXPECT_EQ(out["data"].dump(), "{\"playerList\":[],\"token\":\"t\"}");

    // A single status code is not taken for a list of one. The rule is the same where status is
    // required, as here, and where it is optional, as in the reply below.
    json numberStatus = bindInfo();
    numberStatus["status"] = 0;
    EXPECT_EQ(jsonFailure([&] { readJson<ns::BindPlayerInfo>(numberStatus); }),
        "[json.exception.type_error.302] type must be array, but is number");
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::GetCloudPlayerListReturnData>({{"status", 0}});
    }),
        "[json.exception.type_error.302] type must be array, but is number");
}

TEST(PlayerBindingRecords, PlayerListRequest)
{
    // The missing data is passed on as null, and the nested reader then fails on looking up its
    // first key in it. The message therefore names neither data nor the key.
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::CloudPlayerListPlayerInfo>({{"host", "h"}});
    }),
        "[json.exception.type_error.305] cannot use operator[] with a string argument with null");
    // Here data is present and only playerType is missing, so the null reaches the number
    // conversion instead.
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::CloudPlayerListPlayerInfo>(
            {{"host", "h"}, {"data", {{"username", "u"}, {"password", "p"}}}});
    }),
        "[json.exception.type_error.302] type must be number, but is null");
    // The fraction is cut: 2.9 becomes 2.
    const json body = {{"username", "u"}, {"password", "p"}, {"playerType", 2.9}};
    EXPECT_EQ(readJson<ns::CloudPlayerListPlayerInfoData>(body).playerType, 2);
    json boolType = body;
    boolType["playerType"] = true;
    EXPECT_EQ(readJson<ns::CloudPlayerListPlayerInfoData>(boolType).playerType, 1);
    // A boolean is accepted for a number, as just seen, but a number is not accepted for a
    // boolean.
    EXPECT_EQ(jsonFailure([&] {
        readJson<ns::BindPlayerPlayerList>(
            {{"identifier", "i"}, {"isUsed", 1}, {"name", "n"}, {"playerIdentifier", "p"}});
    }),
        "[json.exception.type_error.302] type must be boolean, but is number");

    // Only the body goes to the cloud.
    const auto request = readJson<ns::CloudPlayerListPlayerInfo>({{"host", "h"}, {"data", body}});
    // host stays in the outer record and does not appear in the text. playerType is written as 2
    // because the fraction was already lost on reading.
    EXPECT_EQ(testsupport::writtenText(request.data),
        "{\"password\":\"p\",\"playerType\":2,\"username\":\"u\"}");
}

TEST(PlayerBindingRecords, CloudRepliesKeepTheirDataUntilItIsPresent)
{
    ns::GetCloudPlayerListReturnData list;
    list.playerListReturnData.token = "old";
    // The inner braces make a list, so the input is {"status":[7]} and the token set above must
    // survive the read.
    ns::from_json(json {{"status", {7}}}, list);
    EXPECT_EQ(list.status, std::vector<std::int32_t> {7});
    EXPECT_EQ(list.playerListReturnData.token, "old");
    ns::from_json(json {{"playerListReturnData", json::object()}}, list);
    EXPECT_EQ(list.playerListReturnData.token, "") << "a present key reads a fresh record";

    ns::GetIdentifierResponceData ids;
    ids.data.identifierList = {"x"};
    ns::from_json(json {{"status", {1}}}, ids);
    EXPECT_EQ(ids.data.identifierList, std::vector<std::string> {"x"});
    // An empty object changes nothing: status still holds the 1 from the read before.
    ns::from_json(json::object(), ids);
    EXPECT_EQ(ids.status, std::vector<std::int32_t> {1});

    // A present data is read into a fresh record, so its list is replaced, not appended to.
    ns::from_json(json {{"data", {{"identifierList", {"a"}}}}}, ids);
    EXPECT_EQ(ids.data.identifierList, std::vector<std::string> {"a"});

    // data is read before status: with both bad, the data error is reported.
    ns::GetIdentifierResponceData fresh;
    // The inner list holds one null. Had status been read first, the message would say that an
    // array was expected.
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"status", 0}, {"data", {{"identifierList", {nullptr}}}}}, fresh);
    }),
        "[json.exception.type_error.302] type must be string, but is null");
    // With data now valid, the read gets as far as status and fails there.
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"status", 0}, {"data", {{"identifierList", {"a"}}}}}, fresh);
    }),
        "[json.exception.type_error.302] type must be array, but is number");
    // The data read before the failure stays in the record, so a caller that catches the error
    // holds a half-updated reply.
    EXPECT_EQ(fresh.data.identifierList, std::vector<std::string> {"a"});

    // An empty list is written as [], not as null or left out, and the same form is accepted when
    // read back.
    ns::BindPlayerData empty;
    EXPECT_EQ(testsupport::writtenText(empty), "{\"playerList\":[],\"token\":\"\"}");
    EXPECT_TRUE(readJson<ns::BindPlayerData>({{"token", "t"}, {"playerList", json::array()}})
                    .playerList.empty());
}
