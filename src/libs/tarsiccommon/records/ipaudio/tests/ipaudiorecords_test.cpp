/*
 * Checks how the IP-audio records are read and written. Shared JSON samples are nested into each
 * other, from one medium up to a whole policy, and feed a table of record cases that the first
 * test runs through common helpers. The remaining tests pin what the table does not spell out: an
 * absent against a null gender, number conversions, and the layout of the keyed-command body.
 */
#include "records/ipaudio/ipaudiorecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::sampledCase;

namespace {

// The tests below rely on these values: the size 1024 and the content address are asserted again
// after reading. Code that needs a variant copies the sample first, as the object is const and
// shared.
const json medium = {{"id", 1}, {"mid", 2}, {"name", "a.mp3"}, {"type", "AUDIO"}, {"md5", "00ff"},
    {"size", 1024}, {"content", "ftp://127.0.0.1/a.mp3"}, {"gender", "female"}};
const json policy = {{"endType", "TIMES"}, {"endValue", "3"}};
// The braces around medium make a list of one element. The volume is an integer here, though the
// record holds a float.
const json playOrder
    = {{"operate", "PLAY"}, {"volume", 60}, {"mediaList", {medium}}, {"policy", policy}};
const json condition = {{"operate", "PLAY"}, {"priority", 1}, {"mediaList", {medium}},
    {"policy", policy}, {"cron", {"0 0 8 * * ?"}}, {"enable", true}, {"volume", 40}};
const json timedPolicy = {{"callback", "http://127.0.0.1/cb"}, {"conditions", {condition}}};
const std::set<std::string> taskKeys = {"type", "orderId", "action", "data"};

// Each row names a record, then gives its full key set, the required keys and the optional ones.
// IpAudioMediaList shows the split: eight keys, seven required, and gender alone optional. The
// last argument, where present, supplies a filled value for keys such as mediaList or data, so
// that nested records are exercised with real content.
const testsupport::RecordCase cases[] = {
    sampledCase<ns::IpAudioMediaList>("IpAudioMediaList",
        {"id", "mid", "name", "type", "md5", "size", "content", "gender"},
        {"id", "mid", "name", "type", "md5", "size", "content"}, {"gender"}),
    sampledCase<ns::IpAudioPolicy>(
        "IpAudioPolicy", {"endType", "endValue"}, {"endType", "endValue"}, {}),
    sampledCase<ns::IpAudioData>("IpAudioData", {"operate", "volume", "mediaList", "policy"},
        {"operate", "volume", "mediaList", "policy"}, {}, {{"mediaList", {medium}}}),
    sampledCase<ns::IpAudioDataConditions>("IpAudioDataConditions",
        {"operate", "priority", "mediaList", "policy", "cron", "enable", "volume"},
        {"operate", "priority", "mediaList", "policy", "cron", "enable", "volume"}, {},
        {{"mediaList", {medium}}, {"cron", {"0 0 8 * * ?"}}}),
    sampledCase<ns::IpAudioDataInfo>(
        "IpAudioDataInfo", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}, {{"taskInfo", playOrder}}),
    sampledCase<ns::IpAudioDataPolicy>("IpAudioDataPolicy", {"callback", "conditions"},
        {"callback", "conditions"}, {}, {{"conditions", {condition}}}),
    sampledCase<ns::IpAudioDataPolicyInfo>("IpAudioDataPolicyInfo", {"sn", "taskInfo"},
        {"sn", "taskInfo"}, {}, {{"taskInfo", timedPolicy}}),
    sampledCase<ns::IpAudioDataPolicyTaskArray>(
        "IpAudioDataPolicyTaskArray", taskKeys, taskKeys, {}, {{"data", timedPolicy}}),
    sampledCase<ns::IpAudioDataPolicyRequestInfo>("IpAudioDataPolicyRequestInfo",
        {"source", "taskArray"}, {"source", "taskArray"}, {},
        {{"taskArray",
            {{{"type", "AUDIO_POLICY"}, {"orderId", 1}, {"action", 2}, {"data", timedPolicy}}}}}),
    sampledCase<ns::IpAudioTaskArray>(
        "IpAudioTaskArray", taskKeys, taskKeys, {}, {{"data", playOrder}}),
    sampledCase<ns::IpAudioRequestInfo>("IpAudioRequestInfo", {"source", "taskArray"},
        {"source", "taskArray"}, {},
        {{"taskArray",
            {{{"type", "AUDIO_PLAY"}, {"orderId", 1}, {"action", 2}, {"data", playOrder}}}}}),
};

} // namespace

TEST(IpAudioRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    testsupport::checkWriterTargets<ns::IpAudioRequestInfo>("IpAudioRequestInfo");
}

// Separates a missing key from a null one: the first is skipped by the optional read, the second
// reaches the string conversion and throws.
TEST(IpAudioRecords, GenderIsOptionalButNotNullable)
{
    json element = medium;
    element.erase("gender");
    ns::IpAudioData order;
    json input = playOrder;
    // json::array spells out a list of one element; plain braces around a single json value can be
    // taken as a copy of that value.
    input["mediaList"] = json::array({element});
    ns::from_json(input, order);
    ASSERT_EQ(order.mediaList.size(), 1u);
    // The element is built afresh for the list, so the skipped key leaves the member at its empty
    // default.
    EXPECT_EQ(order.mediaList[0].gender, "");
    EXPECT_EQ(order.mediaList[0].size, 1024);

    element["gender"] = nullptr;
    input["mediaList"] = json::array({element});
    // The same order is read into again, so the check after this one can see what a failed read
    // does to a list that was already filled.
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(input, order); }),
        "[json.exception.type_error.302] type must be string, but is null");
    EXPECT_EQ(order.mediaList.size(), 1u) << "a failed element leaves the list as it was";
}

TEST(IpAudioRecords, VolumeAndPriorityConversions)
{
    ns::IpAudioData order;
    order.volume = 60;
    json written;
    ns::to_json(written, order);
    // The member is a float, so the writer stores a JSON float even for a whole number, and 60
    // does not turn into an integer.
    EXPECT_TRUE(written["volume"].is_number_float());
    EXPECT_EQ(written["volume"].get<double>(), 60.0);

    json input = playOrder;
    // The JSON library converts a boolean to a number when a float is asked for, so true replaces
    // the earlier 60 with 1.
    input["volume"] = true;
    ns::from_json(input, order);
    EXPECT_EQ(order.volume, 1.0f);

    ns::IpAudioDataConditions cond;
    cond.priority = 1;
    json c;
    ns::to_json(c, cond);
    EXPECT_TRUE(c["priority"].is_number_integer());
    EXPECT_EQ(c["priority"], 1);
    json in = condition;
    // A fractional number is accepted for an integer member and cut towards zero, not rounded: 2.9
    // gives 2.
    in["priority"] = 2.9;
    ns::from_json(in, cond);
    EXPECT_EQ(cond.priority, 2);
}

// Writes a full play order, looks at the result at three depths, then reads it back and writes it
// again.
TEST(IpAudioRecords, KeyedCommandBodyShape)
{
    ns::IpAudioRequestInfo request;
    request.source = {1, 2};
    ns::IpAudioTaskArray task;
    task.type = "AUDIO_PLAY";
    task.orderId = 4;
    task.action = 1;
    // The unqualified call finds the reader through the type of task.data, which lives in ns.
    from_json(playOrder, task.data);
    request.taskArray.push_back(task);
    json j;
    ns::to_json(j, request);
    // The two values set above are type first, then platform, so {1, 2} means type 1 and platform
    // 2. Comparing json objects does not depend on key order.
    EXPECT_EQ(j["source"], (json {{"platform", 2}, {"type", 1}}));
    ASSERT_EQ(j["taskArray"].size(), 1u);
    EXPECT_EQ(j["taskArray"][0]["data"]["mediaList"][0]["content"], "ftp://127.0.0.1/a.mp3");

    ns::IpAudioRequestInfo back;
    ns::from_json(j, back);
    json again;
    ns::to_json(again, back);
    // The records define no equality operator, so the round trip is judged by comparing the two
    // written forms.
    EXPECT_EQ(again, j);
}
