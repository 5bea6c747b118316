/*
 * Serves the default capability flags out of one JSON text built into the library. The text is
 * parsed into a function-local static, which a loader object touches while the library loads.
 * Lookups walk down from "config_info" one key at a time, and a failed step becomes a null pointer
 * that the later steps pass along. At the end the public accessors either hand that null to the
 * caller or swap it for a shared empty object.
 */
#include "records/vocabulary/defaultcapability.h"

#include "records/keys/recordkeys.h"

#include <nlohmann/json.hpp>

namespace ns {

namespace {

// Keys in the order the terminal protocol lists them; the parsed object keeps them sorted.
constexpr char kDocumentText[]
    = R"({"version":"","config_info":{"REBOOT":true,"SCREENPOWER":true,"SYNC_PLAY":true,)"
      R"("SPOTS":false,"VIDEO_SOURCE_SWITCH":true,"UPDATE":true,"SCREENSHOT":true,)"
      R"("TIMEZONE":true,"POWER":false,"VOICE":true,"LIGHT":true,"UPDATEOS":true,"CARE":true,)"
      R"("CUMORA":true,"PLAYLOG":true,"COLORTEMPERATURE":true,"INDICATORLIGHT":false,)"
      R"("NEXUSFONT":false,"TERMINALINFO":true,"NEWPROTOCOL":false,"RELAYPOWER":false,)"
      R"("RELAYPOWERCONFIG":false,"FIXEDPOINT":false,"RESET":false,)"
      R"("Brightness":{"Validity":false,"CompleteCron":false,"FloatValue":false},)"
      R"("WIFI":true,"CustomResolution":false,)"
      R"("Network":{"IsSupport":true,"Wifi":true,"Wired":true,"AP":true,"Mobile":true,)"
      R"("Apn":true,"IsSupportNetWorkCheck":false,"WiFiApSwitch":false},)"
      R"("VideoSource":{"IsSupport":true,"Hdmi":true,"Input":{"IsSupport":true,"Hdmi":true},)"
      R"("Output":{"IsSupport":false,"HdmiToLvds":false}},)"
      R"("RadioFrequencyManage":{"IsSupport":false,"IsSupportLoraInfo":false,)"
      R"("IsSupportProduct":true},)"
      R"("Upgrade":{"IsSupportCheckValid":false},)"
      R"("SourceOutMode":{"IsSupportChangeSourceOutMode":false},)"
      R"("ZipRunningLog":{"IsSupportZipRunningLogInfo":false},)"
      R"("ReceiveCard":{"IsSupport":true,"Config":false,"Temperature":true},)"
      R"("ScreenConfig":{"IsSupport":true,"Config":false,"ScreenJoint":true,)"
      R"("IsSupportProduct":false},)"
      R"("Monitoring":{"IsSupport":true,"ClearMedia":true,"Memory":true,"CPU":true,)"
      R"("AmbientBrightness":true},)"
      R"("TimeControl":{"IsSupport":true,"Manual":true,"NTP":true,"Lora":true},)"
      R"("Resolution":{"IsSupport":true,"CustomResolution":false},)"
      R"("SensorBoard":{"IsSupport":false,"SensorInfo":false,"IsSupportProduct":false},)"
      R"("Rotation":{"IsSupport":false,"IsSupportProduct":false},)"
      R"("PlayManager":{"IsSupport":true,"ProgramListManager":true},)"
      R"("InfraredDetector":{"IsSupport":false,"IsSupportProduct":false}}})";

// Member `key` of `node` when `node` is an object that holds it, else nullptr.
const nlohmann::json* member(const nlohmann::json* node, std::string_view key)
{
    // The null check lets callers chain lookups without testing each result; the object check
    // stops a step below a flag such as "REBOOT".
    if (node == nullptr || !node->is_object())
        return nullptr;
    // find reports a missing key through end(), whereas operator[] on a const object needs the key
    // to be there.
    const auto it = node->find(key);
    return it == node->end() ? nullptr : &*it;
}

// Walks the path and gives nullptr unless it ends at an object. The path {"Network", "Wifi"}
// reaches the boolean true, so the last check turns it into nullptr.
const nlohmann::json* section(std::initializer_list<std::string_view> path)
{
    const nlohmann::json* node = member(&getDefaultConfigInfo(), keys::config_info);
    for (std::string_view step : path)
        node = member(node, step);
    return node != nullptr && node->is_object() ? node : nullptr;
}

// One lasting object rather than a temporary, because defaultCapabilitySection returns a reference
// that must outlive the call.
const nlohmann::json& emptySection()
{
    static const nlohmann::json none = nlohmann::json::object();
    return none;
}

// Parse while the library loads rather than on first use, so the values are built before,
// and destroyed after, the statics of every library loaded later.
struct DocumentLoader {
    DocumentLoader()
    {
        getDefaultConfigInfo();
        emptySection();
    }
};

const DocumentLoader s_loader;

} // namespace

const nlohmann::json& getDefaultConfigInfo()
{
    // The strict parser; the text is a constant, so this cannot fail.
    static const nlohmann::json document = nlohmann::json::parse(kDocumentText);
    return document;
}

const nlohmann::json& defaultCapabilityDocument()
{
    return getDefaultConfigInfo();
}

const nlohmann::json& defaultCapabilitySection(std::initializer_list<std::string_view> path)
{
    const nlohmann::json* found = section(path);
    return found != nullptr ? *found : emptySection();
}

// A default of false still gives a non-null pointer: "POWER" at {} points to false, while
// "version" at {} gives nullptr because it stands outside "config_info".
const nlohmann::json* defaultCapabilityValue(
    std::initializer_list<std::string_view> path, std::string_view key)
{
    return member(section(path), key);
}

} // namespace ns
