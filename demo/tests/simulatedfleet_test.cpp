// The demo's simulated terminals as tarsic-sim starts them (one per serial number of the API
// window's samples, in a namespace of the test's own), driven through the exported functions
// with the samples exactly as the window shows them.

#include "apiwindow/samplerequests.h"
#include "callbackrecorder.h"
#include "exporttarsiccoreasync.h"
#include "hostcallbacks.h"
#include "netns.h"
#include "records/deviceinfo/deviceinforecords.h"
#include "records/display/displayrecords.h"
#include "records/files/filesrecords.h"
#include "records/font/fontrecords.h"
#include "records/mobilenetwork/mobilenetworkrecords.h"
#include "records/power/powerrecords.h"
#include "records/screenbrightness/screenbrightnessrecords.h"
#include "records/screenpower/screenpowerrecords.h"
#include "simulatedreplies.h"
#include "simulatedterminals.h"
#include "tempdir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

using namespace std::chrono_literals;

namespace {

std::string sampleOf(const char* apiName)
{
    const std::optional<std::string> sample = sampleRequestFor(apiName);
    return sample ? *sample : std::string();
}

// The body reads as the record and the record, written again, is the body: nothing more,
// nothing less than the record's members.
template <class Record> Record readExactly(const std::string& body)
{
    const nlohmann::json text = nlohmann::json::parse(body);
    Record record;
    ns::from_json(text, record);
    nlohmann::json again;
    ns::to_json(again, record);
    EXPECT_EQ(again, text) << body;
    return record;
}

} // namespace

TEST(SimulatedFleet, TerminalsCarryTheSamplesSerialNumbersMostUsedFirst)
{
    const std::vector<std::string> serials = sampleSerialNumbers();
    ASSERT_EQ(serials.size(), 6u);
    EXPECT_EQ(serials[0], "BZSA07194A0049999716"); // the serial-only group's common text
    ASSERT_EQ(SimulatedTerminals::sampleTerminalCount(), 6);
    std::set<std::string> distinct;
    for (int i = 0; i < SimulatedTerminals::sampleTerminalCount(); ++i) {
        EXPECT_EQ(SimulatedTerminals::serialNumber(i), serials[i]);
        distinct.insert(SimulatedTerminals::serialNumber(i));
    }
    EXPECT_EQ(distinct.size(), 6u);
    // Every sample that names a terminal names one of them.
    for (const char* name : {"getVolume()", "setVideoEDID()", "addCollector()",
             "downloadTerminalLog()", "getScreenDeviceInfo()", "setScreenBrightness()"}) {
        const nlohmann::json sample = nlohmann::json::parse(sampleOf(name));
        EXPECT_TRUE(distinct.count(sample.at("sn").get<std::string>())) << name;
    }
    // Terminals beyond the samples' numbers get numbers of their own.
    EXPECT_FALSE(distinct.count(SimulatedTerminals::serialNumber(6)));
}

// The table is built from the operation lists: every plain read of them and every keyed read
// has a row, and keyed reads answer one done task of their key.
TEST(SimulatedFleet, ReplyTableHoldsTheOperationListsReads)
{
    const SimulatedReplies& replies = SimulatedReplies::demo();
    EXPECT_GE(replies.readCount(), 55u);
    EXPECT_GE(replies.keyedReadCount(), 20u);
    const nlohmann::json* mode = replies.keyedReply("MODE_POWER");
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode->at("taskArray").size(), 1u);
    EXPECT_EQ(mode->at("taskArray")[0].at("type"), "MODE_POWER");
    EXPECT_EQ(mode->at("taskArray")[0].at("errorCode"), 0);
    ns::PowerModeResponse whole;
    ns::from_json(*mode, whole);
    EXPECT_EQ(replies.keyedReply("NO_SUCH_KEY"), nullptr);
    // Every other plain read answers a body of its reply record; these have none to answer.
    const std::set<std::string> withoutRecord {
        // Monitoring values the terminal reports as it likes.
        "getAvailableMemory", "getAvailableStorageData", "getCPUTemp", "getCPUUsage",
        "getScreenUnitTemp", "getSendCardMonitorInfo", "startGetAvailableMemoryData",
        // Lists of apps and services, in no record of the SDK.
        "getInstalledPackageInfo", "getRunningPackageInfo", "getThirdPackageinfos",
        "getTerminalService",
        // The power switch's momentary state.
        "getRealtimePowerSwitchStatus"};
    EXPECT_EQ(replies.readsWithoutRecord(), withoutRecord);
}

TEST(SimulatedFleet, CatalogueSamplesAnswerWithTheirReplyRecords)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::PeerNamespace peer;
    SimulatedTerminals terminals(
        peer, "sim", "10.231.7", SimulatedTerminals::sampleTerminalCount());
    ASSERT_TRUE(terminals.ok()) << terminals.error();
    ::setenv("TARSIC_ADAPTERS", terminals.adapter().c_str(), 1);
    testsupport::TempDir dir;
    ASSERT_EQ(zlInit((dir.path() + "/sdk").c_str(), "credentials"), 0);

    testsupport::CallbackRecorder host;
    testsupport::hostTarget() = &host;
    const std::string sn = SimulatedTerminals::serialNumber(0);
    zlLoginAsync(nlohmann::json {{"ip", terminals.address(0)}, {"sn", sn}, {"username", "admin"},
                     {"password", "any"}, {"loginType", 0}}
                     .dump()
                     .c_str(),
        &testsupport::recordingCallback);
    ASSERT_TRUE(host.waitFor(1, 10s));
    ASSERT_EQ(host.at(0).code, 0) << host.at(0).text;

    struct Case {
        const char* apiName;
        void (*call)(const char*, ExportCallback);
        std::function<void(const std::string& body)> check;
    };
    const Case cases[] = {
        // A serial-only read: the screen's brightness as its reply record.
        {"getScreenBrightness()", &zlGetScreenBrightnessAsync,
            [](const std::string& body) {
                EXPECT_FLOAT_EQ(readExactly<ns::ScreenBrightnessInfo>(body).ratio, 0.5f);
            }},
        // A keyed read: the first task's data, a record of the read's task data.
        {"getPowerMode()", &zlGetPowerModeAsync,
            [](const std::string& body) { readExactly<ns::PowerModeResponseData>(body); }},
        // Reads that the SDK's device information reads again.
        {"getLoraInfo()", &zlGetLoraInfoAsync,
            [](const std::string& body) {
                EXPECT_TRUE(readExactly<ns::GetLoraInfos>(body).exist);
            }},
        {"isMobileModuleExisted()", &zlIsMobileModuleExistedAsync,
            [](const std::string& body) { EXPECT_TRUE(readExactly<ns::Existed>(body).existed); }},
        // The fonts that the font module reads before it updates them, and the play logs.
        {"getTerminalFont()", &zlGetTerminalFontAsync,
            [](const std::string& body) {
                ns::TerminalFontResponse fonts;
                ns::from_json(nlohmann::json::parse(body), fonts);
                ASSERT_EQ(fonts.supportFonts.size(), 1u) << body;
                EXPECT_FALSE(fonts.supportFonts[0].src.empty());
            }},
        {"getPlaylogPath()", &zlGetPlaylogPathAsync,
            [](const std::string& body) {
                EXPECT_FALSE(readExactly<ns::GetPlaylogPathResponse>(body).logList.empty());
            }},
        // A read of the setting its write sends.
        {"getScreenPowerState()", &zlGetScreenPowerStateAsync,
            [](const std::string& body) { readExactly<ns::ScreenPowerInfo>(body); }},
        // A write: code 0 and nothing else.
        {"setManualBrightnessFor0x99()", &zlsetManualBrightnessFor0x99Async,
            [](const std::string& body) { EXPECT_EQ(body, ""); }},
    };
    std::size_t answered = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apiName);
        const std::string sample = sampleOf(c.apiName);
        ASSERT_EQ(nlohmann::json::parse(sample).at("sn"), sn) << "the sample names this terminal";
        c.call(sample.c_str(), &testsupport::recordingCallback);
        ASSERT_TRUE(host.waitFor(answered + 1, 10s));
        const testsupport::RecordedAnswer answer = host.at(answered++);
        EXPECT_EQ(answer.code, 0) << answer.text;
        EXPECT_EQ(answer.text.find("operation"), std::string::npos) << "not the generic body";
        c.check(answer.text);
    }
    // The device information reads the LoRa and mobile-module answers as their records: a step
    // whose answer does not read would carry an error code instead of 0.
    zlGetScreenDeviceInfoAsync(
        nlohmann::json {{"sn", sn}}.dump().c_str(), &testsupport::recordingCallback);
    ASSERT_TRUE(host.waitFor(answered + 1, 20s));
    const testsupport::RecordedAnswer device = host.at(answered++);
    ASSERT_EQ(device.code, 0) << device.text;
    const ns::GetScreenDeviceInfo info = readExactly<ns::GetScreenDeviceInfo>(device.text);
    EXPECT_EQ(info.getLoraInfo.status, 0) << device.text;
    EXPECT_TRUE(info.getLoraInfo.data.exist);
    EXPECT_EQ(info.getMobileInfo.status, 0) << device.text;
    EXPECT_TRUE(info.getMobileInfo.data.existed);
    testsupport::hostTarget() = nullptr;
}
