/*
 * Checks that a manual power request survives reading and writing, from the host's outer record
 * down to a single switch order. The sample order and card below are shared by the table cases and
 * the request test.
 */
#include "records/manualpower/manualpowerrecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::sampledCase;

namespace {

const json order = {{"action", 1}, {"powerIndex", 2}, {"type", "POWER"}};
// The inner braces make a list with one order, which is the shape that "conditions" needs.
const json cardData = {{"conditions", {order}}, {"portIndex", 1}, {"connectIndex", 3}};

const testsupport::RecordCase cases[] = {
    sampledCase<ns::ManualPowerSwitchStatusData>("ManualPowerSwitchStatusData",
        {"conditions", "portIndex", "connectIndex"}, {},
        {"conditions", "portIndex", "connectIndex"}, {{"conditions", {order}}}),
    sampledCase<ns::ManualPowerSwitchStatus>("ManualPowerSwitchStatus", {"type", "source", "data"},
        {}, {"type", "source", "data"}, {{"data", {cardData}}}),
    sampledCase<ns::ManualPowerSwitchStatusInfo>("ManualPowerSwitchStatusInfo", {"sn", "data"}, {},
        {"sn", "data"}, {{"data", {{"data", {cardData}}}}}),
};

} // namespace

TEST(ManualPowerRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    testsupport::checkWriterTargets<ns::ManualPowerSwitchStatusInfo>("ManualPowerSwitchStatusInfo");
}

TEST(ManualPowerRecords, RequestIsWrittenForTheTerminal)
{
    ns::ManualPowerSwitchStatusInfo info;
    ns::from_json(
        json {{"sn", "S1"}, {"data", {{"type", "FUNCTION_CARD"}, {"data", {cardData}}}}}, info);
    ASSERT_EQ(info.data.data.size(), 1u);
    ASSERT_EQ(info.data.data[0].conditions.size(), 1u);
    EXPECT_EQ(info.data.data[0].conditions[0].powerIndex, 2);
    json out;
    // Just the inner record is written, so the result has no "sn". Its card must equal the sample
    // exactly, which means that a further key written for a card or an order would fail this
    // comparison.
    ns::to_json(out, info.data);
    EXPECT_EQ(out["data"][0], cardData);
    EXPECT_EQ(out["type"], "FUNCTION_CARD");
}
