/*
 * Checks the JSON form of the server records and the reader of node lists by language. The table
 * covers keys, and the other tests cover the default of "islocal", the replacement of nested
 * records and how an existing language map changes after partial, empty or failing input.
 */
#include "records/server/serverrecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::sampledCase;
using testsupport::sampleOf;

TEST(ServerRecords, Table)
{
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::ServerInfo>(
            "ServerInfo", {"label", "node", "islocal"}, {}, {"label", "node", "islocal"}),
        sampledCase<ns::ServerAddressContent>("ServerAddressContent", {"serverInfo"}, {},
            {"serverInfo"}, {{"serverInfo", {sampleOf<ns::ServerInfo>()}}}),
        sampledCase<ns::ServerLang>("ServerLang", {"lang"}, {"lang"}, {}),
        sampledCase<ns::ServerNodes>("ServerNodes", {"label", "node"}, {}, {"label", "node"}),
        sampledCase<ns::serverAddressInfo>(
            "serverAddressInfo", {"oldServer", "newServer"}, {"oldServer", "newServer"}, {}),
        sampledCase<ns::serverAddress>("serverAddress", {"serverInfo"}, {}, {"serverInfo"},
            {{"serverInfo", {sampleOf<ns::serverAddressInfo>()}}}),
        sampledCase<ns::CumoraServerInfo>(
            "CumoraServerInfo", {"label", "node"}, {}, {"label", "node"}),
    };
    testsupport::checkTable(rows);
}

TEST(ServerRecords, FreshServersAreLocal)
{
    // A server without "islocal" counts as local, alone or as a list element; just an explicit
    // false changes that.
    EXPECT_TRUE(testsupport::readText<ns::ServerInfo>("{}").islocal);
    const auto content = testsupport::readText<ns::ServerAddressContent>(
        R"({"serverInfo":[{"label":"a"},{"islocal":false}]})");
    ASSERT_EQ(content.serverInfo.size(), 2u);
    EXPECT_TRUE(content.serverInfo[0].islocal);
    EXPECT_FALSE(content.serverInfo[1].islocal);

    ns::serverAddressInfo move;
    // All three fields start away from their defaults, so the next read shows that a present
    // nested record is rebuilt and not merged: "x" becomes empty and false becomes true again.
    move.oldServer = {"x", "y", false};
    ns::from_json(json::parse(R"({"oldServer":{"node":"n1"},"newServer":{}})"), move);
    EXPECT_EQ(move.oldServer.node, "n1");
    EXPECT_EQ(move.oldServer.label, "");
    EXPECT_TRUE(move.oldServer.islocal);
    EXPECT_EQ(
        testsupport::jsonFailure([&] { ns::from_json(json::parse(R"({"oldServer":{}})"), move); }),
        testsupport::missingKeyText("newServer"));
    EXPECT_EQ(testsupport::writtenText(ns::serverAddress {}), R"({"serverInfo":[]})");
}

TEST(ServerRecords, NodeListsByLanguage)
{
    ns::CumoraServerLists lists;
    ns::from_json(json::parse(R"({"en":[{"label":"Europe","node":"eu.invalid"}],)"
                              R"("de":[{"label":"x"}]})"),
        lists);
    // "de" is not among the known languages, so it is skipped without an error.
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(lists["en"].size(), 1u);
    EXPECT_EQ(lists["en"][0].node, "eu.invalid");

    ns::from_json(json::object(), lists);
    EXPECT_EQ(lists.size(), 1u);
    // A value that is not an object changes nothing and does not throw.
    ns::from_json(json::array(), lists);
    EXPECT_EQ(lists.size(), 1u);

    ns::from_json(json::parse(R"({"jp":[]})"), lists);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists["en"].size(), 1u);
    // An empty list still creates an entry, unlike an absent language.
    EXPECT_TRUE(lists["jp"].empty());

    ns::from_json(json::parse(R"({"zh-cn":[{},{}],"kr":[{}],"es":[],"fr":[],"kp":[{}]})"), lists);
    // Five new languages join "en" and "jp", which makes all seven.
    EXPECT_EQ(lists.size(), 7u);
    EXPECT_EQ(lists["zh-cn"].size(), 2u);
    EXPECT_EQ(lists["zh-cn"][0].label, "");

    // Languages are read in a fixed order; the ones before a failure keep their new lists.
    ns::CumoraServerLists partial = {{"fr", {{"old", "old"}}}};
    // "en" comes first and is stored, "fr" fails and keeps "old", and "kp" comes after it and is
    // not reached.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json::parse(R"({"fr":{},"en":[{"label":"new"}],"kp":[]})"), partial);
    }),
        "[json.exception.type_error.302] type must be array, but is object");
    EXPECT_EQ(partial["en"][0].label, "new");
    EXPECT_EQ(partial["fr"][0].label, "old");
    EXPECT_EQ(partial.count("kp"), 0u);
    EXPECT_EQ(testsupport::jsonFailure(
                  [&] { ns::from_json(json::parse(R"({"en":[{"label":1}]})"), partial); }),
        "[json.exception.type_error.302] type must be string, but is number");
    // The bad element stops the read before the list is stored, so the previous "en" list
    // survives.
    EXPECT_EQ(partial["en"][0].label, "new");

    // The converter of the JSON library reaches the same reader.
    const auto converted
        = json::parse(R"({"es":[{"node":"es.invalid"}],"de":[{}]})").get<ns::CumoraServerLists>();
    // The library's own map conversion would have taken "de" as well, so a size of 1 shows which
    // reader ran.
    ASSERT_EQ(converted.size(), 1u);
    EXPECT_EQ(converted.at("es")[0].node, "es.invalid");
}
