/*
 * Checks how the receiving-card records read and write JSON. The table runs each record through
 * the shared helpers with its required and optional keys. The later tests pin the exact spelling
 * of the position keys, what happens to existing values when a key is absent at the outer or the
 * inner level, and the start values of list elements.
 */
#include "records/receivingcard/receivingcardrecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::sampledCase;

namespace {

const std::set<std::string> regionKeys = {"senderIndex", "portIndex", "connectIndex", "X", "Y",
    "XInPort", "YInPort", "width", "height", "rowIndexInScreen", "colIndexInScreen"};

// Builds a card with a different number under each key, so a mix-up of two members would show. The
// set is sorted with capitals first, so X gets 1, XInPort 2, Y 3 and so on up to width with 11.
json regionElement()
{
    json element;
    int n = 1;
    for (const auto& key : regionKeys)
        element[key] = n++;
    return element;
}

// The initialiser calls regionElement, which walks regionKeys, so that set must be defined above
// this table to be filled in time.
const testsupport::RecordCase cases[] = {
    sampledCase<ns::ReceiveCardRegionInfoData>(
        "ReceiveCardRegionInfoData", regionKeys, {}, regionKeys),
    sampledCase<ns::ReceiveCardRegionInfo>("ReceiveCardRegionInfo", {"receiveCardRegionInfo"}, {},
        {"receiveCardRegionInfo"}, {{"receiveCardRegionInfo", {regionElement()}}}),
    sampledCase<ns::ReceiveCardInfo>("ReceiveCardInfo", {"status", "data"}, {}, {"status", "data"},
        {{"data", {{"receiveCardRegionInfo", {regionElement()}}}}}),
    sampledCase<ns::ReceiveCardMonitorInfos>("ReceiveCardMonitorInfos", {"status", "data"}, {},
        {"status", "data"},
        {{"data",
            {{"screenMonitorData",
                {{{"receiveCardMonitorInfo", {{"deviceWorkState", 1}}},
                    {"monitorCardMonitorInfo", {{"deviceWorkState", 2}}}}}}}}}),
    sampledCase<ns::RecvCardFileData>(
        "RecvCardFileData", {"sn", "filePath", "fileName"}, {"sn", "filePath", "fileName"}, {}),
    sampledCase<ns::RecvCardFileInfo>("RecvCardFileInfo", {"uri"}, {"uri"}, {}),
};

} // namespace

TEST(ReceivingCardRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    testsupport::checkWriterTargets<ns::ReceiveCardMonitorInfos>("ReceiveCardMonitorInfos");
}

TEST(ReceivingCardRecords, CapitalPositionKeys)
{
    ns::ReceiveCardRegionInfoData card;
    // Keys are matched by case: "x" and "xInPort" are passed over, so X takes 1 and XInPort stays
    // 0.
    ns::from_json(json::parse(R"({"x":5,"xInPort":6,"X":1})"), card);
    EXPECT_EQ(card.X, 1);
    EXPECT_EQ(card.XInPort, 0);
    json j;
    ns::to_json(j, card);
    std::vector<std::string> order;
    for (const auto& item : j.items())
        order.push_back(item.key());
    // The writer's keys come out in sorted order, not in the order of the fields, because the JSON
    // object keeps its keys sorted.
    EXPECT_EQ(order,
        (std::vector<std::string> {"X", "XInPort", "Y", "YInPort", "colIndexInScreen",
            "connectIndex", "height", "portIndex", "rowIndexInScreen", "senderIndex", "width"}));
}

TEST(ReceivingCardRecords, NestedListReadFreshOrKept)
{
    ns::ReceiveCardInfo info;
    info.status = 4;
    info.data.receiveCardRegionInfo.resize(3);
    // The status is absent and keeps 4, but "data" is present, so the nested record is read
    // afresh: its empty object drops the three old cards.
    ns::from_json(json::parse(R"({"data":{}})"), info);
    EXPECT_EQ(info.status, 4);
    EXPECT_TRUE(info.data.receiveCardRegionInfo.empty());

    info.data.receiveCardRegionInfo.resize(2);
    // Now "data" itself is absent, and the two cards stay.
    ns::from_json(json::parse(R"({"status":2})"), info);
    EXPECT_EQ(info.status, 2);
    EXPECT_EQ(info.data.receiveCardRegionInfo.size(), 2u);

    ns::ReceiveCardRegionInfo region;
    region.receiveCardRegionInfo.resize(1);
    // Read directly, an absent list key keeps the old card, unlike the nested read above. A null
    // is not the same as an absent key and fails.
    ns::from_json(json::object(), region);
    EXPECT_EQ(region.receiveCardRegionInfo.size(), 1u);
    EXPECT_EQ(jsonFailure(
                  [&] { ns::from_json(json::parse(R"({"receiveCardRegionInfo":null})"), region); }),
        "[json.exception.type_error.302] type must be array, but is null");
}

TEST(ReceivingCardRecords, MonitorDataAndFileRecords)
{
    ns::ReceiveCardMonitorInfos infos;
    ns::from_json(json::parse(R"({"status":1,"data":{"screenMonitorData":[
        {"receiveCardMonitorInfo":{"deviceWorkState":3}}]}})"),
        infos);
    ASSERT_EQ(infos.data.screenMonitorData.size(), 1u);
    EXPECT_EQ(infos.data.screenMonitorData[0].receiveCardMonitorInfo.deviceWorkState, 3);
    // The second part is missing from the input, so its number keeps the initial 0.
    EXPECT_EQ(infos.data.screenMonitorData[0].monitorCardMonitorInfo.deviceWorkState, 0);

    ns::RecvCardFileData file;
    // A required key only has to be present; an empty serial number is accepted.
    ns::from_json(json::parse(R"({"sn":"","filePath":"/tmp/rc.rcfg","fileName":"rc.rcfg"})"), file);
    EXPECT_EQ(file.sn, "");
    file.sn = "T2";
    json j;
    ns::to_json(j, file);
    EXPECT_EQ(j.dump(), R"({"fileName":"rc.rcfg","filePath":"/tmp/rc.rcfg","sn":"T2"})");
}

TEST(ReceivingCardRecords, ElementsWithoutNumbersStartAtZero)
{
    ns::ReceiveCardRegionInfo region;
    ns::from_json(json::parse(R"({"receiveCardRegionInfo":[{"width":64}]})"), region);
    ASSERT_EQ(region.receiveCardRegionInfo.size(), 1u);
    json j;
    ns::to_json(j, region.receiveCardRegionInfo[0]);
    // Just the width was given, so the other ten numbers must come out as 0, which shows that a
    // new element starts from its initial values.
    for (const auto& item : j.items())
        EXPECT_EQ(item.value(), item.key() == "width" ? 64 : 0) << item.key();
}
