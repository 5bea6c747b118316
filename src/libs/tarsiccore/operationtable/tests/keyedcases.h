/*
 * Builds the table of expected traffic for the keyed commands: each Case pairs a module call and
 * its request with the task that must go out, the data a reply carries and the way that reply is
 * answered. The macros fill the cases: KEYEDCASE takes every text as written, and the read and
 * write forms derive theirs from a key and a default record. readTask and writeTask give the usual
 * task envelope, and rows whose task differs from it spell the task out in full. allCases returns
 * the whole table, so a new operation needs just a new row there.
 */
#pragma once

// Every keyed-command (153) operation of the device modules with what the terminal must receive
// for one sample request: the task it sends, written as the terminal reads it (compact, members
// in ascending order, non-ASCII as UTF-8), and how its reply reaches the host. The values are the
// protocol's, written here independently of the modules' operation lists. "@SN@" in a request
// stands for the test's serial number.

#include "operationcases.h"

#include "records/advanced/advancedrecords.h"
#include "records/advancedfeature/advancedfeaturerecords.h"
#include "records/brightnessreply/brightnessreplyrecords.h"
#include "records/display/displayrecords.h"
#include "records/functionpower/functionpowerrecords.h"
#include "records/ipaudio/ipaudiorecords.h"
#include "records/power/powerrecords.h"
#include "records/relay/relayrecords.h"
#include "records/screen/screenrecords.h"
#include "records/screenbrightness/screenbrightnessrecords.h"
#include "records/screenpower/screenpowerrecords.h"
#include "records/screenswitch/screenswitchrecords.h"
#include "records/sensor/sensorrecords.h"
#include "records/solidpower/solidpowerrecords.h"
#include "records/timezone/timezonerecords.h"
#include "records/videopolicy/videopolicyrecords.h"
#include "records/videosource/videosourcerecords.h"

#include <string>
#include <vector>

namespace keyedcases {

using opcases::ModuleCall;
using opcases::Modules;

// How the reply reaches the host.
enum class Reply {
    // Used by getDisplayInfo and getAudioPlayPolicy, whose answer is the reply as received and not
    // the data cut out of it.
    Whole, // the first task's code and the whole reply text
    // For getManualBrightnessFor0x99, a first task with code 0 and the data
    // {"orderId":1,"ratio":75.5} is answered as 0 with exactly that text.
    Data, // the first task's code and its data, written compactly
    // Used by getModuleInfo and getSupportSensorInfo. If the first task has code 5, the host gets
    // 5 and "" even when the task carries data, where Data would still pass the data on.
    DataOnSuccess, // as Data; a first task with a code other than 0 answers that code and ""
    // Every write in the table ends this way, so its replyData is "".
    Empty, // the first task's code and an empty text
};

// An aggregate that KEYEDCASE fills by position. Moving a field or adding one in the middle shifts
// the values after it, and since most fields are strings the compiler may not notice; add new
// fields at the end or change the macro with them.
struct Case {
    // Identifies the row. The task's key cannot do so, since a read and a write often share one:
    // MANUAL_VOLUME stands in both getVolumeFor0x99 and setVolumeFor0x99.
    std::string operation; // Module::operation
    // Calls the member on the module taken from Modules, so a case holds no module of its own and
    // can be run against any set of them.
    ModuleCall call;
    // For example "zlGetVolumeFor0x99Async" for an exported function,
    // "static:zlgetManualBrightnessFor0x99Async" for a static one, and "" for getNetworkCheck.
    std::string asyncExport; // the exported C function, "static:" + the static, or "" for none
    // "@SN@" has to be replaced before the call; left in place, it would be taken as the serial
    // number itself.
    std::string request;
    // Full text, not a pattern: spacing, member order and number form count. A request's 30
    // appears as 30.0 where the record holds a floating-point member.
    std::string task; // the one task the body holds
    Reply reply;
    // Only the data, without the task or reply around it. It is already compact and in ascending
    // order, so it can also serve as the expected answer.
    std::string replyData; // the data a reply task carries (reads)
    // Needed only where the module changes the data on its way to the host. KEYEDCASE leaves it
    // empty, so the rows below expect the data to come through unchanged.
    std::string answer; // what the host gets for that data ("" : replyData itself)
    // KEYEDCASE leaves this empty too, so the rows below are described by their task alone; a case
    // that sets it has to be written without that macro.
    std::string body; // not empty: the whole body, when the module writes it itself
};

// Joins the stringized names, so VolumeController and getVolumeFor0x99 give
// "VolumeController::getVolumeFor0x99", and the same two names form the call, which keeps label
// and call from drifting apart. The lambda captures nothing; all it needs comes in as arguments.
// JSON can be passed as a macro argument because a raw string is a single token, so the commas
// inside it do not split the arguments. The two closing "" are answer and body.
#define KEYEDCASE(Module, op, exportName, request, task, reply, replyData)                         \
    Case                                                                                           \
    {                                                                                              \
#Module "::" #op,                                                                          \
            [](Modules & m, const std::string& json,                                               \
                ResultCallback cb) { m.get<Module>().op(json, std::move(cb)); }, exportName,       \
                request, task, Reply::reply, replyData, "", ""                                     \
    }

// The compact JSON of a record with its defaults, as the record's writer gives it: the sample
// request member or reply data of the rows whose content is only carried through.
template <class T> std::string sample()
{
    // The text follows the record type: a member added to the record changes the request, the task
    // and the reply data of its rows together. Such rows therefore check that content is carried
    // through, not the names of its members; rows with literal JSON do that.
    return opcases::compactSample<T>();
}

// A read whose reply task carries a default record of its data type.
#define KEYED_READ_CASE(Module, op, exportName, key, reply, Data)                                  \
    KEYEDCASE(Module, op, exportName, R"({"sn":"@SN@"})", readTask(key), reply, sample<Data>())

// A write whose request member (a default record) becomes the task's data.
#define KEYED_WRITE_CASE(Module, op, exportName, key, Request, member)                             \
    KEYEDCASE(Module, op, exportName,                                                              \
        R"({"sn":"@SN@",")" #member R"(":)" + sample<decltype(Request::member)>() + "}",           \
        writeTask(key, sample<decltype(Request::member)>()), Empty, "")

// The task of a plain read: action 5, orderId -1 and the key as type, with no data. Reads that
// send settings along, such as getSupportSensorInfo, cannot use it.
inline std::string readTask(const char* key)
{
    // Starting from a std::string makes each + append text; two bare literals could not be added.
    // For "ROTATION" the result is {"action":5,"orderId":-1,"type":"ROTATION"}. The key goes in
    // unescaped, so it must hold no quotes or backslashes.
    return std::string(R"({"action":5,"orderId":-1,"type":")") + key + R"("})";
}
// The task of a plain write: action 4 with the data placed between "action" and "orderId", where
// ascending order puts it. The data must be complete JSON in compact, sorted form, because it is
// inserted as it stands and neither quoted nor reordered.
inline std::string writeTask(const char* key, const std::string& data)
{
    // With MANUAL_VOLUME and {"ratio":30.0} this gives
    // {"action":4,"data":{"ratio":30.0},"orderId":-1,"type":"MANUAL_VOLUME"}.
    return std::string(R"({"action":4,"data":)") + data + R"(,"orderId":-1,"type":")" + key
        + R"("})";
}

// Builds the table anew on each call and returns it by value, so a caller may replace "@SN@" in
// its own copy without affecting another test.
inline std::vector<Case> allCases()
{
    // The request shared by the literal rows that send nothing but the serial number;
    // KEYED_READ_CASE writes the same text itself.
    const std::string sn = R"({"sn":"@SN@"})";
    // Literal rows show what a module adds or moves. setNetworkCheck wraps the host's array as
    // "networkConfigs" and adds "enable":true; setPolicySourceOutMode lifts a top-level member
    // into the data and adds a "source". Tasks that leave the usual envelope are spelled out:
    // setWifiApStationSwitch, setRotation and getSupportSensorInfo have no "orderId", and
    // setPowerMode has an "errorCode" between "data" and "orderId". In KEYED_WRITE_CASE the last
    // argument is both the request's member name and the source of its type, so setScreenShot
    // sends {"sn":"@SN@","taskInfo":...} with a default taskInfo, and the same text is expected as
    // the task's data.
    std::vector<Case> cases = {
        // Volume.
        KEYEDCASE(VolumeController, getVolumeFor0x99, "zlGetVolumeFor0x99Async", sn,
            readTask("MANUAL_VOLUME"), Data, R"({"orderId":3,"ratio":40.0})"),
        KEYEDCASE(VolumeController, getTimingVolumeFor0x99, "zlGetTimingVolumeFor0x99AsyncW", sn,
            readTask("POLICY_VOLUME"), Data,
            R"({"conditions":[{"cron":["0 0 8 * * ?"],"enable":true,"endTime":"20:00","startTime":"08:00","value":35.0}],"enable":true,"orderId":1,"source":{"platform":2,"type":0}})"),
        KEYEDCASE(VolumeController, setVolumeFor0x99, "zlSetVolumeFor0x99Async",
            R"({"sn":"@SN@","data":{"ratio":30}})", writeTask("MANUAL_VOLUME", R"({"ratio":30.0})"),
            Empty, ""),
        KEYEDCASE(VolumeController, setTimingVolumeFor0x99, "zlSetTimingVolumeFor0x99AsyncW",
            R"({"sn":"@SN@","data":{"enable":true,"conditions":[{"cron":["0 0 7 * * ?"],"value":25,"enable":true,"startTime":"07:00","endTime":"23:00"}]}})",
            writeTask("POLICY_VOLUME",
                R"({"conditions":[{"cron":["0 0 7 * * ?"],"enable":true,"endTime":"23:00","startTime":"07:00","value":25.0}],"enable":true})"),
            Empty, ""),
        // Network: the station/hotspot switch task has no "orderId"; non-ASCII stays UTF-8.
        KEYEDCASE(NetworkConfigurator, setWifiApStationSwitch, "zlSetWifiApStationSwitchAsyncW",
            R"({"sn":"@SN@","taskInfo":{"state":1,"ssid":"咖啡馆","password":"p w"}})",
            R"({"action":4,"data":{"password":"p w","ssid":"咖啡馆","state":1},"type":"WIFI_AP_STATION_SWITCH"})",
            Empty, ""),
        KEYEDCASE(NetworkConfigurator, getModuleInfo, "zlGetModuleInfoAsync", sn,
            readTask("GET_MODULE_INFO"), DataOnSuccess,
            R"({"Imei":"86","model":"EC25","version":"R1"})"),
        KEYEDCASE(NetworkConfigurator, getNetworkCheck, "", sn, readTask("NETWORK_CHECK"), Data,
            R"({"enable":true,"networkConfigs":[{"address":"10.0.0.1","enable":true,"type":1}],"orderId":2})"),
        KEYEDCASE(NetworkConfigurator, setNetworkCheck, "",
            R"({"sn":"@SN@","data":[{"address":"10.0.0.1","enable":false,"type":1}]})",
            writeTask("NETWORK_CHECK",
                R"({"enable":true,"networkConfigs":[{"address":"10.0.0.1","enable":false,"type":1}]})"),
            Empty, ""),
        // The VPN task holds its data under "taskArray" and carries the host's action.
        KEYEDCASE(VPNConnection, VPNManagerFor0x99, "",
            R"({"sn":"@SN@","action":8,"data":{"guid":"g1","taskAction":"CONNECT","source":{"type":0,"platform":2},"vpnInfo":{"name":"corp","address":"vpn.example.invalid","protocolType":1,"username":"u","password":"p","sharedSecretKey":"k","redialNumber":3,"redialInterval":10,"sessionTimeout":60,"isReconnect":true}}})",
            R"({"action":8,"orderId":-1,"taskArray":{"guid":"g1","source":{"platform":2,"type":0},"taskAction":"CONNECT","vpnInfo":{"address":"vpn.example.invalid","isReconnect":true,"name":"corp","password":"p","protocolType":1,"redialInterval":10,"redialNumber":3,"sessionTimeout":60,"sharedSecretKey":"k","username":"u"}},"type":"VPN"})",
            Empty, ""),
        // Display.
        KEYEDCASE(ScreenManager, getDisplayInfo, "zlGetDisplayInfoAsync", sn,
            readTask("DISPLAY_INFO"), Whole, R"({"height":1080,"rotation":90,"width":1920})"),
        KEYED_READ_CASE(ScreenManager, getRotation, "zlGetRotationAsyncW", "ROTATION", Data,
            ns::GetRotationData),
        KEYEDCASE(ScreenManager, setRotation, "zlSetRotationAsync",
            R"({"sn":"@SN@","taskInfo":{"rotationValue":270}})",
            R"({"action":4,"data":{"rotationValue":270},"type":"ROTATION"})", Empty, ""),
        KEYED_WRITE_CASE(ScreenManager, setScreenShot, "zlSetScreenShotAsyncW", "SCREEN_SHOT",
            ns::SetScreenShot, taskInfo),
        KEYED_WRITE_CASE(ScreenManager, setTimeAndZone, "zlSetTimeAndZoneAsync", "TIME_AND_ZONE",
            ns::SetTimeAndZone, taskInfo),
        // Advanced features (no export reaches them).
        KEYED_WRITE_CASE(AdvancedFeatures, clearAllMediasFor0x99, "", "CLEAR_MEDIA",
            ns::ClearMediaFor0x99, data),
        KEYED_READ_CASE(AdvancedFeatures, getTimingReboot, "", "REBOOT_POLICY", Data,
            ns::GetTimingRebootResponseTaskArrayData),
        KEYED_WRITE_CASE(
            AdvancedFeatures, setTimingReboot, "", "REBOOT_POLICY", ns::SetTimingRebootData, data),
        KEYEDCASE(AdvancedFeatures, setImmediatelyReboot, "",
            R"({"sn":"@SN@","data":{"reason":"Wartung"}})",
            writeTask("REBOOT_IMMEDIATELY", R"({"reason":"Wartung"})"), Empty, ""),
        KEYEDCASE(AdvancedFeatures, getPolicySourceOutMode, "", sn,
            readTask("POLICY_SOURCE_OUT_MODE"), Data,
            R"({"currentSourceOutMode":"MIRROR","orderId":4})"),
        KEYEDCASE(AdvancedFeatures, setPolicySourceOutMode, "",
            R"({"sn":"@SN@","currentSourceOutMode":"MIRROR"})",
            writeTask("POLICY_SOURCE_OUT_MODE",
                R"({"currentSourceOutMode":"MIRROR","source":{"platform":2,"type":0}})"),
            Empty, ""),
        KEYEDCASE(AdvancedFeatures, setSyncPlayFor0x99, "",
            R"({"sn":"@SN@","data":{"enable":true}})", writeTask("SYNC_PLAY", R"({"enable":true})"),
            Empty, ""),
        // Brightness.
        KEYEDCASE(LightController, getManualBrightnessFor0x99,
            "static:zlgetManualBrightnessFor0x99Async", sn, readTask("MANUAL_BRIGHTNESS"), Data,
            R"({"orderId":1,"ratio":75.5})"),
        KEYED_READ_CASE(LightController, getPolicyBrightnessFor0x99,
            "zlgetPolicyBrightnessFor0x99Async", "POLICY_BRIGHTNESS", Data, ns::DataResponse0x99),
        KEYEDCASE(LightController, setManualBrightnessFor0x99, "zlsetManualBrightnessFor0x99AsyncW",
            R"({"sn":"@SN@","data":{"ratio":42.5}})",
            writeTask("MANUAL_BRIGHTNESS", R"({"ratio":42.5})"), Empty, ""),
        KEYED_WRITE_CASE(LightController, setPolicyBrightnessFor0x99,
            "zlsetPolicyBrightnessFor0x99Async", "POLICY_BRIGHTNESS",
            ns::SetBrightnessAdjustDataInfo, taskInfo),
        // Video source.
        KEYED_READ_CASE(VideoSourceController, getVideoSourceManualFor0x99,
            "zlGetVideoSourceManualFor0x99Async", "VIDEO_SOURCE_SWITCH_MANUAL", Data,
            ns::VideoStatusResponseData),
        KEYED_READ_CASE(VideoSourceController, getVideoSourcePolicyFor0x99,
            "zlGetVideoSourcePolicyFor0x99AsyncW", "VIDEO_SOURCE_SWITCH_POLICY", Data,
            ns::PolicyVideoStatusResponseData),
        KEYED_WRITE_CASE(VideoSourceController, setVideoSourceManualFor0x99,
            "zlSetVideoSourceManualFor0x99Async", "VIDEO_SOURCE_SWITCH_MANUAL", ns::VideoSetRequset,
            data),
        KEYED_WRITE_CASE(VideoSourceController, setVideoSourcePolicyFor0x99,
            "zlSetVideoSourcePolicyFor0x99AsyncW", "VIDEO_SOURCE_SWITCH_POLICY",
            ns::PolicyVideoSetRequset, data),
        // IP audio (no export reaches it).
        KEYED_WRITE_CASE(IPAudio, setAudioPlayRealTime, "", "AUDIO_PLAY_REAL_TIME",
            ns::IpAudioDataInfo, taskInfo),
        KEYED_WRITE_CASE(IPAudio, setAudioPlayPolicy, "", "AUDIO_PLAY_POLICY",
            ns::IpAudioDataPolicyInfo, taskInfo),
        KEYEDCASE(IPAudio, getAudioPlayPolicy, "", sn, readTask("AUDIO_PLAY_POLICY"), Whole,
            R"({"callback":"x"})"),
        // Function-card, relay and solid-state power.
        KEYED_READ_CASE(PowerController, getPowerInfoPolicy, "zlGetPowerInfoPolicyAsync",
            "POLICY_FUNCTIONPOWER", Data, ns::PowerPolicyResponseData),
        KEYED_READ_CASE(PowerController, getPowerInfoStatus, "zlGetPowerInfoStatusAsyncW",
            "STATUS_FUNCTIONPOWER", Data, ns::PowerStatusResponseData),
        KEYED_READ_CASE(PowerController, getPowerMode, "zlGetPowerModeAsync", "MODE_POWER", Data,
            ns::PowerModeResponseData),
        KEYED_READ_CASE(PowerController, getRelayPowerPolicy, "zlGetRelayPowerPolicyAsync",
            "POLICY_RELAYPOWER", Data, ns::RelayPowerPolicyResponseData),
        KEYED_READ_CASE(PowerController, getRelayPowerStatus, "zlGetRelayPowerStatusAsyncW",
            "STATUS_RELAYPOWER", Data, ns::RelayPowerStatusResponseData),
        KEYED_WRITE_CASE(PowerController, setPowerInfoManual, "zlSetPowerInfoManualAsync",
            "MANUAL_FUNCTIONPOWER", ns::PowerControllerManualInfo, taskInfo),
        KEYED_WRITE_CASE(PowerController, setPowerInfoPolicy, "zlSetPowerInfoPolicyAsyncW",
            "POLICY_FUNCTIONPOWER", ns::PowerControllerPolicyInfo, taskInfo),
        // The power-mode task record writes its own "errorCode".
        KEYEDCASE(PowerController, setPowerMode, "zlSetPowerModeAsync",
            R"({"sn":"@SN@","taskInfo":{"mode":"AUTO"}})",
            R"({"action":4,"data":{"mode":"AUTO"},"errorCode":0,"orderId":-1,"type":"MODE_POWER"})",
            Empty, ""),
        KEYED_WRITE_CASE(PowerController, setRelayPowerManual, "zlSetRelayPowerManualAsync",
            "MANUAL_RELAYPOWER", ns::RelayPowerManualInfo, taskInfo),
        KEYED_WRITE_CASE(PowerController, setRelayPowerPolicy, "zlSetRelayPowerPolicyAsyncW",
            "POLICY_RELAYPOWER", ns::RelayPowerPolicyInfo, taskInfo),
        KEYED_WRITE_CASE(PowerController, setRelayPowerStatus, "zlSetRelayPowerStatusAsync",
            "STATUS_RELAYPOWER", ns::RelayPowerStatusInfo, taskInfo),
        KEYED_READ_CASE(PowerController, getSolidPowerStatus, "", "STATUS_SOLIDPOWER", Data,
            ns::GetSolidPowerStatusTAData),
        KEYED_READ_CASE(PowerController, getTimingSolidPower, "", "POLICY_SOLIDPOWER", Data,
            ns::TimingSolidPowerResponseTaskArrayData),
        KEYED_READ_CASE(PowerController, isExistSolidPower, "", "EXIST_SOLIDPOWER", Data,
            ns::IsExistSolidPowerTaskArrayData),
        KEYED_WRITE_CASE(PowerController, setManualSolidPower, "", "MANUAL_SOLIDPOWER",
            ns::SetManualSolidPowerRequestData, data),
        KEYED_WRITE_CASE(PowerController, setSolidPowerStatus, "", "STATUS_SOLIDPOWER",
            ns::SetSolidPowerRequestData, data),
        KEYED_WRITE_CASE(PowerController, setTimingSolidPower, "", "POLICY_SOLIDPOWER",
            ns::TimingSolidPowerRequestData, data),
        // Screen power.
        KEYED_READ_CASE(SwitchController, GetScreenPowerManual0x99,
            "zlGetScreenPowerManual0x99Async", "SCREEN_POWER_MANUAL", Data,
            ns::GetSwitchScreenStatusData),
        KEYED_READ_CASE(SwitchController, GetScreenPowerPolicyFor0x99,
            "zlGetScreenPowerPolicyFor0x99AsyncW", "SCREEN_POWER_POLICY", Data,
            ns::GetTimingSwitchScreenResponseCommandData),
        KEYED_WRITE_CASE(SwitchController, setScreenPowerManual0x99,
            "zlsetScreenPowerManual0x99Async", "SCREEN_POWER_MANUAL", ns::SwitchingScreen,
            taskInfo),
        KEYED_WRITE_CASE(SwitchController, setScreenPowerPolicy0x99,
            "zlsetScreenPowerPolicy0x99AsyncW", "SCREEN_POWER_POLICY", ns::SwitchScreenStatus,
            taskInfo),
        // Sensors: the support read's task carries the request's settings and no "orderId".
        KEYEDCASE(Sensor, getSupportSensorInfo, "zlGetSupportSensorInfoAsync",
            R"({"sn":"@SN@","taskInfo":{"isUpgradeSensorProgram":true,"sensorInfos":"温度"}})",
            R"({"action":5,"data":{"isUpgradeSensorProgram":true,"sensorInfos":"温度"},"type":"SUPPORT_SENSOR_INFO"})",
            DataOnSuccess, R"({"sensorInfos":[]})"),
        KEYED_WRITE_CASE(Sensor, setSupportSensorInfo, "zlSetSupportSensorInfoAsyncW",
            "SUPPORT_SENSOR_INFO", ns::SetSensorDataInfo, taskInfo),
    };
    // The macros are undefined after this function, so rows can be added only inside the list
    // above.
    return cases;
}

#undef KEYED_WRITE_CASE
#undef KEYED_READ_CASE
#undef KEYEDCASE

} // namespace keyedcases
