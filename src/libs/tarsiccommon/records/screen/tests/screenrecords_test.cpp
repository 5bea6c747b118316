/*
 * Checks how the screen records turn into JSON and back. The first test hands one row per listed
 * record to the shared table checker; the other two pin down the exact text written and what
 * reading does with odd numbers, missing keys and wrong types. Reads go into a record that already
 * exists, so several checks fill a member first and then look whether it survived.
 */
#include "records/screen/screenrecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

#include <string>

using json = nlohmann::json;
using testsupport::sampledCase;
using testsupport::sampleOf;

// The three key sets in a row are the keys a default record writes, the keys a read demands and
// the keys a read may miss. The last argument, where given, puts a sample element into a list so
// that the element type is exercised too.
TEST(ScreenRecords, Table)
{
    // Passed both as the written keys and as the optional ones, with an empty set of required keys
    // between them, because a screenshot record may arrive with only some keys or none.
    const std::set<std::string> shotKeys
        = {"sn", "type", "downLoadDirectoryPath", "pictureName", "pictureType", "width", "height"};
    const std::set<std::string> ossKeys
        = {"accessid", "host", "policy", "signature", "expire", "callback", "dir"};
    const std::set<std::string> task = {"type", "orderId", "action", "data"};
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::ScreenLogInfo>("ScreenLogInfo",
            {"screenLogFileName", "screenLogTime", "screenLogUrl", "screenLogFileSize"}, {},
            {"screenLogFileName", "screenLogTime", "screenLogUrl", "screenLogFileSize"}),
        sampledCase<ns::ScreenMonitorDataInfo>("ScreenMonitorDataInfo",
            {"receiveCardMonitorInfo", "monitorCardMonitorInfo"}, {},
            {"receiveCardMonitorInfo", "monitorCardMonitorInfo"}),
        sampledCase<ns::ScreenMonitorData>("ScreenMonitorData", {"screenMonitorData"}, {},
            {"screenMonitorData"},
            {{"screenMonitorData", {sampleOf<ns::ScreenMonitorDataInfo>()}}}),
        sampledCase<ns::ScreenRotationSettingsInfo>(
            "ScreenRotationSettingsInfo", {"rotationValue"}, {"rotationValue"}, {}),
        sampledCase<ns::ScreenRotationSettings>(
            "ScreenRotationSettings", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}),
        sampledCase<ns::ScreenRotationSettingsTaskArray>("ScreenRotationSettingsTaskArray",
            {"type", "action", "data"}, {"type", "action", "data"}, {}),
        sampledCase<ns::ScreenRotationSettingsRequest>("ScreenRotationSettingsRequest",
            {"source", "taskArray"}, {"source", "taskArray"}, {},
            {{"taskArray", {sampleOf<ns::ScreenRotationSettingsTaskArray>()}}}),
        sampledCase<ns::UserInfoDetail>("UserInfoDetail", {"aliasName", "registerAddress"},
            {"aliasName", "registerAddress"}, {}),
        sampledCase<ns::ScreenUserInfo>(
            "ScreenUserInfo", {"sn", "userInfo"}, {"sn", "userInfo"}, {}),
        sampledCase<ns::ScreenshotInfo>("ScreenshotInfo", shotKeys, {}, shotKeys),
        sampledCase<ns::ScreenshotResult>("ScreenshotResult", {"path"}, {"path"}, {}),
        sampledCase<ns::SetScreenShotUploadOssInfo>(
            "SetScreenShotUploadOssInfo", ossKeys, ossKeys, {}),
        sampledCase<ns::SetScreenShotData>("SetScreenShotData", {"sessionID", "uploadOssInfo"},
            {"sessionID", "uploadOssInfo"}, {}),
        sampledCase<ns::SetScreenShot>("SetScreenShot", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}),
        sampledCase<ns::SetScreenShotTaskArray>("SetScreenShotTaskArray", task, task, {}),
        sampledCase<ns::SetScreenShotRequest>("SetScreenShotRequest", {"source", "taskArray"},
            {"source", "taskArray"}, {}, {{"taskArray", {sampleOf<ns::SetScreenShotTaskArray>()}}}),
        sampledCase<ns::receiveCardRegionData>("receiveCardRegionData",
            {"connectedIndex", "portIndex"}, {"connectedIndex", "portIndex"}, {}),
        sampledCase<ns::receiveCardRegionWrapper>("receiveCardRegionWrapper",
            {"receiveCardRegionInfo"}, {"receiveCardRegionInfo"}, {},
            {{"receiveCardRegionInfo", {sampleOf<ns::receiveCardRegionData>()}}}),
        sampledCase<ns::receiveCardRegionRequest>(
            "receiveCardRegionRequest", {"sn", "info"}, {"sn", "info"}, {}),
    };
    testsupport::checkTable(rows);
}

// nlohmann::json keeps object keys sorted by name, so the expected texts run alphabetically and
// not in member order.
TEST(ScreenRecords, WrittenForms)
{
    ns::ScreenshotInfo shot;
    shot.sn = "SN";
    // Only sn is set; the other members still appear, as empty strings and zeros.
    EXPECT_EQ(testsupport::writtenText(shot),
        R"({"downLoadDirectoryPath":"","height":0,"pictureName":"","pictureType":0,"sn":"SN",)"
        R"("type":"","width":0})");
    EXPECT_EQ(testsupport::writtenText(ns::ScreenRotationSettingsTaskArray {"ROTATION", 4, {2}}),
        R"({"action":4,"data":{"rotationValue":2},"type":"ROTATION"})");
    EXPECT_EQ(testsupport::writtenText(ns::receiveCardRegionWrapper {}),
        R"({"receiveCardRegionInfo":[]})");
    ns::SetScreenShotUploadOssInfo oss;
    oss.expire = "1700000000";
    // expire holds digits but is text, and must stay quoted rather than become a JSON number.
    EXPECT_TRUE(json(oss)["expire"].is_string());
}

TEST(ScreenRecords, ReadingRules)
{
    // Numbers are converted the C++ way: fractions are cut toward zero, so -2.5 gives -2, true
    // counts as 1, and 4294967297, which is 2^32 + 1, keeps its low 32 bits and gives 1.
    for (const auto& [value, expected] :
        {std::pair<json, int> {1, 1}, {1.7, 1}, {true, 1}, {-2.5, -2}, {4294967297LL, 1}}) {
        SCOPED_TRACE(value.dump());
        ns::ScreenRotationSettingsInfo info;
        ns::from_json(json {{"rotationValue", value}}, info);
        EXPECT_EQ(info.rotationValue, expected);
    }

    ns::ScreenshotInfo shot;
    shot.width = 640;
    shot.type = "JPG";
    // An empty object must change nothing, and the two-key object after it must change only those
    // two members, so width 640 and type JPG last through both reads.
    ns::from_json(json::object(), shot);
    EXPECT_EQ(shot.width, 640);
    ns::from_json(json::parse(R"({"sn":"S","pictureType":2})"), shot);
    EXPECT_EQ(shot.sn, "S");
    EXPECT_EQ(shot.pictureType, 2);
    EXPECT_EQ(shot.width, 640);
    EXPECT_EQ(shot.type, "JPG");

    ns::ScreenMonitorDataInfo info;
    // Set before a read that carries only the sibling key, to show that a missing nested record is
    // left alone and not reset.
    info.receiveCardMonitorInfo.deviceWorkState = 3;
    ns::from_json(json::parse(R"({"monitorCardMonitorInfo":{}})"), info);
    EXPECT_EQ(info.receiveCardMonitorInfo.deviceWorkState, 3);

    ns::ScreenLogInfo log;
    // Both values need 64 bits: 8589934592 is 2^33 and would become 0 if it were cut to 32 bits.
    ns::from_json(
        json::parse(R"({"screenLogTime":1700000000123,"screenLogFileSize":8589934592})"), log);
    EXPECT_EQ(log.screenLogTime, 1700000000123LL);
    EXPECT_EQ(log.screenLogFileSize, 8589934592LL);
    // true is rejected here although rotationValue accepts it, because the library's conversion to
    // its own 64-bit integer type has no boolean case, while the one for other integer types does.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"screenLogTime", true}}, log);
    }),
        "[json.exception.type_error.302] type must be number, but is boolean");

    ns::ScreenUserInfo user;
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json::parse(R"({"sn":"S","userInfo":{"registerAddress":{}}})"), user);
    }),
        testsupport::missingKeyText("aliasName"));
}
