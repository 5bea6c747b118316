/*
 * Checks the default capability document against a hand-written table of flags, then checks the
 * accessors that look into it. The first two tests work as a pair: one proves that each listed
 * flag is there with its value, the other that no unlisted key has slipped in. The rest cover
 * object identity, also across threads, and lookups by path and key, where missing sections, flags
 * used as sections and wrong case must give no default. A change to the document's text needs the
 * matching change in kFlags and, for a new section, in expectedObjects.
 */
#include "records/vocabulary/defaultcapability.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;

struct Flag {
    const char* path; // JSON pointer below the document root
    bool value;
};

// Every flag of the document, as terminals and the SDK have agreed on them.
const Flag kFlags[] = {
    {"/config_info/REBOOT", true},
    {"/config_info/SCREENPOWER", true},
    {"/config_info/SYNC_PLAY", true},
    {"/config_info/SPOTS", false},
    {"/config_info/VIDEO_SOURCE_SWITCH", true},
    {"/config_info/UPDATE", true},
    {"/config_info/SCREENSHOT", true},
    {"/config_info/TIMEZONE", true},
    {"/config_info/POWER", false},
    {"/config_info/VOICE", true},
    {"/config_info/LIGHT", true},
    {"/config_info/UPDATEOS", true},
    {"/config_info/CARE", true},
    {"/config_info/CUMORA", true},
    {"/config_info/PLAYLOG", true},
    {"/config_info/COLORTEMPERATURE", true},
    {"/config_info/INDICATORLIGHT", false},
    {"/config_info/NEXUSFONT", false},
    {"/config_info/TERMINALINFO", true},
    {"/config_info/NEWPROTOCOL", false},
    {"/config_info/RELAYPOWER", false},
    {"/config_info/RELAYPOWERCONFIG", false},
    {"/config_info/FIXEDPOINT", false},
    {"/config_info/RESET", false},
    {"/config_info/WIFI", true},
    {"/config_info/CustomResolution", false},
    {"/config_info/Brightness/Validity", false},
    {"/config_info/Brightness/CompleteCron", false},
    {"/config_info/Brightness/FloatValue", false},
    {"/config_info/Network/IsSupport", true},
    {"/config_info/Network/Wifi", true},
    {"/config_info/Network/Wired", true},
    {"/config_info/Network/AP", true},
    {"/config_info/Network/Mobile", true},
    {"/config_info/Network/Apn", true},
    {"/config_info/Network/IsSupportNetWorkCheck", false},
    {"/config_info/Network/WiFiApSwitch", false},
    {"/config_info/VideoSource/IsSupport", true},
    {"/config_info/VideoSource/Hdmi", true},
    {"/config_info/VideoSource/Input/IsSupport", true},
    {"/config_info/VideoSource/Input/Hdmi", true},
    {"/config_info/VideoSource/Output/IsSupport", false},
    {"/config_info/VideoSource/Output/HdmiToLvds", false},
    {"/config_info/RadioFrequencyManage/IsSupport", false},
    {"/config_info/RadioFrequencyManage/IsSupportLoraInfo", false},
    {"/config_info/RadioFrequencyManage/IsSupportProduct", true},
    {"/config_info/Upgrade/IsSupportCheckValid", false},
    {"/config_info/SourceOutMode/IsSupportChangeSourceOutMode", false},
    {"/config_info/ZipRunningLog/IsSupportZipRunningLogInfo", false},
    {"/config_info/ReceiveCard/IsSupport", true},
    {"/config_info/ReceiveCard/Config", false},
    {"/config_info/ReceiveCard/Temperature", true},
    {"/config_info/ScreenConfig/IsSupport", true},
    {"/config_info/ScreenConfig/Config", false},
    {"/config_info/ScreenConfig/ScreenJoint", true},
    {"/config_info/ScreenConfig/IsSupportProduct", false},
    {"/config_info/Monitoring/IsSupport", true},
    {"/config_info/Monitoring/ClearMedia", true},
    {"/config_info/Monitoring/Memory", true},
    {"/config_info/Monitoring/CPU", true},
    {"/config_info/Monitoring/AmbientBrightness", true},
    {"/config_info/TimeControl/IsSupport", true},
    {"/config_info/TimeControl/Manual", true},
    {"/config_info/TimeControl/NTP", true},
    {"/config_info/TimeControl/Lora", true},
    {"/config_info/Resolution/IsSupport", true},
    {"/config_info/Resolution/CustomResolution", false},
    {"/config_info/SensorBoard/IsSupport", false},
    {"/config_info/SensorBoard/SensorInfo", false},
    {"/config_info/SensorBoard/IsSupportProduct", false},
    {"/config_info/Rotation/IsSupport", false},
    {"/config_info/Rotation/IsSupportProduct", false},
    {"/config_info/PlayManager/IsSupport", true},
    {"/config_info/PlayManager/ProgramListManager", true},
    {"/config_info/InfraredDetector/IsSupport", false},
    {"/config_info/InfraredDetector/IsSupportProduct", false},
};

// Collects the JSON pointer of every leaf and of every object below `node`.
void walk(const json& node, const std::string& at, std::set<std::string>& leaves,
    std::set<std::string>& objects)
{
    // Objects are recorded and then descended into; anything else, an array included, counts as a
    // leaf. The starting node itself is not recorded, so the document root is in neither set.
    for (const auto& [key, value] : node.items()) {
        // The key is joined without the escaping that JSON pointers need for "/" and "~"; the
        // result is a correct pointer as long as no key holds either character.
        const std::string path = at + "/" + key;
        if (value.is_object()) {
            objects.insert(path);
            walk(value, path, leaves, objects);
        } else {
            leaves.insert(path);
        }
    }
}

// Goes from the table to the document, so a missing or changed flag fails here but an extra one
// goes unnoticed.
TEST(DefaultCapabilityDocument, HoldsEveryFlagWithItsValue)
{
    const json& doc = ns::getDefaultConfigInfo();
    for (const Flag& flag : kFlags) {
        SCOPED_TRACE(flag.path);
        const json::json_pointer pointer(flag.path);
        // at() throws for a missing pointer and get<bool>() throws for a value that is not a
        // boolean, so both conditions are asserted first. A failed assert ends the test, which
        // leaves the flags after it unchecked.
        ASSERT_TRUE(doc.contains(pointer));
        const json& value = doc.at(pointer);
        ASSERT_TRUE(value.is_boolean()) << value.type_name();
        EXPECT_EQ(value.get<bool>(), flag.value);
    }
}

// Goes the other way: collects every path in the document and compares whole sets, so an extra
// key, a lost one or a flag turned into a section all show up.
TEST(DefaultCapabilityDocument, HoldsNothingElse)
{
    const json& doc = ns::getDefaultConfigInfo();
    ASSERT_TRUE(doc.is_object());

    std::set<std::string> leaves, objects;
    walk(doc, "", leaves, objects);

    // "/version" is the only leaf outside "config_info" and holds a text, so it has no row in
    // kFlags and is added by hand.
    std::set<std::string> expectedLeaves {"/version"};
    for (const Flag& flag : kFlags)
        expectedLeaves.insert(flag.path);
    EXPECT_EQ(leaves, expectedLeaves);

    // The 16 sections, "config_info" itself and the two objects nested in "VideoSource" make 19
    // paths.
    const std::set<std::string> expectedObjects {"/config_info", "/config_info/Brightness",
        "/config_info/Network", "/config_info/VideoSource", "/config_info/VideoSource/Input",
        "/config_info/VideoSource/Output", "/config_info/RadioFrequencyManage",
        "/config_info/Upgrade", "/config_info/SourceOutMode", "/config_info/ZipRunningLog",
        "/config_info/ReceiveCard", "/config_info/ScreenConfig", "/config_info/Monitoring",
        "/config_info/TimeControl", "/config_info/Resolution", "/config_info/SensorBoard",
        "/config_info/Rotation", "/config_info/PlayManager", "/config_info/InfraredDetector"};
    EXPECT_EQ(objects, expectedObjects);

    ASSERT_TRUE(doc.at("version").is_string());
    EXPECT_EQ(doc.at("version").get<std::string>(), "");
    EXPECT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc.at("config_info").size(), 42u); // 26 flags and 16 sections
    // "Input" and "Output" live only inside "VideoSource".
    EXPECT_FALSE(doc.at("config_info").contains("Input"));
    EXPECT_FALSE(doc.at("config_info").contains("Output"));
}

// Compares addresses rather than contents, because an equal copy built by a second call would pass
// a comparison by value.
TEST(DefaultCapabilityDocument, BothNamesGiveTheSameObjectOnEveryCall)
{
    const json* first = &ns::getDefaultConfigInfo();
    EXPECT_EQ(first, &ns::getDefaultConfigInfo());
    EXPECT_EQ(first, &ns::defaultCapabilityDocument());

    // Sized up front so that each thread writes a slot of its own and the vector never reallocates
    // under them; no lock is needed.
    std::vector<const json*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] {
            // Even slots go through one accessor and odd slots through the other, so both names
            // are called concurrently.
            seen[i] = (i % 2 == 0) ? &ns::getDefaultConfigInfo() : &ns::defaultCapabilityDocument();
        });
    // Joining comes before reading: the writes are then visible to this thread, and destroying a
    // thread that is still joinable would end the process.
    for (std::thread& t : threads)
        t.join();
    for (const json* p : seen)
        EXPECT_EQ(p, first);
}

// One lookup with its expected outcome. Besides the values named at expected, -2 marks a key that
// holds an object instead of a flag.
struct Lookup {
    // Views of the string literals in the table, so the texts outlive every case.
    std::vector<std::string_view> path;
    const char* key;
    int expected; // -1: no default, else the boolean value
};

// The result points into the document and not into the braced list, so it stays valid after the
// list is gone.
const json* lookup(const Lookup& c)
{
    // The accessors take their path as a braced list; rebuild one of the needed length.
    switch (c.path.size()) {
    case 0:
        return ns::defaultCapabilityValue({}, c.key);
    case 1:
        return ns::defaultCapabilityValue({c.path[0]}, c.key);
    case 2:
        return ns::defaultCapabilityValue({c.path[0], c.path[1]}, c.key);
    // Meant for paths of three steps. A longer path would be cut to its first three here, so a
    // deeper case needs a label of its own.
    default:
        return ns::defaultCapabilityValue({c.path[0], c.path[1], c.path[2]}, c.key);
    }
}

TEST(DefaultCapabilityDocument, LooksDefaultsUpBySectionAndKey)
{
    // An expected 0 and -1 differ: "POWER" must give a non-null pointer to false, "version" must
    // give nullptr. In the row with "Network", "Wifi", "x" the walk lands on a boolean at "Wifi",
    // finds no "x" in it and carries nullptr to the end.
    const Lookup cases[] = {
        {{}, "REBOOT", 1},
        {{}, "POWER", 0},
        {{}, "CUMORA", 1},
        {{}, "version", -1}, // not inside config_info
        {{}, "reboot", -1}, // case counts
        {{"Network"}, "Wifi", 1},
        {{"Network"}, "Apn", 1},
        {{"Network"}, "IsSupportNetWorkCheck", 0},
        {{"Network"}, "IsSupportMultiDns", -1},
        {{"Network"}, "AirPlane", -1},
        {{"Network"}, "NetStateFor4G", -1},
        {{"Network"}, "Restart4GModule", -1},
        {{"Network"}, "WorkStateFor4G", -1},
        {{"Network"}, "Log4G", -1},
        {{"Network"}, "IsSupportSimModeSwitch", -1},
        {{"Network"}, "IsSupportModuleVersionUpdate", -1},
        {{"Network"}, "IsSupportGetModuleInfo", -1},
        {{"NetWork"}, "Wifi", -1}, // the record's name is not the section's
        {{"network"}, "Wifi", -1},
        {{"Input"}, "Hdmi", -1}, // not a member of config_info
        {{"Output"}, "IsSupport", -1},
        {{"VideoSource", "Input"}, "Hdmi", 1},
        {{"VideoSource", "Input"}, "IsSupport", 1},
        {{"VideoSource", "Output"}, "HdmiToLvds", 0},
        {{"VideoSource"}, "Input", -2}, // an object, not a flag
        {{"PlayManager"}, "ProgramListManager", 1},
        {{"RadioFrequencyManage"}, "IsSupportProduct", 1},
        {{"REBOOT"}, "x", -1}, // a flag is not a section
        {{"Network", "Wifi", "x"}, "y", -1},
        {{""}, "REBOOT", -1},
    };
    for (const Lookup& c : cases) {
        // The label shows only the first step of the path; the check for an empty path keeps
        // path[0] from reading past the end.
        SCOPED_TRACE(std::string(c.path.empty() ? "" : c.path[0]) + " / " + c.key);
        const json* value = lookup(c);
        if (c.expected == -1) {
            EXPECT_EQ(value, nullptr);
        } else if (c.expected == -2) {
            // Asserted rather than expected, since the next line would otherwise go on to
            // dereference a null pointer.
            ASSERT_NE(value, nullptr);
            EXPECT_TRUE(value->is_object());
        } else {
            ASSERT_NE(value, nullptr);
            ASSERT_TRUE(value->is_boolean());
            // The comparison with 1 turns the expected number into a boolean: 1 is true and 0 is
            // false.
            EXPECT_EQ(value->get<bool>(), c.expected == 1);
        }
    }
}

// Sections must be references into the one document, which a copy with the same contents would not
// satisfy.
TEST(DefaultCapabilityDocument, SectionsPointIntoTheDocument)
{
    const json& doc = ns::getDefaultConfigInfo();
    EXPECT_EQ(&ns::defaultCapabilitySection({}), &doc.at("config_info"));
    EXPECT_EQ(&ns::defaultCapabilitySection({"Network"}), &doc.at("config_info").at("Network"));
    EXPECT_EQ(&ns::defaultCapabilitySection({"VideoSource", "Output"}),
        &doc.at("config_info").at("VideoSource").at("Output"));

    // A section that is not there is an empty object, the same one each time.
    const json& missing = ns::defaultCapabilitySection({"Input"});
    EXPECT_TRUE(missing.is_object());
    EXPECT_TRUE(missing.empty());
    // "CUMORA" exists but is a flag, so it falls back to the shared empty object just as the
    // unknown "Input" does. The next line repeats this one level down, with the flag "Validity".
    EXPECT_EQ(&missing, &ns::defaultCapabilitySection({"CUMORA"}));
    EXPECT_EQ(&missing, &ns::defaultCapabilitySection({"Brightness", "Validity"}));
}

} // namespace
