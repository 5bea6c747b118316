/*
 * Checks the cloud-binding records in two ways. Table rows name the keys a record writes, the keys
 * it must find and the keys it can do without, and shared helpers run them; the separate tests
 * then pin down single rules with literal JSON and exact error texts. Records that fail on an
 * absent key and records that read it as null sit in separate tables, since the expected failure
 * differs.
 */
#include "records/cloudbinding/cloudbindingrecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using json = nlohmann::json;
using testsupport::sampledCase;
using testsupport::sampleOf;

namespace {

// Puts one sample player in the list, so that the nested record's fields are exercised along with
// the outer ones.
json bindingData()
{
    return sampleOf<ns::BindPlayerData>({{"playerList", {sampleOf<ns::BindPlayerPlayerList>()}}});
}

json playerListData()
{
    return sampleOf<ns::GetPlayerListResponseData>(
        {{"playerList", {sampleOf<ns::GetPlayerListResponseplayerList>()}}});
}

} // namespace

TEST(CloudBindingRecords, Table)
{
    // One set serves as both the written and the required keys, as this record has no optional
    // ones.
    const std::set<std::string> bindInfo
        = {"baseUrl", "isNewCumora", "username", "password", "data"};
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::SetBindPlayerInfo>(
            "SetBindPlayerInfo", bindInfo, bindInfo, {}, {{"data", bindingData()}}),
        sampledCase<ns::SetBindPlayer>(
            "SetBindPlayer", {"sn", "playerInfo"}, {"sn", "playerInfo"}, {}),
        sampledCase<ns::getBindPlayerResponseInfo>("getBindPlayerResponseInfo",
            {"username", "password", "baseUrl", "isBind", "data"},
            {"username", "password", "baseUrl", "isBind", "data"}, {},
            {{"data", playerListData()}}),
        sampledCase<ns::newPlayerBoundingInfo>("newPlayerBoundingInfo",
            {"baseUrl", "token", "data"}, {"baseUrl", "token", "data"}, {}),
        sampledCase<ns::SetTendraRequestInfo>(
            "SetTendraRequestInfo", {"state", "url", "username"}, {"state", "url", "username"}, {}),
        sampledCase<ns::SetTendraConfigInfo>(
            "SetTendraConfigInfo", {"sn", "requestInfo"}, {"sn", "requestInfo"}, {}),
    };
    testsupport::checkTable(rows);

    const testsupport::RecordCase nullRows[] = {
        sampledCase<ns::BindPlayerPlayerList>("BindPlayerPlayerList",
            {"identifier", "isUsed", "name", "playerIdentifier"},
            {"identifier", "isUsed", "name", "playerIdentifier"}, {}),
        sampledCase<ns::BindPlayerData>(
            "BindPlayerData", {"token", "playerList"}, {"token", "playerList"}, {}, bindingData()),
        sampledCase<ns::GetPlayerListResponseData>("GetPlayerListResponseData",
            {"token", "playerList"}, {"token", "playerList"}, {}, playerListData()),
        sampledCase<ns::GetPlayerListResponseplayerList>("GetPlayerListResponseplayerList",
            {"name", "identifier", "isUsed", "playerIdentifier", "litePlayerRegister"},
            {"name", "identifier", "isUsed"}, {"playerIdentifier", "litePlayerRegister"}),
    };
    // These records take an absent required key as null, so the table has to expect a type error
    // instead of a missing-key error.
    testsupport::checkTable(nullRows, testsupport::Absent::readsNull);

    // The player list is read from "data" and written to "playerInfo".
    json reply = {{"status", {200, 3}}, {"data", playerListData()}};
    // The written and the required key sets differ here, unlike in the rows above: "playerInfo"
    // goes out, "data" comes in.
    const auto playerList = testsupport::recordCase<ns::getPlayerListResponseInfo>(
        "getPlayerListResponseInfo", {"status", "playerInfo"}, {"status", "data"}, {})
                                .withSample(reply);
    testsupport::checkRecord(playerList);
    testsupport::checkFailureTexts(playerList);
    // The expected output is the input with "data" renamed to "playerInfo" and its content
    // unchanged.
    json written = reply;
    written["playerInfo"] = written["data"];
    written.erase("data");
    testsupport::checkRoundTrip(playerList, written);
}

TEST(CloudBindingRecords, PlayerListReplyReadsDataOnly)
{
    ns::getPlayerListResponseInfo reply;
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(
            json::parse(R"({"status":[1],"playerInfo":{"token":"t","playerList":[]}})"), reply);
    }),
        testsupport::missingKeyText("data"));
    // status comes before data in the field list, so it keeps its new value although the read
    // failed: a failed read can leave a record partly filled.
    EXPECT_EQ(reply.status, std::vector<std::int32_t> {1});
    // The token is empty and not "t", which shows that the "playerInfo" of the input was ignored.
    EXPECT_EQ(testsupport::writtenText(reply),
        R"({"playerInfo":{"playerList":[],"token":""},"status":[1]})");
}

TEST(CloudBindingRecords, PlayerIdentifierMayBeNull)
{
    // The closing brace is left out on purpose; each tail completes the text, with the key absent
    // for "}" and null for the other one.
    const char* base = R"({"name":"n","identifier":"i","isUsed":true)";
    for (const char* tail : {"}", R"(,"playerIdentifier":null})"}) {
        SCOPED_TRACE(tail);
        ns::GetPlayerListResponseplayerList player;
        // A start value other than the empty default is needed to tell a member left alone from
        // one that was cleared.
        player.playerIdentifier = "kept";
        ns::from_json(json::parse(std::string(base) + tail), player);
        EXPECT_EQ(player.playerIdentifier, "kept");
        EXPECT_EQ(player.name, "n");
    }
    ns::GetPlayerListResponseplayerList player;
    ns::from_json(json::parse(std::string(base) + R"(,"playerIdentifier":"P1"})"), player);
    EXPECT_EQ(player.playerIdentifier, "P1");
    // Only null and absence are tolerated: a present value of another type, here the number 5,
    // still fails.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json::parse(std::string(base) + R"(,"playerIdentifier":5})"), player);
    }),
        "[json.exception.type_error.302] type must be string, but is number");
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(json::parse("[]"), player); }),
        testsupport::indexOnNonObjectText(json::array()));
    // The other keys read an absent key as null.
    EXPECT_EQ(testsupport::jsonFailure(
                  [&] { ns::from_json(json::parse(R"({"name":"n","identifier":"i"})"), player); }),
        "[json.exception.type_error.302] type must be boolean, but is null");
}

TEST(CloudBindingRecords, BindingFlagsAndTexts)
{
    ns::SetBindPlayerInfo info;
    // A default record writes its empty texts and false flags instead of dropping them, so the
    // result is also a complete source for the loop below.
    const json written = info;
    EXPECT_EQ(written["isNewCumora"], false);
    EXPECT_EQ(written["password"], "");
    json source = written;
    // Just the flag is replaced, so the failure can come from nothing else. Neither 1 nor "true"
    // is converted to a boolean.
    for (const json& bad : {json(1), json("true")}) {
        source["isNewCumora"] = bad;
        EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(source, info); }),
            "[json.exception.type_error.302] type must be boolean, but is "
                + testsupport::kindName(bad));
    }
    ns::SetTendraRequestInfo tendra;
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json::parse(R"({"state":1,"url":"u","username":"n"})"), tendra);
    }),
        "[json.exception.type_error.302] type must be boolean, but is number");
    // The empty player object fails at identifier, the first field in its list, which is why the
    // message asks for a string and not for a boolean.
    ns::BindPlayerData data;
    EXPECT_EQ(testsupport::jsonFailure(
                  [&] { ns::from_json(json::parse(R"({"token":"t","playerList":[{}]})"), data); }),
        "[json.exception.type_error.302] type must be string, but is null");
}
