/*
 * Checks how the cloud player records are read from and written to JSON. A table lists the record
 * types with their key sets, and one test runs the shared record and failure-text checks over it.
 * The other tests cover what key sets can't show: nested data is replaced rather than merged, list
 * elements begin with defined values, and a single object is refused where a list is expected.
 */
#include "records/cloudplayer/cloudplayerrecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::sampledCase;

namespace {

// Used both as the full key set and as the optional set, with the required set left empty, so a
// player that lacks some of these keys still reads.
const std::set<std::string> playerKeys
    = {"name", "identifier", "isUsed", "playerIdentifier", "litePlayerRegister"};
const std::set<std::string> nodeKeys
    = {"sn", "nodeServerName", "nodeServerAddress", "nodeServerId"};
const json player = {{"name", "hall"}, {"identifier", "id-1"}, {"isUsed", true},
    {"playerIdentifier", "p-1"}, {"litePlayerRegister", false}};
const json node = {{"sn", "S1"}, {"nodeServerName", "node"},
    {"nodeServerAddress", "https://node.tarsic.invalid"}, {"nodeServerId", "7"}};

// The three key sets are all keys, the required ones and the optional ones. Rows for records with
// a list add a sample holding one real element.
const testsupport::RecordCase cases[] = {
    sampledCase<ns::PlayerListReturnPlayerList>(
        "PlayerListReturnPlayerList", playerKeys, {}, playerKeys),
    sampledCase<ns::PlayerListReturnData>("PlayerListReturnData",
        {"token", "playerListReturnPlayerList"}, {}, {"token", "playerListReturnPlayerList"},
        {{"playerListReturnPlayerList", {player}}}),
    sampledCase<ns::PlayerNameData>("PlayerNameData", {"data", "baseUrl"}, {"data", "baseUrl"}, {}),
    sampledCase<ns::PlayerNumberData>(
        "PlayerNumberData", {"data", "baseUrl"}, {"data", "baseUrl"}, {}),
    sampledCase<ns::Name>("Name", {"playerName"}, {"playerName"}, {}),
    sampledCase<ns::Number>("Number", {"number"}, {"number"}, {}),
    sampledCase<ns::NodeServerListData>("NodeServerListData", nodeKeys, nodeKeys, {}),
    sampledCase<ns::NodeServerList>("NodeServerList", {"nodeServerListData"},
        {"nodeServerListData"}, {}, {{"nodeServerListData", {node}}}),
};

} // namespace

TEST(CloudPlayerRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    testsupport::checkWriterTargets<ns::PlayerNumberData>("PlayerNumberData");
}

TEST(CloudPlayerRecords, RequestDataIsReadFresh)
{
    ns::PlayerNumberData number;
    // Starts from non-default values: only replacing the whole member gives 0 and "", while a
    // merge with the empty "data" object would leave 12 and "tok".
    number.data = {12, "tok"};
    ns::from_json(json::parse(R"({"data":{},"baseUrl":"https://cloud.tarsic.invalid"})"), number);
    EXPECT_EQ(number.data.number, 0);
    EXPECT_EQ(number.data.token, "");
    EXPECT_EQ(number.baseUrl, "https://cloud.tarsic.invalid");

    ns::PlayerNameData name;
    name.data = {"hall", "tok"};
    ns::from_json(json::parse(R"({"data":{},"baseUrl":"b"})"), name);
    EXPECT_EQ(name.data.playerName, "");
    EXPECT_EQ(name.data.token, "");
}

TEST(CloudPlayerRecords, PlayerElementsStartDefined)
{
    ns::PlayerListReturnData data;
    // Only "name" is given, so the checks below see the values an element has before its keys are
    // read.
    ns::from_json(json::parse(R"({"playerListReturnPlayerList":[{"name":"n"}]})"), data);
    ASSERT_EQ(data.playerListReturnPlayerList.size(), 1u);
    EXPECT_FALSE(data.playerListReturnPlayerList[0].isUsed);
    EXPECT_FALSE(data.playerListReturnPlayerList[0].litePlayerRegister);
    EXPECT_EQ(data.playerListReturnPlayerList[0].identifier, "");
}

TEST(CloudPlayerRecords, NodeListMustBeAnArray)
{
    ns::NodeServerList list;
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"nodeServerListData", node}}, list);
    }),
        "[json.exception.type_error.302] type must be array, but is object");
}
