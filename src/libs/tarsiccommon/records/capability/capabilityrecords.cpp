/*
 * Reads and writes a terminal's capability flags, filling gaps from the default capability
 * document. Each CAPABILITY_RECORD line generates the reader and writer of one record from a
 * single field list, so both sides use the same keys. The reader fetches the record's default
 * section and passes it with the reply to readCapability, which resolves the fields one at a time;
 * a field that is itself a section goes to that section's generated reader. The writer does not
 * consult the defaults.
 */
#include "records/capability/capabilityrecords.h"

#include "records/engine/recordengine.h"
#include "records/vocabulary/defaultcapability.h"

// A flag the terminal sends is taken from its reply; a flag it leaves out (or every flag, when
// the section it sends is no object) comes from the same section of the default capability
// document; a flag that document lacks too keeps its value. A section is read into a fresh
// record whose own reader applies the same rule one level down.

namespace {

using nlohmann::json;
using ns::rec::Family;
using ns::rec::Read;

// Picks the source for one member: the reply first, then the defaults, else the member stays
// untouched. Only a key that is not found falls through to the defaults. A flag sent as null is
// found, so it is read as it stands and fails as a non-boolean.
template <class M>
void readWithDefault(const json& reply, const json& defaults, std::string_view key, M& member)
{
    const json* value = ns::rec::lookup<Read::optional, Family::absentFails>(reply, key);
    if (value == nullptr)
        value = ns::rec::lookup<Read::optional, Family::absentFails>(defaults, key);
    // For a section, this runs the section's own reader, even when the value is null or another
    // non-object. That reader then finds no keys in it and takes its flags from its own default
    // section.
    if (value != nullptr)
        ns::rec::readValue(*value, member);
}

// Applies readWithDefault to each field of the record, in the order of the field list. The members
// are written in place, so when one field throws, those before it already hold their new values.
template <class R, class Fields>
void readCapability(const json& reply, const json& defaults, R& record, const Fields& fields)
{
    // The tuple of field descriptions is unpacked into a comma fold, which runs left to right;
    // each description supplies the key and the pointer to the member it fills.
    std::apply(
        [&](const auto&... f) {
            (readWithDefault(reply, defaults, f.readKey, record.*f.member), ...);
        },
        fields);
}

} // namespace

// Strips the parentheses from a PATH argument. They are needed so that the commas in a path do not
// split it into several macro arguments: (a, b) becomes {a, b}, and () becomes an empty list. The
// generated functions are defined with qualified names, so every type must have its readers and
// writers declared in namespace ns beforehand, or the definition does not compile.
#define CAPABILITY_UNPAREN(...) __VA_ARGS__

// PATH names the record's object in the default document: the keys below "config_info", in
// parentheses.
#define CAPABILITY_RECORD(Type, PATH, ...)                                                         \
    NS_FIELDS(Type, __VA_ARGS__)                                                                   \
    void ns::from_json(const nlohmann::json& j, ::ns::Type& value)                                 \
    {                                                                                              \
        readCapability(j, ::ns::defaultCapabilitySection({CAPABILITY_UNPAREN PATH}), value,        \
            NS_FIELDS_OF(Type));                                                                   \
    }                                                                                              \
    void ns::to_json(nlohmann::json& j, const ::ns::Type& value)                                   \
    {                                                                                              \
        ::ns::rec::writeFields(j, value, NS_FIELDS_OF(Type));                                      \
    }                                                                                              \
    NS_APPEND_JSON_FROM_FIELDS(Type)

// With a reply section of {"FloatValue": true}, that flag is taken from the reply and the other
// two are looked up in the default document's section.
CAPABILITY_RECORD(Brightness, (ns::keys::Brightness), NS_FIELD(Validity, optional),
    NS_FIELD(CompleteCron, optional), NS_FIELD(FloatValue, optional));

// The type is spelled NetWork but its section is keyed Network, so the path must use the key's
// spelling. NS_FIELD uses the member name as the JSON key, so renaming a member changes what is
// read and written.
CAPABILITY_RECORD(NetWork, (ns::keys::Network), NS_FIELD(IsSupport, optional),
    NS_FIELD(Wifi, optional), NS_FIELD(Wired, optional), NS_FIELD(AP, optional),
    NS_FIELD(Mobile, optional), NS_FIELD(IsSupportNetWorkCheck, optional),
    NS_FIELD(IsSupportMultiDns, optional), NS_FIELD(WiFiApSwitch, optional),
    NS_FIELD(Apn, optional), NS_FIELD(AirPlane, optional), NS_FIELD(NetStateFor4G, optional),
    NS_FIELD(Restart4GModule, optional), NS_FIELD(WorkStateFor4G, optional),
    NS_FIELD(Log4G, optional), NS_FIELD(IsSupportSimModeSwitch, optional),
    NS_FIELD(IsSupportGetModuleInfo, optional), NS_FIELD(IsSupportModuleVersionUpdate, optional));

// A nested section needs its full path: this one lies inside the video source section, not
// directly below the top level.
CAPABILITY_RECORD(Input, (ns::keys::VideoSource, ns::keys::Input), NS_FIELD(IsSupport, optional),
    NS_FIELD(Hdmi, optional));

CAPABILITY_RECORD(Output, (ns::keys::VideoSource, ns::keys::Output), NS_FIELD(IsSupport, optional),
    NS_FIELD(HdmiToLvds, optional));

// The nested members are lower camel case while their keys are capitalised, hence NS_FIELD_KEY. If
// the reply has an "Input" with only "IsSupport", the Input reader fills in "Hdmi" from the nested
// default section.
CAPABILITY_RECORD(VideoSource, (ns::keys::VideoSource), NS_FIELD(IsSupport, optional),
    NS_FIELD(Hdmi, optional), NS_FIELD_KEY(input, Input, optional),
    NS_FIELD_KEY(output, Output, optional));

CAPABILITY_RECORD(RadioFrequencyManage, (ns::keys::RadioFrequencyManage),
    NS_FIELD(IsSupport, optional), NS_FIELD(IsSupportLoraInfo, optional),
    NS_FIELD(IsSupportProduct, optional));

CAPABILITY_RECORD(Upgrade, (ns::keys::Upgrade), NS_FIELD(IsSupportCheckValid, optional));

CAPABILITY_RECORD(
    SourceOutMode, (ns::keys::SourceOutMode), NS_FIELD(IsSupportChangeSourceOutMode, optional));

CAPABILITY_RECORD(
    ZipRunningLog, (ns::keys::ZipRunningLog), NS_FIELD(IsSupportZipRunningLogInfo, optional));

CAPABILITY_RECORD(ReceiveCard, (ns::keys::ReceiveCard), NS_FIELD(IsSupport, optional),
    NS_FIELD(Config, optional), NS_FIELD(Temperature, optional));

CAPABILITY_RECORD(ScreenConfig, (ns::keys::ScreenConfig), NS_FIELD(IsSupport, optional),
    NS_FIELD(Config, optional), NS_FIELD(ScreenJoint, optional),
    NS_FIELD(IsSupportProduct, optional));

CAPABILITY_RECORD(Monitoring, (ns::keys::Monitoring), NS_FIELD(IsSupport, optional),
    NS_FIELD(ClearMedia, optional), NS_FIELD(Memory, optional), NS_FIELD(CPU, optional),
    NS_FIELD(AmbientBrightness, optional));

CAPABILITY_RECORD(TimeControl, (ns::keys::TimeControl), NS_FIELD(IsSupport, optional),
    NS_FIELD(Manual, optional), NS_FIELD(NTP, optional), NS_FIELD(Lora, optional));

// This CustomResolution is separate from the top-level flag of the same name in config_info;
// neither is derived from the other.
CAPABILITY_RECORD(Resolution, (ns::keys::Resolution), NS_FIELD(IsSupport, optional),
    NS_FIELD(CustomResolution, optional));

CAPABILITY_RECORD(SensorBoard, (ns::keys::SensorBoard), NS_FIELD(IsSupport, optional),
    NS_FIELD(SensorInfo, optional), NS_FIELD(IsSupportProduct, optional));

CAPABILITY_RECORD(Rotation, (ns::keys::Rotation), NS_FIELD(IsSupport, optional),
    NS_FIELD(IsSupportProduct, optional));

CAPABILITY_RECORD(PlayManager, (ns::keys::PlayManager), NS_FIELD(IsSupport, optional),
    NS_FIELD(ProgramListManager, optional));

CAPABILITY_RECORD(InfraredDetector, (ns::keys::InfraredDetector), NS_FIELD(IsSupport, optional),
    NS_FIELD(IsSupportProduct, optional));

// The empty path selects the root of the default flags, "config_info" itself. A new section needs
// a member and a field here as well as its own CAPABILITY_RECORD with a matching path; otherwise
// its defaults would be looked up in the wrong place.
CAPABILITY_RECORD(config_info, (), NS_FIELD(REBOOT, optional), NS_FIELD(SCREENPOWER, optional),
    NS_FIELD(SYNC_PLAY, optional), NS_FIELD(SPOTS, optional),
    NS_FIELD(VIDEO_SOURCE_SWITCH, optional), NS_FIELD(UPDATE, optional),
    NS_FIELD(SCREENSHOT, optional), NS_FIELD(TIMEZONE, optional), NS_FIELD(POWER, optional),
    NS_FIELD(VOICE, optional), NS_FIELD(LIGHT, optional), NS_FIELD(UPDATEOS, optional),
    NS_FIELD(WIFI, optional), NS_FIELD(CARE, optional), NS_FIELD(CUMORA, optional),
    NS_FIELD(PLAYLOG, optional), NS_FIELD(COLORTEMPERATURE, optional),
    NS_FIELD(INDICATORLIGHT, optional), NS_FIELD(NEXUSFONT, optional),
    NS_FIELD(NEWPROTOCOL, optional), NS_FIELD(RELAYPOWER, optional),
    NS_FIELD(RELAYPOWERCONFIG, optional), NS_FIELD(RESET, optional), NS_FIELD(FIXEDPOINT, optional),
    NS_FIELD(TERMINALINFO, optional), NS_FIELD(CustomResolution, optional),
    NS_FIELD_KEY(brightness, Brightness, optional), NS_FIELD_KEY(network, Network, optional),
    NS_FIELD_KEY(videoSource, VideoSource, optional),
    NS_FIELD_KEY(radioFrequencyManage, RadioFrequencyManage, optional),
    NS_FIELD_KEY(upgrade, Upgrade, optional), NS_FIELD_KEY(sourceOutMode, SourceOutMode, optional),
    NS_FIELD_KEY(zipRunningLog, ZipRunningLog, optional),
    NS_FIELD_KEY(receiveCard, ReceiveCard, optional),
    NS_FIELD_KEY(screenConfig, ScreenConfig, optional),
    NS_FIELD_KEY(monitoring, Monitoring, optional),
    NS_FIELD_KEY(timeControl, TimeControl, optional),
    NS_FIELD_KEY(resolution, Resolution, optional),
    NS_FIELD_KEY(sensorBoard, SensorBoard, optional), NS_FIELD_KEY(rotation, Rotation, optional),
    NS_FIELD_KEY(playManager, PlayManager, optional),
    NS_FIELD_KEY(infraredDetector, InfraredDetector, optional));
