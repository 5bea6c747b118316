/*
 * Checks the records for setting the time and zone and for choosing a time source. Table runs
 * samples through reading, failure texts and a write back to JSON; the later tests cover the rules
 * that a key table cannot express. Two of those rules depend on a task's type text: whether
 * "orderId" is written, and which member supplies or receives "data". Unlike the records whose
 * fields are all optional, many here have required keys, and a missing one is reported by name.
 */
#include "records/timezone/timezonerecords.h"

#include "records/keyedcommand/keyedcommandrecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using json = nlohmann::json;
using testsupport::sampledCase;
using testsupport::sampleOf;

namespace {

// Two records share these written keys but not their required ones: SetTimeAndZoneData needs all
// seven, TimeZoneInfo only four.
const std::set<std::string> kTimeKeys = {"utcTimeMillis", "timeZone", "gmt", "isTimeOffsetEnable",
    "beginTime", "endTime", "timeOffsetValue"};
const std::set<std::string> kTask = {"type", "orderId", "action", "data"};
const std::set<std::string> kTimingKeys
    = {"enable", "type", "source", "ntp", "lora", "gps", "compatibility"};

// The sample has to be complete, because a LORA_SYNC task requires the keys of its data. The
// "lora" object of TimingInfo is more lenient and may be empty.
json lora()
{
    return json::parse(R"({"address":3,"channel":4,"enable":true,"groupId":"g","mode":"SLAVE",)"
                       R"("regulation":{"brightnessEnable":true,"environmentalMonitoring":false,)"
                       R"("timeEnable":true,"volumeEnable":false}})");
}

json ntpTask()
{
    return {{"type", "NTP_CONFIG"}, {"action", 4},
        {"data", {{"enable", true}, {"server", "ntp.invalid"}}}};
}

json loraTask()
{
    return {{"type", "LORA_SYNC"}, {"action", 4}, {"data", lora()}};
}

// Gathers only the names, so a test can compare exactly which keys were written, whatever their
// values or order.
std::set<std::string> keysOf(const json& j)
{
    std::set<std::string> keys;
    for (const auto& item : j.items())
        keys.insert(item.key());
    return keys;
}

} // namespace

// A row names the written keys, the required keys and the optional keys, followed where needed by
// sample values. Records with a list get a sample list with an element in it, so that the
// element's record is exercised too. Records whose output differs from their input cannot use the
// common table and are checked one by one below it.
TEST(TimeZoneRecords, Table)
{
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::SetTimeAndZoneData>(
            "SetTimeAndZoneData", kTimeKeys, kTimeKeys, {}, {{"utcTimeMillis", 1700000000123LL}}),
        sampledCase<ns::SetTimeAndZone>(
            "SetTimeAndZone", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {}),
        sampledCase<ns::SetTimeAndZoneTaskArray>("SetTimeAndZoneTaskArray", kTask, kTask, {}),
        sampledCase<ns::SetTimeAndZoneRequest>("SetTimeAndZoneRequest", {"source", "taskArray"},
            {"source", "taskArray"}, {},
            {{"taskArray", {sampleOf<ns::SetTimeAndZoneTaskArray>()}}}),
        sampledCase<ns::TimeZoneListData>("TimeZoneListData", {"id", "name"}, {"id", "name"}, {}),
        sampledCase<ns::TimeZoneList>("TimeZoneList", {"timeZoneListData"}, {"timeZoneListData"},
            {}, {{"timeZoneListData", {sampleOf<ns::TimeZoneListData>()}}}),
        sampledCase<ns::Compatibility>(
            "Compatibility", {"supportLoraInfo"}, {}, {"supportLoraInfo"}),
        sampledCase<ns::TimingInfo>("TimingInfo", kTimingKeys, {"enable", "ntp", "lora", "gps"},
            {"type", "source", "compatibility"}),
        sampledCase<ns::TimingVertify>("TimingVertify", {"source", "taskArray"},
            {"source", "taskArray"}, {},
            {{"taskArray", {ntpTask(), loraTask(), {{"type", "GPS"}, {"action", 1}}}}}),
        sampledCase<ns::TimingVertifyInfo>("TimingVertifyInfo", {"sn", "TimingInfo"},
            {"sn", "TimingInfo"}, {}, {{"TimingInfo", {{"taskArray", {ntpTask()}}}}}),
        sampledCase<ns::VerifyNetTimeInfo>(
            "VerifyNetTimeInfo", {"sn", "TimingInfo"}, {"sn"}, {"TimingInfo"}),
    };
    testsupport::checkTable(rows);

    // Each kind of time task, with its data.
    for (const json& task : {ntpTask(), loraTask()}) {
        // "data" is required by a read of these two types but is missing from the written set,
        // because a new TaskArrays has neither type and writes only "action" and "type".
        const auto row = testsupport::recordCase<ns::TaskArrays>(
            "TaskArrays " + task["type"].get<std::string>(), {"action", "type"},
            {"action", "type", "data"}, {})
                             .withSample(task);
        testsupport::checkRecord(row);
        testsupport::checkFailureTexts(row);
        testsupport::checkRoundTrip(row);
    }

    // The time-zone record takes a JSON boolean and writes it back as text.
    const auto zone = sampledCase<ns::TimeZoneInfo>("TimeZoneInfo", kTimeKeys,
        {"utcTimeMillis", "timeZone", "isTimeOffsetEnable", "timeOffsetValue"},
        {"gmt", "beginTime", "endTime"}, {{"isTimeOffsetEnable", true}});
    testsupport::checkRecord(zone);
    testsupport::checkFailureTexts(zone);
    // The expected output is the sample with one value changed, so every other key still has to
    // come back as it was read.
    json zoneWritten = zone.sample;
    zoneWritten["isTimeOffsetEnable"] = "true";
    testsupport::checkRoundTrip(zone, zoneWritten);
    const auto andZone = sampledCase<ns::TimeAndZone>("TimeAndZone",
        {"sn", "timeZoneInfo", "currentTime"}, {"sn", "timeZoneInfo", "currentTime"}, {},
        {{"timeZoneInfo", {{"isTimeOffsetEnable", false}}}});
    testsupport::checkRecord(andZone);
    testsupport::checkFailureTexts(andZone);
    json andZoneWritten = andZone.sample;
    andZoneWritten["timeZoneInfo"]["isTimeOffsetEnable"] = "false";
    testsupport::checkRoundTrip(andZone, andZoneWritten);
}

// The type is compared exactly: other letter case, a space at either end or one letter more makes
// it an ordinary task that keeps its "orderId".
TEST(TimeZoneRecords, SensorSupportTasksAreWrittenWithoutOrderId)
{
    struct Case {
        const char* type;
        bool orderId;
    };
    for (const Case& c : {Case {"SUPPORT_SENSOR_INFO", false}, Case {"support_sensor_info", true},
             Case {"Support_Sensor_Info", true}, Case {"SUPPORT_SENSOR_INFO ", true},
             Case {" SUPPORT_SENSOR_INFO", true}, Case {"SUPPORT_SENSOR_INFOS", true},
             Case {"TIME_ZONE", true}, Case {"", true}}) {
        SCOPED_TRACE(c.type);
        ns::SetTimeAndZoneTaskArray task;
        task.type = c.type;
        // The value -1 is written like any other, so it is the type and not the number that
        // decides whether the key appears.
        task.orderId = -1;
        task.action = 4;
        const json j = task;
        EXPECT_EQ(j.contains("orderId"), c.orderId);
        // An ordinary task writes "type", "orderId", "action" and "data"; the sensor query drops
        // only the order id, which leaves three.
        EXPECT_EQ(keysOf(j).size(), c.orderId ? 4u : 3u);
        EXPECT_EQ(j["action"], 4);
        // TaskArrayFor0x99 follows the same rule for "orderId", and writes no "data" for any of
        // these types.
        ns::TaskArrayFor0x99 query {c.type, -1, 5};
        const json q = query;
        EXPECT_EQ(q.contains("orderId"), c.orderId);
        EXPECT_FALSE(q.contains("data"));
    }
    // The reader still requires "orderId".
    ns::SetTimeAndZoneTaskArray task;
    task.type = "SUPPORT_SENSOR_INFO";
    // The writer's own output serves as the source, so the missing order id is the only thing the
    // read can object to.
    const json written = task;
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(written, task); }),
        testsupport::missingKeyText("orderId"));
}

// The type selects one of two members, ntpData or loraData, both when writing and when reading. It
// must therefore be set correctly before a task is written; for any other type the task is written
// without "data".
TEST(TimeZoneRecords, TimeTasksCarryTheDataOfTheirType)
{
    ns::TaskArrays task;
    task.action = 4;
    // Both members are filled before the first write, so the checks can tell that only the one
    // matching the type goes out.
    task.ntpData = {true, "ntp.invalid"};
    task.loraData.groupId = "g";
    task.type = "LORA_SYNC";
    EXPECT_EQ(json(task)["data"]["groupId"], "g");
    EXPECT_FALSE(json(task)["data"].contains("server"));
    task.type = "NTP_CONFIG";
    EXPECT_EQ(json(task)["data"], json::parse(R"({"enable":true,"server":"ntp.invalid"})"));
    for (const char* other : {"", "ntp_config", "Lora_Sync", "LORA_SYNC ", "GPS"}) {
        SCOPED_TRACE(other);
        task.type = other;
        EXPECT_EQ(keysOf(json(task)), (std::set<std::string> {"action", "type"}));
    }

    // Reading: the type chooses which member "data" fills; other types never look at it.
    const json lora = ::lora();
    json source = {{"action", 4}, {"data", lora}};
    // With "server" added, the same data holds a value for either member. A read that filled the
    // wrong one would overwrite its "before" text and be noticed.
    source["data"]["server"] = "ntp.invalid";
    struct Case {
        const char* type;
        bool ntp;
        bool lora;
    };
    for (const Case& c : {Case {"NTP_CONFIG", true, false}, Case {"LORA_SYNC", false, true},
             Case {"ntp_config", false, false}, Case {"lora_sync", false, false},
             Case {"OTHER", false, false}}) {
        SCOPED_TRACE(c.type);
        ns::TaskArrays read;
        read.ntpData.server = "before";
        read.loraData.groupId = "before";
        source["type"] = c.type;
        ns::from_json(source, read);
        EXPECT_EQ(read.ntpData.server, c.ntp ? "ntp.invalid" : "before");
        EXPECT_EQ(read.loraData.groupId, c.lora ? "g" : "before");
    }
    // Data of the wrong kind does no harm under a type that ignores it. The null entry stands for
    // a task with no "data" key at all.
    for (const json& data : {json(), json(5), json::array(), json("x")}) {
        ns::TaskArrays other;
        json otherSource = {{"type", "OTHER"}, {"action", 1}};
        if (!data.is_null())
            otherSource["data"] = data;
        EXPECT_NO_THROW(ns::from_json(otherSource, other));
    }
    // The NTP record reads only what it finds; the LoRa record needs every key.
    ns::TaskArrays partial;
    // Neither "enable" nor "server" is present, so the NTP member simply keeps its empty server.
    ns::from_json(
        json::parse(R"({"type":"NTP_CONFIG","action":4,"data":{"groupId":"g"}})"), partial);
    EXPECT_EQ(partial.ntpData.server, "");
    // Several LoRa keys are missing here, and the error names "address", the first one the read
    // fails on.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(
            json::parse(R"({"type":"LORA_SYNC","action":4,"data":{"groupId":"g"}})"), partial);
    }),
        testsupport::missingKeyText("address"));
    // Under this type "data" itself is required, although a task of another type may omit it.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json::parse(R"({"type":"LORA_SYNC","action":4})"), partial);
    }),
        testsupport::missingKeyText("data"));
}

// The flag changes kind between input and output: a JSON boolean is read, kept as text in the
// member and written as text.
TEST(TimeZoneRecords, TimeZoneInfoReadsABooleanAndWritesText)
{
    const json base = json::parse(R"({"utcTimeMillis":5000000000123,"timeZone":"Asia/Shanghai",)"
                                  R"("isTimeOffsetEnable":true,"timeOffsetValue":3600000})");
    ns::TimeZoneInfo info;
    ns::from_json(base, info);
    EXPECT_EQ(info.isTimeOffsetEnable, "true");
    EXPECT_EQ(info.utcTimeMillis, 5000000000123LL);
    const json written = info;
    EXPECT_EQ(written["isTimeOffsetEnable"], "true");
    // The dumped digits show that the 64-bit time is written as a whole number, without a fraction
    // or an exponent.
    EXPECT_EQ(written["utcTimeMillis"].dump(), "5000000000123");
    EXPECT_EQ(written["gmt"], "");
    // Only a real boolean is accepted. The text "true" is refused even though that is what the
    // record writes, so its output cannot be fed straight back into a read.
    for (const json& bad : {json(1), json("true")}) {
        json source = base;
        source["isTimeOffsetEnable"] = bad;
        EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(source, info); }),
            "[json.exception.type_error.302] type must be boolean, but is "
                + testsupport::kindName(bad));
    }
    // A boolean is refused for this time, although ns::Lora reads true into its 32-bit channel as
    // 1. The JSON library converts booleans for other integer types but not for its own 64-bit
    // one.
    json boolTime = base;
    boolTime["utcTimeMillis"] = true;
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(boolTime, info); }),
        "[json.exception.type_error.302] type must be number, but is boolean");

    ns::SetTimeAndZoneData data;
    data.utcTimeMillis = 1;
    EXPECT_EQ(json(data)["utcTimeMillis"], 1);
    // This is 2 to the power of 32 plus 5, or 4294967301. Anything that narrowed it to 32 bits on
    // the way would leave 5.
    data.utcTimeMillis = 4294967296LL + 5;
    EXPECT_EQ(json(data)["utcTimeMillis"].get<std::int64_t>(), 4294967301LL);
    // This record writes its flag as a boolean, unlike TimeZoneInfo above.
    EXPECT_TRUE(json(data)["isTimeOffsetEnable"].is_boolean());
}

// An absent "type" leaves the member as it is, which for a new record is "NET_TIMING". The four
// other keys tested must be present, but the three channel objects may be empty.
TEST(TimeZoneRecords, TimingSettingsKeepNetTimingWithoutType)
{
    const json settings = json::parse(R"({"enable":true,"ntp":{},"lora":{},"gps":{}})");
    ns::TimingInfo info;
    EXPECT_EQ(info.type, "NET_TIMING");
    ns::from_json(settings, info);
    EXPECT_EQ(info.type, "NET_TIMING");
    json typed = settings;
    typed["type"] = "GPS_TIMING";
    ns::from_json(typed, info);
    EXPECT_EQ(info.type, "GPS_TIMING");
    // One key is removed at a time from a complete source, so the error must name exactly that
    // key.
    for (const char* key : {"enable", "ntp", "lora", "gps"}) {
        json lacking = settings;
        lacking.erase(key);
        EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(lacking, info); }),
            testsupport::missingKeyText(key));
    }

    ns::VerifyNetTimeInfo verify;
    verify.timingInfo.type = "LORA_TIMING";
    // Without "TimingInfo" the nested settings are not touched and "LORA_TIMING" stays.
    ns::from_json(json::parse(R"({"sn":"S"})"), verify);
    EXPECT_EQ(verify.timingInfo.type, "LORA_TIMING");
    // Once "TimingInfo" is given, the settings are replaced as a whole. Its source has no "type",
    // so the earlier "LORA_TIMING" gives way to the default and is not kept.
    ns::from_json(json {{"sn", "S"}, {"TimingInfo", settings}}, verify);
    EXPECT_EQ(verify.timingInfo.type, "NET_TIMING");
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(json::object(), verify); }),
        testsupport::missingKeyText("sn"));

    ns::TimingVertifyInfo request;
    // Keys are matched with their exact case, so "timingInfo" does not count as the required
    // "TimingInfo".
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(
            json::parse(R"({"sn":"S","timingInfo":{"source":{},"taskArray":[]}})"), request);
    }),
        testsupport::missingKeyText("TimingInfo"));
    // Keys are sorted with capitals first, which puts "TimingInfo" before "sn", and the empty task
    // list is still written as [].
    EXPECT_EQ(testsupport::writtenText(ns::TimingVertifyInfo {}),
        R"({"TimingInfo":{"source":{"platform":0,"type":0},"taskArray":[]},"sn":""})");
}
