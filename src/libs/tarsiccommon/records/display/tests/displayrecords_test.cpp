/*
 * Checks the display and rotation records by reading small JSON values into them and comparing the
 * members, the written text and the library's exact error messages. A table covers the keys of the
 * records; the other tests follow the field rate that is not read, the narrowing of the error code
 * and a missing nested object. The two sample elements are shared constants, so a test that alters
 * one works on its own copy.
 */
#include "records/display/displayrecords.h"

#include "recordnullcheck.h"

#include <gtest/gtest.h>

#include <cstdint>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::nullCase;
using testsupport::written;

namespace {

const json displayTask = {{"type", "DISPLAY_INFO"}, {"action", 5}, {"status", 0},
    {"data", {{"width", 1920}, {"height", 1080}, {"rotation", 90}}}};
const json rotationTask = {{"type", "ROTATION"}, {"action", 5}, {"status", 0}, {"errorCode", 0},
    {"data", {{"rotationValue", 180}}}};

// fieldRate stands in the full key list of EDIDInfo but in neither the required nor the optional
// one, because it is written without being read. The two replies get a complete sample element for
// taskArray, since an element lacking a required key would fail the whole read.
const testsupport::NullCase cases[] = {
    nullCase<ns::EDIDInfo>("EDIDInfo", {"width", "height", "fieldRate"}, {"width", "height"}, {}),
    nullCase<ns::EDIDControl>("EDIDControl", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}),
    nullCase<ns::GetDisplayInfoResponseData>("GetDisplayInfoResponseData",
        {"width", "height", "rotation"}, {"width", "height", "rotation"}, {}),
    nullCase<ns::GetDisplayInfoResponseTaskArray>("GetDisplayInfoResponseTaskArray",
        {"type", "action", "status", "data"}, {"type", "action", "status", "data"}, {}),
    nullCase<ns::GetDisplayInfoResponse>("GetDisplayInfoResponse", {"currentTime", "taskArray"},
        {"taskArray"}, {"currentTime"}, {}, {{"taskArray", {displayTask}}}),
    nullCase<ns::GetRotationData>("GetRotationData", {"rotationValue"}, {"rotationValue"}, {}),
    nullCase<ns::GetRotationTaskArray>("GetRotationTaskArray",
        {"type", "action", "status", "errorCode", "data"},
        {"type", "action", "status", "errorCode", "data"}, {}),
    nullCase<ns::GetRotationResponse>("GetRotationResponse", {"currentTime", "taskArray"},
        {"taskArray"}, {"currentTime"}, {}, {{"taskArray", {rotationTask}}}),
};

} // namespace

TEST(DisplayRecords, Table)
{
    for (const auto& c : cases)
        testsupport::checkNullCase(c);
}

TEST(DisplayRecords, EdidFieldRateIsNeverRead)
{
    ns::EDIDControl request;
    ns::from_json(
        json::parse(R"({"sn":"SN1","taskInfo":{"width":1920,"height":1080,"fieldRate":30}})"),
        request);
    EXPECT_EQ(request.taskInfo.fieldRate, 60);
    EXPECT_EQ(written(request.taskInfo).dump(), R"({"fieldRate":60,"height":1080,"width":1920})");

    // Even a record that was given another rate gets the start value back from a request,
    // since the nested timing is read into a fresh record.
    request.taskInfo.fieldRate = 50;
    ns::from_json(json::parse(R"({"sn":"SN1","taskInfo":{"width":1,"height":2}})"), request);
    EXPECT_EQ(request.taskInfo.fieldRate, 60);

    // Read on its own, the timing keeps whatever rate it held.
    ns::EDIDInfo info;
    info.fieldRate = 50;
    // Text would raise 302 if it were converted to a number; mode none skips the look-up
    // altogether, so neither the value nor its kind matters.
    ns::from_json(json::parse(R"({"width":1,"height":2,"fieldRate":"bad"})"), info);
    EXPECT_EQ(info.fieldRate, 50);

    // The absent height reads as null and fails in the number conversion, hence 302 and not the
    // 403 of a missing key.
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json::parse(R"({"sn":"SN1","taskInfo":{"width":1920}})"), request);
    }),
        "[json.exception.type_error.302] type must be number, but is null");
}

TEST(DisplayRecords, RotationErrorCodeKeepsSixteenBits)
{
    struct Case {
        json code;
        std::int16_t held;
    };
    // Integers keep their low 16 bits: 65349 - 65536 = -187, and 65552 wraps to 16. A boolean
    // becomes 0 or 1, and 2.9 takes the floating path, which cuts the fraction.
    for (const Case& c : {Case {65349, -187}, Case {65535, -1}, Case {65379, -157}, Case {0, 0},
             Case {-1, -1}, Case {65536 + 16, 16}, Case {true, 1}, Case {2.9, 2}}) {
        json element = rotationTask;
        element["errorCode"] = c.code;
        ns::GetRotationTaskArray task;
        ns::from_json(element, task);
        EXPECT_EQ(task.errorCode, c.held) << c.code.dump();
        const json out = written(task);
        EXPECT_TRUE(out["errorCode"].is_number_integer());
        EXPECT_EQ(out["errorCode"], c.held) << c.code.dump();
    }
}

TEST(DisplayRecords, DisplayReplyNeedsData)
{
    json element = displayTask;
    element.erase("data");
    ns::GetDisplayInfoResponseTaskArray task;
    // The absent data reads as null, and the nested reader then looks up width in that null, which
    // is the 305 of operator[] on a value that is no object.
    EXPECT_EQ(jsonFailure([&] { ns::from_json(element, task); }),
        "[json.exception.type_error.305] cannot use operator[] with a string argument with null");
    ns::GetDisplayInfoResponse reply;
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"taskArray", {element}}}, reply);
    }),
        "[json.exception.type_error.305] cannot use operator[] with a string argument with null");
    EXPECT_TRUE(reply.taskArray.empty()) << "a failed list leaves the member as it was";

    // With no currentTime sent the optional member keeps its empty start value, and the read still
    // succeeds.
    ns::from_json(json {{"taskArray", {displayTask}}}, reply);
    EXPECT_EQ(reply.currentTime, "");
    ASSERT_EQ(reply.taskArray.size(), 1u);
    EXPECT_EQ(
        written(reply.taskArray[0].data).dump(), R"({"height":1080,"rotation":90,"width":1920})");
    EXPECT_FALSE(written(reply.taskArray[0]).contains("errorCode"));
}
