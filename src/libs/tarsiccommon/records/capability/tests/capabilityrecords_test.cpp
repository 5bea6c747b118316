/*
 * Checks how capability flags are read, completed from the default document and written. The
 * helpers turn a reply text into PlayerFunctions and its flags back into JSON, so most tests
 * compare a whole flag tree with defaultFlags(), changed where the reply differs. Other tests
 * cover the all-false start state, sections read on their own, and values of the wrong type. The
 * expected tree is spelled out here, so it has to follow any change to the default document.
 */
#include "records/capability/capabilityrecords.h"

#include "recordcheck.h"
#include "records/login/loginrecords.h"
#include "records/widget/tests/widgetgolden.h"

#include <gtest/gtest.h>

#include <string>

using json = nlohmann::json;
using testsupport::recordCase;

namespace {

// The flags an empty "config_info" stands for: the default capability document, with the nine
// network flags it lacks false.
json defaultFlags()
{
    // A false here can have two causes: "WiFiApSwitch" is false because the document says so,
    // while "AirPlane" is false because the document lacks it and the start value stays.
    return json::parse(R"({
        "REBOOT": true, "SCREENPOWER": true, "SYNC_PLAY": true, "SPOTS": false,
        "VIDEO_SOURCE_SWITCH": true, "UPDATE": true, "SCREENSHOT": true, "TIMEZONE": true,
        "POWER": false, "VOICE": true, "LIGHT": true, "UPDATEOS": true, "WIFI": true,
        "CARE": true, "CUMORA": true, "PLAYLOG": true, "COLORTEMPERATURE": true,
        "INDICATORLIGHT": false, "NEXUSFONT": false, "NEWPROTOCOL": false, "RELAYPOWER": false,
        "RELAYPOWERCONFIG": false, "RESET": false, "FIXEDPOINT": false, "TERMINALINFO": true,
        "CustomResolution": false,
        "Brightness": {"Validity": false, "CompleteCron": false, "FloatValue": false},
        "Network": {"IsSupport": true, "Wifi": true, "Wired": true, "AP": true, "Mobile": true,
            "IsSupportNetWorkCheck": false, "IsSupportMultiDns": false, "WiFiApSwitch": false,
            "Apn": true, "AirPlane": false, "NetStateFor4G": false, "Restart4GModule": false,
            "WorkStateFor4G": false, "Log4G": false, "IsSupportSimModeSwitch": false,
            "IsSupportGetModuleInfo": false, "IsSupportModuleVersionUpdate": false},
        "VideoSource": {"IsSupport": true, "Hdmi": true,
            "Input": {"IsSupport": true, "Hdmi": true},
            "Output": {"IsSupport": false, "HdmiToLvds": false}},
        "RadioFrequencyManage": {"IsSupport": false, "IsSupportLoraInfo": false,
            "IsSupportProduct": true},
        "Upgrade": {"IsSupportCheckValid": false},
        "SourceOutMode": {"IsSupportChangeSourceOutMode": false},
        "ZipRunningLog": {"IsSupportZipRunningLogInfo": false},
        "ReceiveCard": {"IsSupport": true, "Config": false, "Temperature": true},
        "ScreenConfig": {"IsSupport": true, "Config": false, "ScreenJoint": true,
            "IsSupportProduct": false},
        "Monitoring": {"IsSupport": true, "ClearMedia": true, "Memory": true, "CPU": true,
            "AmbientBrightness": true},
        "TimeControl": {"IsSupport": true, "Manual": true, "NTP": true, "Lora": true},
        "Resolution": {"IsSupport": true, "CustomResolution": false},
        "SensorBoard": {"IsSupport": false, "SensorInfo": false, "IsSupportProduct": false},
        "Rotation": {"IsSupport": false, "IsSupportProduct": false},
        "PlayManager": {"IsSupport": true, "ProgramListManager": true},
        "InfraredDetector": {"IsSupport": false, "IsSupportProduct": false}})");
}

// Every flag of `flags` set to false, at every level.
json allFalse(json flags)
{
    // The argument is a copy, so the caller's tree is unchanged. A nested object is replaced by
    // the result of the recursive call, anything else by false, which keeps the keys and the
    // shape.
    for (auto& item : flags.items())
        item.value() = item.value().is_object() ? allFalse(item.value()) : json(false);
    return flags;
}

json writtenFlags(const ns::config_info& flags)
{
    json j;
    ns::to_json(j, flags);
    return j;
}

// Goes through the reader of the enclosing reply, so the handling of an absent or odd
// "config_info" is covered as well.
ns::PlayerFunctions readReply(const char* text)
{
    ns::PlayerFunctions functions;
    ns::from_json(json::parse(text), functions);
    return functions;
}

// Reads a reply and writes its flags again; the result holds flags the reply never sent, as the
// reader has filled them in.
json flagsOfReply(const char* text)
{
    return writtenFlags(readReply(text).config_info);
}

std::set<std::string> keysOf(const json& object)
{
    std::set<std::string> keys;
    for (const auto& item : object.items())
        keys.insert(item.key());
    return keys;
}

} // namespace

TEST(CapabilityRecords, Table)
{
    // The expected keys of each record are taken from this tree, so a nested record must be looked
    // up along its path, such as "VideoSource" and then "Input".
    const json flags = defaultFlags();
    // Only the network flags that the default document lacks keep their value when absent;
    // every other absent flag takes the document's value (tested below).
    const std::set<std::string> withoutDefault = {"IsSupportMultiDns", "AirPlane", "NetStateFor4G",
        "Restart4GModule", "WorkStateFor4G", "Log4G", "IsSupportSimModeSwitch",
        "IsSupportGetModuleInfo", "IsSupportModuleVersionUpdate"};
    // The empty third argument says that no key is required. The last one lists flags that keep
    // their value when absent, which only NetWork has.
    const testsupport::RecordCase cases[] = {
        recordCase<ns::config_info>("config_info", keysOf(flags), {}, {}),
        recordCase<ns::Brightness>("Brightness", keysOf(flags["Brightness"]), {}, {}),
        recordCase<ns::NetWork>("NetWork", keysOf(flags["Network"]), {}, withoutDefault),
        recordCase<ns::VideoSource>("VideoSource", keysOf(flags["VideoSource"]), {}, {}),
        recordCase<ns::Input>("Input", keysOf(flags["VideoSource"]["Input"]), {}, {}),
        recordCase<ns::Output>("Output", keysOf(flags["VideoSource"]["Output"]), {}, {}),
        recordCase<ns::RadioFrequencyManage>(
            "RadioFrequencyManage", keysOf(flags["RadioFrequencyManage"]), {}, {}),
        recordCase<ns::Upgrade>("Upgrade", keysOf(flags["Upgrade"]), {}, {}),
        recordCase<ns::SourceOutMode>("SourceOutMode", keysOf(flags["SourceOutMode"]), {}, {}),
        recordCase<ns::ZipRunningLog>("ZipRunningLog", keysOf(flags["ZipRunningLog"]), {}, {}),
        recordCase<ns::ReceiveCard>("ReceiveCard", keysOf(flags["ReceiveCard"]), {}, {}),
        recordCase<ns::ScreenConfig>("ScreenConfig", keysOf(flags["ScreenConfig"]), {}, {}),
        recordCase<ns::Monitoring>("Monitoring", keysOf(flags["Monitoring"]), {}, {}),
        recordCase<ns::TimeControl>("TimeControl", keysOf(flags["TimeControl"]), {}, {}),
        recordCase<ns::Resolution>("Resolution", keysOf(flags["Resolution"]), {}, {}),
        recordCase<ns::SensorBoard>("SensorBoard", keysOf(flags["SensorBoard"]), {}, {}),
        recordCase<ns::Rotation>("Rotation", keysOf(flags["Rotation"]), {}, {}),
        recordCase<ns::PlayManager>("PlayManager", keysOf(flags["PlayManager"]), {}, {}),
        recordCase<ns::InfraredDetector>(
            "InfraredDetector", keysOf(flags["InfraredDetector"]), {}, {}),
    };
    for (const auto& c : cases)
        testsupport::checkRecord(c);
}

TEST(CapabilityRecords, StartStateIsAllFalse)
{
    widgetgolden::expectDefinedStart<ns::config_info>("config_info");
    const json written = writtenFlags(ns::config_info {});
    // 26 plain flags and 16 sections; nested flags are not counted.
    EXPECT_EQ(written.size(), 42u);
    EXPECT_EQ(written, allFalse(defaultFlags()));
}

TEST(CapabilityRecords, AbsentFlagsComeFromTheDefaultDocument)
{
    EXPECT_EQ(flagsOfReply(R"({"version":"V1","config_info":{}})"), defaultFlags());
    // null or another non-object stands for a section that sends no flag at all.
    EXPECT_EQ(flagsOfReply(R"({"config_info":null})"), defaultFlags());
    // An array is a value but has no keys, so not even its true reaches a flag.
    EXPECT_EQ(flagsOfReply(R"({"config_info":[true]})"), defaultFlags());

    // The members are checked directly because reader and writer share one field list: a key tied
    // to the wrong member would cancel out in a comparison of JSON with JSON.
    const auto functions = readReply(R"({"version":"V1","config_info":{}})");
    EXPECT_EQ(functions.version, "V1");
    EXPECT_TRUE(functions.config_info.REBOOT);
    EXPECT_FALSE(functions.config_info.POWER);
    EXPECT_TRUE(functions.config_info.CUMORA);
    EXPECT_TRUE(functions.config_info.network.Wifi);
    EXPECT_FALSE(functions.config_info.network.AirPlane);
    EXPECT_TRUE(functions.config_info.videoSource.input.IsSupport);
    EXPECT_TRUE(functions.config_info.videoSource.input.Hdmi);
}

// Without the key the defaults are not applied at all, unlike with an empty or null "config_info",
// which gives the default flags.
TEST(CapabilityRecords, ReplyWithoutConfigInfoLeavesEveryFlagFalse)
{
    EXPECT_EQ(flagsOfReply(R"({"version":"V1"})"), allFalse(defaultFlags()));
}

TEST(CapabilityRecords, SentFlagsWinOverTheDocument)
{
    struct Case {
        const char* configInfo;
        const char* changes; // what differs from the default flags
    };
    // Each row pairs the flags sent with the expected departure from the defaults. {"Brightness":
    // true} and {"Brightness": null} change nothing, because a non-object section sends no flags,
    // and the unknown keys in the last row are ignored.
    const Case cases[] = {
        {R"({"REBOOT":false})", R"({"REBOOT":false})"},
        {R"({"POWER":true,"SPOTS":true})", R"({"POWER":true,"SPOTS":true})"},
        {R"({"Brightness":{"FloatValue":true}})", R"({"Brightness":{"FloatValue":true}})"},
        {R"({"Brightness":true})", R"({})"},
        {R"({"Brightness":null})", R"({})"},
        {R"({"Network":{"IsSupport":false,"Log4G":true}})",
            R"({"Network":{"IsSupport":false,"Log4G":true}})"},
        {R"({"VideoSource":{"Input":{"IsSupport":false}}})",
            R"({"VideoSource":{"Input":{"IsSupport":false}}})"},
        {R"({"VideoSource":{"Output":{"HdmiToLvds":true}}})",
            R"({"VideoSource":{"Output":{"HdmiToLvds":true}}})"},
        {R"({"Rotation":{"IsSupport":true},"InfraredDetector":{"IsSupportProduct":true}})",
            R"({"Rotation":{"IsSupport":true},"InfraredDetector":{"IsSupportProduct":true}})"},
        {R"({"unknownFlag":true,"Monitoring":{"Disk":false}})", R"({})"},
    };
    for (const auto& c : cases) {
        const std::string reply = std::string(R"({"config_info":)") + c.configInfo + "}";
        json expected = defaultFlags();
        // A merge patch descends into objects, so {"VideoSource": {"Input": {"IsSupport": false}}}
        // changes one flag and leaves "Hdmi" true at both levels. A null in a patch would delete
        // the key, so the changes must not hold one.
        expected.merge_patch(json::parse(c.changes));
        EXPECT_EQ(flagsOfReply(reply.c_str()), expected) << c.configInfo;
    }
}

TEST(CapabilityRecords, SectionReadOnItsOwn)
{
    // A section's reader takes its own part of the default document.
    ns::Input input;
    ns::from_json(json::object(), input);
    EXPECT_TRUE(input.IsSupport);
    EXPECT_TRUE(input.Hdmi);
    ns::Output output;
    // Set to true beforehand to show that a default replaces the old value: the document says
    // false, so an absent flag does not keep what the member held.
    output.HdmiToLvds = true;
    ns::from_json(json::object(), output);
    EXPECT_FALSE(output.HdmiToLvds);
    ns::NetWork network;
    // Log4G is one of the nine flags without a default, so the same kind of read leaves its true
    // alone.
    network.Log4G = true;
    ns::from_json(json::object(), network);
    EXPECT_TRUE(network.Log4G); // no default: kept
    EXPECT_TRUE(network.Apn);
}

TEST(CapabilityRecords, FlagsMustBeBooleans)
{
    struct Case {
        const char* reply;
        const char* message;
    };
    // Nothing is converted: the number 1 and the string "true" are both refused. A null flag fails
    // too, although a null section is accepted, because the key is present and its value is read
    // as a boolean.
    const Case cases[] = {
        {R"({"config_info":{"REBOOT":1}})", "type must be boolean, but is number"},
        {R"({"config_info":{"Network":{"IsSupport":"true"}}})",
            "type must be boolean, but is string"},
        {R"({"config_info":{"VideoSource":{"Input":{"Hdmi":null}}}})",
            "type must be boolean, but is null"},
        {R"({"version":2})", "type must be string, but is number"},
    };
    for (const auto& c : cases) {
        ns::PlayerFunctions functions;
        try {
            ns::from_json(json::parse(c.reply), functions);
            // Reached only if the read did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.reply << " was accepted";
        } catch (const json::type_error& e) {
            // 302 is the id nlohmann::json gives to a value of the wrong type. The text is
            // searched rather than compared whole, since what() puts its own prefix before the
            // message.
            EXPECT_EQ(e.id, 302) << c.reply;
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(CapabilityRecords, WrittenDocumentHoldsEveryKey)
{
    // LIGHT is true by default, so a false in the output can only come from the reply.
    ns::PlayerFunctions functions = readReply(R"({"version":"V2","config_info":{"LIGHT":false}})");
    json j;
    ns::to_json(j, functions);
    EXPECT_EQ(j.at("version"), "V2");
    json expected = defaultFlags();
    expected["LIGHT"] = false;
    EXPECT_EQ(j.at("config_info"), expected);
    // Read back, the written document gives the same flags.
    EXPECT_EQ(flagsOfReply(j.dump().c_str()), expected);
}

TEST(CapabilityRecords, HostileValuesGiveJsonErrorsOnly)
{
    // The starting reply holds all the flags at every level, nested sections included, and not
    // just a few of them.
    const json reply = {{"version", "V1"}, {"config_info", defaultFlags()}};
    widgetgolden::expectOnlyJsonErrors<ns::PlayerFunctions>(reply, "PlayerFunctions");
}
