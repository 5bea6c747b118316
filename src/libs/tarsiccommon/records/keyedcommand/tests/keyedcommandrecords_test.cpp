/*
 * Pins the exact JSON text and the exact failure messages of the keyed-command records. Writers
 * are compared as whole strings, which also catches an extra or missing key; readers are fed small
 * literals, with readFailure turning a thrown JSON error into text. The later tests follow
 * GetTaskArray, where type picks the nested record and status decides how much is written.
 */
#include "records/keyedcommand/keyedcommandrecords.h"

#include "recordio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using json = nlohmann::json;
using testsupport::writtenText;

namespace {

// Parses the text and reads it into the caller's record, returning the exception text or "no
// failure". Parse errors are caught as well, so a malformed literal would show up as a differing
// message. The record is passed by reference and may be partly filled after a failure, because
// fields read before the failing one keep their new values.
template <class R> std::string readFailure(const char* text, R& record)
{
    try {
        ns::from_json(json::parse(text), record);
    } catch (const json::exception& e) {
        return e.what();
    }
    return "no failure";
}

// One object serves as data for both settings records: "server" belongs to the NTP settings,
// groupId and regulation to the LoRa settings, and enable to both. A reader that chose the wrong
// record would therefore fill visible fields rather than fail.
const char kLoraObject[]
    = R"({"address":3,"channel":4,"enable":true,"groupId":"g","mode":"SLAVE",)"
      R"("regulation":{"brightnessEnable":true,"environmentalMonitoring":false,)"
      R"("timeEnable":true,"volumeEnable":false},"server":"ntp.invalid"})";

} // namespace

TEST(KeyedCommandRecords, KeyedReadRequestIsWrittenAsSent)
{
    ns::GetFuncDataFor0x99 request;
    request.source = {0, 2};
    // The aggregate order is type, orderId, action, which differs from the alphabetical order in
    // the written text.
    request.taskArray.push_back({"REBOOT_POLICY", -1, 5});
    EXPECT_EQ(writtenText(request),
        R"({"source":{"platform":2,"type":0},)"
        R"("taskArray":[{"action":5,"orderId":-1,"type":"REBOOT_POLICY"}]})");

    ns::GetVolumeRequestDataFor0x99 host;
    host.sn = "SN1";
    host.data.source = {1, 2};
    host.data.taskArray.push_back({"VOLUME", -1, 5});
    const std::string text = writtenText(host);
    EXPECT_EQ(text,
        R"({"data":{"source":{"platform":2,"type":1},"taskArray":[{"action":5,)"
        R"("orderId":-1,"type":"VOLUME"}]},"sn":"SN1"})");
    ns::GetVolumeRequestDataFor0x99 back;
    // The host request is read into a fresh record and written again, so the nested data record is
    // covered in both directions.
    ns::from_json(json::parse(text), back);
    EXPECT_EQ(writtenText(back), text);
}

// The order id is left out for one exact key text, and near misses must keep it.
TEST(KeyedCommandRecords, SensorSupportTaskHasNoOrderId)
{
    struct Case {
        const char* type;
        bool orderId;
    };
    // The near misses vary letter case, a leading space, a trailing space and an extra letter, so
    // trimming, case folding or a prefix match in the writer's condition would each break a row.
    for (const Case& c : {Case {"SUPPORT_SENSOR_INFO", false}, Case {"support_sensor_info", true},
             Case {" SUPPORT_SENSOR_INFO", true}, Case {"SUPPORT_SENSOR_INFO ", true},
             Case {"SUPPORT_SENSOR_INFOS", true}, Case {"REBOOT", true}}) {
        json j;
        ns::to_json(j, ns::TaskArrayFor0x99 {c.type, -1, 5});
        EXPECT_EQ(j.contains("orderId"), c.orderId) << c.type;
        EXPECT_EQ(j.at("action"), 5);
        EXPECT_EQ(j.at("type"), c.type);
    }
}

TEST(KeyedCommandRecords, TaskArrayFor0x99ReaderRequiresEveryKey)
{
    ns::TaskArrayFor0x99 task;
    // The unknown key "data" is ignored. The values stay in task for the failing reads that
    // follow, which look at the message alone.
    ns::from_json(json::parse(R"({"type":"T","orderId":2,"action":5,"data":{"x":1}})"), task);
    EXPECT_EQ(task.type, "T");
    EXPECT_EQ(task.orderId, 2);
    EXPECT_EQ(task.action, 5);
    // This record belongs to the absentFails family, hence the message names the missing key
    // instead of complaining about null.
    EXPECT_EQ(readFailure(R"({"type":"T","action":5})", task),
        "[json.exception.out_of_range.403] key 'orderId' not found");
    EXPECT_EQ(readFailure("[]", task),
        "[json.exception.type_error.305] cannot use operator[] "
        "with a string argument with array");
}

// The same input leads to two results, because source is required in one record and optional in
// the other.
TEST(KeyedCommandRecords, SourceAbsentFromKeyedReadStartsFreshButTimingKeepsIt)
{
    ns::GetFuncDataFor0x99 request;
    // Non-zero start values are needed here: with the defaults, a reset source and an untouched
    // one would look the same.
    request.source = {1, 2};
    ns::from_json(json::parse(R"({"taskArray":[]})"), request);
    EXPECT_EQ(request.source.type, 0);
    EXPECT_EQ(request.source.platform, 0);

    ns::GetTimingVertify timing;
    timing.source = {1, 2};
    ns::from_json(json::parse(R"({"taskArray":[]})"), timing);
    EXPECT_EQ(timing.source.type, 1);
    EXPECT_EQ(timing.source.platform, 2);

    // An empty source object is not what fails here; the message is about taskArray, which is
    // absent and so reaches the list conversion as null.
    EXPECT_EQ(readFailure(R"({"source":{}})", request),
        "[json.exception.type_error.302] type must be array, but is null");
}

TEST(KeyedCommandRecords, ReplyElements)
{
    // An absent currentTime leaves the empty default, and an empty task list is a valid reply.
    ns::GetResponseData reply;
    ns::from_json(json::parse(R"({"taskArray":[]})"), reply);
    EXPECT_EQ(reply.currentTime, "");
    EXPECT_TRUE(reply.taskArray.empty());

    // The first element omits status and carries an orderId of 9; the second carries status and
    // omits orderId. Together they show an optional key left out and a key that is ignored.
    ns::from_json(json::parse(R"({"currentTime":"2024-01-01 00:00:00","taskArray":[)"
                              R"({"type":"A","action":5,"errorCode":0,"orderId":9},)"
                              R"({"type":"B","action":6,"errorCode":7,"status":2}]})"),
        reply);
    ASSERT_EQ(reply.taskArray.size(), 2u);
    EXPECT_EQ(reply.taskArray[0].status, 0);
    EXPECT_EQ(reply.taskArray[0].orderId, 0) << "orderId is never read";
    EXPECT_EQ(reply.taskArray[1].status, 2);
    EXPECT_EQ(reply.taskArray[1].errorCode, 7);
    // The writer still puts out orderId, with its default 0, since it is skipped on reading alone.
    EXPECT_EQ(writtenText(reply.taskArray[1]),
        R"({"action":6,"errorCode":7,"orderId":0,"status":2,"type":"B"})");

    ns::GetResponseTaskArray element;
    // Under absentAsNull the message names the expected kind of value and not the missing key: a
    // string for type here, a number for errorCode below.
    EXPECT_EQ(readFailure(R"({"action":5,"errorCode":0})", element),
        "[json.exception.type_error.302] type must be string, but is null");
    EXPECT_EQ(readFailure(R"({"type":"A","action":5})", element),
        "[json.exception.type_error.302] type must be number, but is null");
}

TEST(KeyedCommandRecords, TimingTaskReadsDataByType)
{
    struct Case {
        const char* type;
        bool ntp;
        bool lora;
    };
    // The two flags say which member should be filled. Lower-case and mixed-case variants fill
    // neither, so the type is matched letter for letter, and an unknown type is read without
    // failure.
    for (const Case& c : {Case {"NTP_CONFIG", true, false}, Case {"LORA_SYNC", false, true},
             Case {"ntp_config", false, false}, Case {"Lora_Sync", false, false},
             Case {"REBOOT_POLICY", false, false}}) {
        json source = {{"type", c.type}, {"action", 5}, {"status", 1}};
        source["data"] = json::parse(kLoraObject);
        source["data"]["enable"] = true;
        ns::GetTaskArray task;
        ns::from_json(source, task);
        // Each check works both ways: the chosen member must hold the sample value, and the other
        // must still be at its default.
        EXPECT_EQ(task.ntpData.server == "ntp.invalid", c.ntp) << c.type;
        EXPECT_EQ(task.ntpData.enable, c.ntp) << c.type;
        EXPECT_EQ(task.loraData.groupId == "g", c.lora) << c.type;
        EXPECT_EQ(task.loraData.regulation.timeEnable, c.lora) << c.type;
        EXPECT_EQ(task.status, 1);
        // No errorCode was given, so the "not set" mark of -1 survives the read.
        EXPECT_EQ(task.errorCode, -1);
    }
}

TEST(KeyedCommandRecords, TimingTaskFailures)
{
    ns::GetTaskArray task;
    // Status is required although the struct has a default for it; its absence is read as null and
    // fails the number conversion.
    EXPECT_EQ(readFailure(R"({"type":"X","action":5})", task),
        "[json.exception.type_error.302] type must be number, but is null");
    // LoRa settings have required keys, so looking one up in the null that stands for the absent
    // data throws.
    EXPECT_EQ(readFailure(R"({"type":"LORA_SYNC","action":5,"status":1})", task),
        "[json.exception.type_error.305] cannot use operator[] with a string argument "
        "with null");
    // NTP settings have only optional keys, so a missing "data" reads as their start state.
    task = ns::GetTaskArray {};
    // A leftover value makes it visible that absent NTP data resets the member instead of leaving
    // it alone.
    task.ntpData.server = "before";
    ns::from_json(
        json::parse(R"({"type":"NTP_CONFIG","action":5,"status":2,"errorCode":3})"), task);
    EXPECT_EQ(task.ntpData.server, "");
    EXPECT_EQ(task.status, 2);
    EXPECT_EQ(task.errorCode, 3);
}

// Walks one task through the writer's exits by changing its status, error code and type between
// checks, so each step depends on the values left by the one before.
TEST(KeyedCommandRecords, TimingTaskWriter)
{
    ns::GetTaskArray task;
    task.type = "NTP_CONFIG";
    task.action = 5;
    // The status is still -1 at this point, so neither this code nor the server text appears in
    // the first result.
    task.errorCode = 65349;
    task.ntpData.server = "s";
    EXPECT_EQ(writtenText(task), R"({"action":5,"type":"NTP_CONFIG"})");

    task.type = "LORA_SYNC";
    task.status = 2;
    // Status 2 lets the error code out but holds the LoRa data back.
    EXPECT_EQ(writtenText(task), R"({"action":5,"errorCode":65349,"status":2,"type":"LORA_SYNC"})");

    task.type = "NTP_CONFIG";
    task.status = 1;
    // With -1 the errorCode key is dropped while status 1 brings in data, the reverse of the
    // previous step.
    task.errorCode = -1;
    EXPECT_EQ(writtenText(task),
        R"({"action":5,"data":{"enable":false,"server":"s"},"status":1,)"
        R"("type":"NTP_CONFIG"})");

    task.type = "LORA_SYNC";
    task.loraData.mode = "MASTER";
    // Data is now taken from the LoRa member; the server text set earlier stays in the task but is
    // not written.
    EXPECT_EQ(writtenText(task),
        R"({"action":5,"data":{"address":0,"channel":0,"enable":false,"groupId":"",)"
        R"("mode":"MASTER","regulation":{"brightnessEnable":false,)"
        R"("environmentalMonitoring":false,"timeEnable":false,"volumeEnable":false}},)"
        R"("status":1,"type":"LORA_SYNC"})");

    task.type = "OTHER";
    // A type that names neither settings record gets no data key, even with status 1.
    EXPECT_EQ(writtenText(task), R"({"action":5,"status":1,"type":"OTHER"})");
}

TEST(KeyedCommandRecords, TimingSettingsOfAnOldTerminal)
{
    // The shape the screen manager answers with for a terminal that failed with code 7.
    ns::GetTimingVertify timing;
    timing.source = {0, 2};
    for (const char* type : {"NTP_CONFIG", "LORA_SYNC"}) {
        ns::GetTaskArray task;
        task.type = type;
        // Status 2 keeps the empty settings out of the answer, leaving two elements that differ in
        // type alone.
        task.action = 5;
        task.status = 2;
        task.errorCode = 7;
        timing.taskArray.push_back(task);
    }
    EXPECT_EQ(writtenText(timing),
        R"({"source":{"platform":2,"type":0},"taskArray":[)"
        R"({"action":5,"errorCode":7,"status":2,"type":"NTP_CONFIG"},)"
        R"({"action":5,"errorCode":7,"status":2,"type":"LORA_SYNC"}]})");
}
