/*
 * Pins down how the mobile network records behave in JSON. A table gives each record's keys to the
 * shared null check, and the tests after it cover what a table can't show: APN lists given as
 * objects or texts, the order in which required keys fail, and what a partial read keeps or
 * resets. The expected values are mostly whole JSON values or exact exception texts, so a change
 * in read order or in an error's type shows up here.
 */
#include "records/mobilenetwork/mobilenetworkrecords.h"

#include "recordnullcheck.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::nullCase;
using testsupport::written;

namespace {

// Serves in the table both as the full key set and as the optional set, since no key of an APN
// entry is required.
const std::set<std::string> apnKeys = {"carrier", "mcc", "mnc", "Apn", "user", "password", "server",
    "proxy", "port", "mmsc", "mmsproxy", "mmsport", "type", "protocol", "authtype",
    "roamingProtocol", "isUserDefined", "isUsed"};

// Holds all 18 keys of an entry with start values replaced, so a key that is not read or not
// written makes a round trip differ.
const json apnEntry = {{"carrier", "China Mobile"}, {"mcc", "460"}, {"mnc", "00"}, {"Apn", "cmnet"},
    {"user", "u"}, {"password", "p"}, {"server", "s"}, {"proxy", "10.0.0.172"}, {"port", "80"},
    {"mmsc", "http://mmsc.invalid"}, {"mmsproxy", "10.0.0.172"}, {"mmsport", "80"},
    {"type", "default,supl"}, {"protocol", "IPV4V6"}, {"authtype", "0"}, {"roamingProtocol", "IP"},
    {"isUserDefined", true}, {"isUsed", true}};
// Must stay above moduleTask and the table, which copy it: objects at namespace scope in one
// source file are initialised in the order of their definitions.
const json moduleData = {{"Imei", "860000000000001"}, {"model", "EC20"}, {"version", "R01"}};
const json moduleTask = {{"type", "GET_MODULE_INFO"}, {"orderId", 1}, {"action", 5}, {"status", 0},
    {"errorCode", 0}, {"data", moduleData}};
const std::set<std::string> taskKeys = {"action", "errorCode", "orderId", "status", "type", "data"};
const std::set<std::string> loraKeys = {"exist", "frequency", "power", "version", "channel",
    "baudRate", "transSpeed", "workState", "modelNum"};

// After the name come the written keys, then the required and the optional ones. Records with a
// list also give a sample with one element, so that the element's own reading and writing is
// exercised.
const testsupport::NullCase cases[] = {
    nullCase<ns::BasicConfigs>("BasicConfigs", {"mobileData", "dataRoaming", "enable4G"},
        {"mobileData", "dataRoaming", "enable4G"}, {}),
    nullCase<ns::APN>("APN", {"providerName"}, {"providerName"}, {}),
    nullCase<ns::APNInfoData>("APNInfoData", apnKeys, {}, apnKeys),
    nullCase<ns::APNInfo>(
        "APNInfo", {"sn", "APNs"}, {}, {"sn", "APNs"}, {}, {{"APNs", {apnEntry}}}),
    nullCase<ns::APNSDatas>("APNSDatas", {"APNs"}, {}, {"APNs"}, {}, {{"APNs", {apnEntry}}}),
    nullCase<ns::FlightModeInfo>("FlightModeInfo", {"sn", "enable"}, {}, {"sn", "enable"}),
    nullCase<ns::GetModuleInfoResponseData>("GetModuleInfoResponseData",
        {"Imei", "model", "version"}, {"Imei", "model", "version"}, {}),
    nullCase<ns::GetModuleInfoResponseTaskArray>(
        "GetModuleInfoResponseTaskArray", taskKeys, taskKeys, {}),
    nullCase<ns::GetModuleInfoResponse>("GetModuleInfoResponse", {"currentTime", "taskArray"},
        {"currentTime", "taskArray"}, {}, {}, {{"taskArray", {moduleTask}}}),
    nullCase<ns::Existed>("Existed", {"existed"}, {}, {"existed"}),
    nullCase<ns::GetMobileInfo>("GetMobileInfo", {"status", "data"}, {}, {"status", "data"}),
    nullCase<ns::GetLoraInfos>("GetLoraInfos", loraKeys, {}, loraKeys),
    nullCase<ns::GetLoraInfo>("GetLoraInfo", {"status", "data"}, {}, {"status", "data"}),
};

// Starts from a new record on each call, so the returned list holds just what source supplied; a
// read failure passes through to the caller.
ns::APNInfo readApnInfo(const json& source)
{
    ns::APNInfo info;
    ns::from_json(source, info);
    return info;
}

} // namespace

TEST(MobileNetworkRecords, Table)
{
    for (const auto& c : cases)
        testsupport::checkNullCase(c);
}

TEST(MobileNetworkRecords, ApnListsFromTextsOrObjectsReadTheSame)
{
    // The second entry differs in a text and a flag, so swapped or repeated entries would not
    // compare equal.
    json second = apnEntry;
    second["Apn"] = "3gnet";
    second["isUsed"] = false;
    const json asObjects = {{"sn", "SN1"}, {"APNs", {apnEntry, second}}};
    const json asTexts = {{"sn", "SN1"}, {"APNs", {apnEntry.dump(), second.dump()}}};
    // The form is decided element by element: here the first entry is a text and the second an
    // object.
    const json mixed = {{"sn", "SN1"}, {"APNs", {apnEntry.dump(), second}}};

    const json fromObjects = written(readApnInfo(asObjects));
    EXPECT_EQ(fromObjects, asObjects) << "every entry is written back as an object";
    EXPECT_EQ(written(readApnInfo(asTexts)), fromObjects);
    EXPECT_EQ(written(readApnInfo(mixed)), fromObjects);

    // The terminal receives the same entries under APNSDatas.
    ns::APNSDatas datas;
    ns::from_json(asTexts, datas);
    EXPECT_EQ(written(datas), json({{"APNs", {apnEntry, second}}}));

    // An object of entries: one entry per member value, in key order.
    const json byKey = {{"APNs", {{"b", second}, {"a", apnEntry.dump()}}}};
    // "b" is given first but "a" sorts first, so the result starts with apnEntry, which also shows
    // that member values may be texts.
    EXPECT_EQ(written(readApnInfo(byKey))["APNs"], json({apnEntry, second}));
}

TEST(MobileNetworkRecords, ApnListEdgeForms)
{
    // One text instead of an array: a one-entry list.
    EXPECT_EQ(readApnInfo(json {{"APNs", apnEntry.dump()}}).APNs.size(), 1u);
    // Null: nothing, no error.
    EXPECT_TRUE(readApnInfo(json {{"APNs", nullptr}}).APNs.empty());
    // A bare number or an empty array as the text: an entry in its start state.
    for (const json& element : {json(5), json("5"), json("[]"), json("{}")}) {
        // None of these values supplies an entry key, so no member changes, yet the element still
        // counts and the list has one entry, not zero.
        const ns::APNInfo info = readApnInfo(json {{"APNs", {element}}});
        ASSERT_EQ(info.APNs.size(), 1u) << element.dump();
        EXPECT_EQ(written(info.APNs[0]), written(ns::APNInfoData {})) << element.dump();
    }
    // Entries are appended to what the list held.
    ns::APNInfo info = readApnInfo(json {{"APNs", {apnEntry}}});
    // Reading twice into one record gives 1 + 1 = 2 entries, even though both are equal;
    // duplicates are not merged. A caller that wants a replacement needs a fresh record.
    ns::from_json(json {{"APNs", {apnEntry.dump()}}}, info);
    EXPECT_EQ(info.APNs.size(), 2u);

    // What cannot be a text, or a text that is no JSON, fails and adds nothing.
    struct Bad {
        json apns;
        const char* text;
    };
    for (const Bad& bad : {
             Bad {json::array({true}),
                 "[json.exception.type_error.302] type must be string, but is boolean"},
             Bad {json::array({json::array()}),
                 "[json.exception.type_error.302] type must be string, but is array"},
             Bad {json::array({nullptr}),
                 "[json.exception.type_error.302] type must be string, but is null"},
         }) {
        // A copy with two entries for each case: a size of 2 after the failure proves that the
        // list was neither extended nor cleared.
        ns::APNInfo target = info;
        EXPECT_EQ(jsonFailure([&] { ns::from_json(json {{"APNs", bad.apns}}, target); }), bad.text);
        EXPECT_EQ(target.APNs.size(), 2u);
    }
    // These are texts, so they pass the type check and fail later, in the parser, with a parse
    // error instead of type_error 302.
    for (const char* text : {"", "{", "cmnet"}) {
        ns::APNInfo target;
        const std::string failure = jsonFailure([&] {
            ns::from_json(json {{"APNs", {text}}}, target);
        });
        // rfind with position 0 tests just the start of the message, because the rest depends on
        // where and why parsing stopped.
        EXPECT_EQ(failure.rfind("[json.exception.parse_error.101]", 0), 0u) << text << failure;
        EXPECT_TRUE(target.APNs.empty());
    }
}

TEST(MobileNetworkRecords, ApnEntryValues)
{
    ns::APNInfoData entry;
    ns::from_json(apnEntry, entry);
    EXPECT_EQ(written(entry), apnEntry);

    // Absent flags must come out false in a new entry, which relies on the member initialisers, as
    // the read does not touch them.
    json noFlags = apnEntry;
    noFlags.erase("isUsed");
    noFlags.erase("isUserDefined");
    ns::APNInfoData fresh;
    ns::from_json(noFlags, fresh);
    EXPECT_FALSE(fresh.isUsed);
    EXPECT_FALSE(fresh.isUserDefined);

    // A JSON number is not converted to a text: a port has to arrive as "80", not 80.
    json numericPort = apnEntry;
    numericPort["port"] = 80;
    EXPECT_EQ(jsonFailure([&] { ns::from_json(numericPort, fresh); }),
        "[json.exception.type_error.302] type must be string, but is number");

    // Both keys differ from "Apn" in case alone, so they count as unknown keys and are ignored
    // without an error.
    ns::APNInfoData lower;
    ns::from_json(json {{"apn", "cmnet"}, {"APN", "cmnet"}}, lower);
    EXPECT_EQ(lower.Apn, "");

    // Keys differing only in case sort by byte order.
    json keys = {{"Apn", 1}, {"APNs", 2}, {"APN", 3}};
    // "APN" is a prefix of "APNs" and so comes first; "Apn" is last because "P" is byte 80 and "p"
    // is byte 112.
    EXPECT_EQ(keys.dump(), R"({"APN":3,"APNs":2,"Apn":1})");
}

TEST(MobileNetworkRecords, RequiredKeysFailInOrder)
{
    // The two switches present are stored before the missing third one fails, so a failed read can
    // leave a record partly filled.
    ns::BasicConfigs basic;
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"mobileData", true}, {"dataRoaming", true}}, basic);
    }),
        "[json.exception.type_error.302] type must be boolean, but is null");
    EXPECT_TRUE(basic.mobileData);
    EXPECT_TRUE(basic.dataRoaming);

    ns::GetModuleInfoResponse reply;
    // A required list has to be present but may be empty.
    ns::from_json(json {{"currentTime", "t"}, {"taskArray", json::array()}}, reply);
    EXPECT_TRUE(reply.taskArray.empty());

    // "type" is read first: an element lacking both "type" and "action" fails on the text.
    json element = moduleTask;
    element.erase("type");
    element.erase("action");
    ns::GetModuleInfoResponseTaskArray task;
    EXPECT_EQ(jsonFailure([&] { ns::from_json(element, task); }),
        "[json.exception.type_error.302] type must be string, but is null");
    // With "type" back, reading passes "orderId", which is present, and stops at "action", so the
    // expected type changes from string to number.
    element["type"] = "T";
    EXPECT_EQ(jsonFailure([&] { ns::from_json(element, task); }),
        "[json.exception.type_error.302] type must be number, but is null");
    element = moduleTask;
    // A required key missing one level down fails the outer read too, and the text does not tell
    // which level it came from.
    element["data"].erase("Imei");
    EXPECT_EQ(jsonFailure([&] { ns::from_json(element, task); }),
        "[json.exception.type_error.302] type must be string, but is null");

    ns::FlightModeInfo flight;
    ns::from_json(json {{"sn", "SN1"}}, flight);
    EXPECT_EQ(flight.sn, "SN1");
    EXPECT_FALSE(flight.enable);
}

TEST(MobileNetworkRecords, DeviceInformationParts)
{
    ns::Existed existed;
    ns::from_json(json::object(), existed);
    EXPECT_FALSE(existed.existed);
    EXPECT_EQ(written(existed).dump(), R"({"existed":false})");

    ns::GetLoraInfo lora;
    // Values other than the start values make it visible whether the next reads keep or replace
    // the nested record.
    lora.data.version = 3;
    lora.data.frequency = 433.5f;
    ns::from_json(json {{"status", 0}}, lora);
    EXPECT_EQ(lora.data.version, 3) << "no data: the module state stays";
    // A present "data" is not merged: version goes from 3 to 0 and frequency from 433.5 to 0,
    // although neither key is in the input.
    ns::from_json(json {{"data", {{"exist", true}}}}, lora);
    EXPECT_TRUE(lora.data.exist);
    EXPECT_EQ(lora.data.version, 0);
    EXPECT_EQ(lora.data.frequency, 0.0f);

    ns::GetMobileInfo mobile;
    mobile.data.existed = true;
    // Even an empty object counts as present and resets existed from true to false.
    ns::from_json(json {{"data", json::object()}}, mobile);
    EXPECT_FALSE(mobile.data.existed);

    // Floats are written widened; 32-bit members take booleans and truncate fractions.
    ns::GetLoraInfos infos;
    ns::from_json(json {{"power", 0.1}, {"baudRate", 9600.9}, {"workState", true}}, infos);
    const json j = written(infos);
    // The float nearest to 0.1 is not the double nearest to it, so the widened value prints with
    // these extra digits.
    EXPECT_EQ(j["power"].dump(), "0.10000000149011612");
    EXPECT_EQ(j["baudRate"], 9600);
    EXPECT_EQ(j["workState"], 1);
}
