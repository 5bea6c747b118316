/*
 * Checks the strict reading of the LoRa records: a missing key or a value of the wrong type
 * throws, and the tests pin the exact message. The same key sets feed the table cases and serve as
 * the required keys.
 */
#include "records/lora/lorarecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::sampledCase;

namespace {

const std::set<std::string> switches
    = {"timeEnable", "brightnessEnable", "volumeEnable", "environmentalMonitoring"};
const std::set<std::string> loraKeys
    = {"address", "channel", "enable", "groupId", "mode", "regulation"};

const testsupport::RecordCase cases[] = {
    sampledCase<ns::Regulation>("Regulation", switches, switches, {}),
    sampledCase<ns::LoraData>("LoraData", loraKeys, loraKeys, {}, {{"mode", "MASTER"}}),
};

} // namespace

TEST(LoraRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    testsupport::checkWriterTargets<ns::LoraData>("LoraData");
}

TEST(LoraRecords, RegulationTakesBooleansOnly)
{
    ns::Regulation regulation;
    // The number 1 is not taken as true, so this first switch fails the read although the other
    // three are valid.
    const json input = {{"timeEnable", 1}, {"brightnessEnable", true}, {"volumeEnable", true},
        {"environmentalMonitoring", false}};
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(input, regulation); }),
        "[json.exception.type_error.302] type must be boolean, but is number");

    ns::LoraData lora;
    // "regulation" holds one of its four switches. Fields are read in declared order, so the error
    // names "brightnessEnable", the first one missing.
    json nested = {{"address", 1}, {"channel", 2}, {"enable", true}, {"groupId", "g"},
        {"mode", "SLAVE"}, {"regulation", {{"timeEnable", true}}}};
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(nested, lora); }),
        "[json.exception.out_of_range.403] key 'brightnessEnable' not found");
}
