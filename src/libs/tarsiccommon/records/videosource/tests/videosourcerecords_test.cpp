/*
 * Checks the records that switch a video source, describe its settings and report its state. A
 * table covers the keys of the records that can be read and written, and the keyed command is
 * compared as written text. The longest test follows the conditions list through objects, texts,
 * repeated reads and failures, and the last one pins down an oddly spelled key that both reader
 * and writer use.
 */
#include "records/videosource/videosourcerecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using json = nlohmann::json;
using testsupport::sampledCase;
using testsupport::sampleOf;

namespace {

// The settings may lack these keys when read, but all of them are written; the state keys below
// are required as well as written.
const std::set<std::string> kInfoKeys
    = {"conditions", "isScale", "offsetX", "offsetY", "source", "type", "videoMode", "videoSource"};
const std::set<std::string> kStateKeys
    = {"enable", "isScale", "offsetX", "offsetY", "orderId", "videoMode", "videoSource"};
const std::set<std::string> kReplyTask
    = {"action", "data", "errorCode", "orderId", "status", "type"};

} // namespace

TEST(VideoSourceRecords, Table)
{
    // Each row gives the written, the required and the optional keys, in that order. Commands and
    // replies require their keys, while the settings and their conditions treat them as optional.
    // List fields get sample elements through the last argument.
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::VideoSetData>("VideoSetData", {"videoSource"}, {"videoSource"}, {}),
        sampledCase<ns::VideoSetRequset>("VideoSetRequset", {"data", "sn"}, {"data", "sn"}, {}),
        sampledCase<ns::VedioCondition>(
            "VedioCondition", {"cron", "enable", "source"}, {}, {"cron", "enable", "source"}),
        sampledCase<ns::VideoSourceInfo>("VideoSourceInfo", kInfoKeys, {}, kInfoKeys,
            {{"conditions", {sampleOf<ns::VedioCondition>(), sampleOf<ns::VedioCondition>()}}}),
        sampledCase<ns::VideoSourceCtrlInfo>(
            "VideoSourceCtrlInfo", {"sn", "videdSourceInfo"}, {}, {"sn", "videdSourceInfo"}),
        sampledCase<ns::VideoStatusResponseData>(
            "VideoStatusResponseData", kStateKeys, kStateKeys, {}),
        sampledCase<ns::VideoStatusResponseTask>(
            "VideoStatusResponseTask", kReplyTask, kReplyTask, {}),
        sampledCase<ns::VideoStatusResponseInfo>("VideoStatusResponseInfo", {"taskArray"},
            {"taskArray"}, {}, {{"taskArray", {sampleOf<ns::VideoStatusResponseTask>()}}}),
    };
    testsupport::checkTable(rows);
}

TEST(VideoSourceRecords, KeyedCommandSwitchIsWrittenOnly)
{
    ns::VideoSetRequestFor0x99 request;
    request.source = {1, 2};
    // Filled by position: type, orderId -1, action 4 and data with videoSource 3. The negative
    // order number must be written unchanged.
    request.taskArray.push_back({"VIDEO_SOURCE", -1, 4, {3}});
    EXPECT_EQ(testsupport::writtenText(request),
        R"({"source":{"platform":2,"type":1},"taskArray":[{"action":4,"data":{"videoSource":3},)"
        R"("orderId":-1,"type":"VIDEO_SOURCE"}]})");
    // An untouched request still writes both keys, with the list as [] and not as null.
    EXPECT_EQ(testsupport::writtenText(ns::VideoSetRequestFor0x99 {}),
        R"({"source":{"platform":0,"type":0},"taskArray":[]})");
    testsupport::checkWriterTargets<ns::VideoSetTaskFor0x99>("VideoSetTaskFor0x99");
    testsupport::checkWriterTargets<ns::VideoSetRequestFor0x99>("VideoSetRequestFor0x99");
}

TEST(VideoSourceRecords, ConditionsComeAsObjectsOrTexts)
{
    const json condition = {{"cron", "0 0 8 * * ?"}, {"source", 2}, {"enable", true}};
    ns::VideoSourceInfo fromObject;
    // The same condition is read once as an object and once as its JSON text; the two records must
    // be written alike.
    ns::from_json(json {{"conditions", {condition}}}, fromObject);
    ns::VideoSourceInfo fromText;
    ns::from_json(json {{"conditions", {condition.dump()}}}, fromText);
    ASSERT_EQ(fromObject.conditions.size(), 1u);
    EXPECT_EQ(json(fromObject), json(fromText));
    EXPECT_EQ(fromObject.conditions[0].cron, "0 0 8 * * ?");
    EXPECT_EQ(fromObject.conditions[0].source, 2);

    // Read conditions are added to the list.
    ns::from_json(json {{"conditions", {condition}}}, fromObject);
    EXPECT_EQ(fromObject.conditions.size(), 2u);
    // A missing key and a null both leave the list as it was; neither clears the two conditions
    // already read.
    ns::from_json(json::object(), fromObject);
    EXPECT_EQ(fromObject.conditions.size(), 2u);
    ns::from_json(json {{"conditions", nullptr}}, fromObject);
    EXPECT_EQ(fromObject.conditions.size(), 2u);

    ns::VideoSourceInfo numbers;
    // A number as an element is no error: it adds a condition in its start state, so the list
    // grows by one.
    ns::from_json(json {{"conditions", {5}}}, numbers);
    ASSERT_EQ(numbers.conditions.size(), 1u);
    EXPECT_EQ(numbers.conditions[0].source, 0);
    EXPECT_FALSE(numbers.conditions[0].enable);

    ns::VideoSourceInfo failing;
    // Elements are appended one by one, so the valid first condition is already in the list when
    // the second throws. The error names column 2 because "n" could still begin null, and the "o"
    // after it cannot.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"conditions", {condition, "not json"}}}, failing);
    }),
        "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error while "
        "parsing value - invalid literal; last read: 'no'");
    ASSERT_EQ(failing.conditions.size(), 1u) << "conditions read before the failing text stay";
    EXPECT_EQ(failing.conditions[0].cron, "0 0 8 * * ?");
    // An array as an element is neither an object nor a text. It is refused as a wrong text,
    // unlike the number above.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"conditions", {json::array({1})}}}, failing);
    }),
        "[json.exception.type_error.302] type must be string, but is array");
    // A boolean in place of the whole list fails in the same way, whereas a null there is passed
    // over.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"conditions", true}}, failing);
    }),
        "[json.exception.type_error.302] type must be string, but is boolean");
    EXPECT_EQ(json(ns::VideoSourceInfo {})["conditions"], json::array());
}

TEST(VideoSourceRecords, SettingsKeyIsSpelledAsSent)
{
    ns::VideoSourceCtrlInfo info;
    // A start value other than 0 shows whether the next read touches the settings.
    info.videdSourceInfo.videoMode = 2;
    // The regular spelling is an unknown key: sn is read, but videoMode stays 2. With the record's
    // own spelling the next read changes it to 7.
    ns::from_json(json::parse(R"({"sn":"S","videoSourceInfo":{"videoMode":7}})"), info);
    EXPECT_EQ(info.sn, "S");
    EXPECT_EQ(info.videdSourceInfo.videoMode, 2);
    ns::from_json(json::parse(R"({"videdSourceInfo":{"videoMode":7}})"), info);
    EXPECT_EQ(info.videdSourceInfo.videoMode, 7);
    EXPECT_TRUE(json(info).contains("videdSourceInfo"));
}
