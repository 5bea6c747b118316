/*
 * Checks the two optical-failure records with the shared table and then the points where they
 * differ, which come from the number type of the brightness.
 */
#include "records/opticalfailure/opticalfailurerecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::sampledCase;

namespace {

const testsupport::RecordCase cases[] = {
    sampledCase<ns::OpticalFailureInfo>(
        "OpticalFailureInfo", {"enable", "screenBrightness"}, {"enable", "screenBrightness"}, {}),
    sampledCase<ns::OpticalFailureInfoInt>("OpticalFailureInfoInt", {"enable", "screenBrightness"},
        {"enable", "screenBrightness"}, {}),
};

} // namespace

TEST(OpticalFailureRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
}

TEST(OpticalFailureRecords, StartValuesAndConversions)
{
    // The dump tells the types apart: the double prints as -1.0 and the integer as -1.
    json j;
    ns::to_json(j, ns::OpticalFailureInfo {});
    EXPECT_EQ(j.dump(), R"({"enable":false,"screenBrightness":-1.0})");
    json k;
    ns::to_json(k, ns::OpticalFailureInfoInt {});
    EXPECT_EQ(k.dump(), R"({"enable":false,"screenBrightness":-1})");

    ns::OpticalFailureInfoInt whole;
    ns::from_json(json::parse(R"({"enable":true,"screenBrightness":30.7})"), whole);
    // The conversion cuts off the fraction and does not round, so 30.7 gives 30.
    EXPECT_EQ(whole.screenBrightness, 30);
    // The JSON library converts a boolean to a 32-bit integer, so true reads as 1.
    ns::from_json(json::parse(R"({"enable":true,"screenBrightness":true})"), whole);
    EXPECT_EQ(whole.screenBrightness, 1);

    // For a double the same library accepts numbers only, so the value that gave 1 above fails
    // here.
    ns::OpticalFailureInfo fraction;
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json::parse(R"({"enable":true,"screenBrightness":true})"), fraction);
    }),
        "[json.exception.type_error.302] type must be number, but is boolean");
}
