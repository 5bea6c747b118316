/*
 * Pairs sample requests with the frames they must produce, and offers a way to call the same
 * operations directly on module objects. Modules expands one module table several times, to build
 * the objects, to declare the tuple that owns them and to collect operation names, so these uses
 * stay in step. A row from allCases holds both a direct call, which goes through Modules::get, and
 * an export name, so one sample can be run by either route. Requests must pass through withSn
 * first, since the rows hold a mark where the serial number belongs. compactSample stands apart
 * and writes a record's default JSON.
 */
#pragma once

// Every terminal-command operation of the device modules with what the terminal must receive
// for one sample request: the command, sub-type and action, and the payload JSON. The values are
// the protocol's, written here independently of the modules' operation lists. "@SN@" in a
// request stands for the test's serial number; a payload "@REQUEST@" means the request text
// itself.

#include "tarsiccore/coremoduleincludes.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace opcases {

// One object of each feature module of the core's module table, over the given clients.
struct Modules {
    // An empty leading element, so that a table row can expand to text that starts with a comma,
    // both in the constructor's argument list and in the tuple's type list. For a VolumeController
    // row the initialiser reads First {} , std::make_unique<VolumeController> followed by the
    // row's parenthesised arguments. These arguments are evaluated in no fixed order, so a module
    // must not count on another one having been built before it.
    struct First { };

    // The table's argument letters: R the requester, D the store, H the cloud client, F the
    // file-transfer client.
    Modules(ITarsicRequester& R, IDataManager& D, IHttpHelper& H, IFtpClient& F)
        : all(First {}
#define TARSIC_CORE_SEARCH(...)
#define TARSIC_CORE_UNBUILT(...)
#define TARSIC_CORE_MODULE(Class, getter, header, arguments) , std::make_unique<Class> arguments
#include "tarsiccore/coremodules.def"
#undef TARSIC_CORE_MODULE
        )
    {
        (void)H;
        (void)F;
    }
    // Finds the module by type and not by position, so the order of the table's rows does not
    // matter here. std::get by type compiles only if the tuple holds that type exactly once: a
    // class listed twice, or one whose row expands to nothing, stops the build at the call. The
    // reference is valid only as long as this Modules object, which owns the module.
    template <class M> M& get()
    {
        // The pointer is not checked for null: it came from std::make_unique, which throws on
        // failure and does not return null, and no code in this struct resets it.
        return *std::get<std::unique_ptr<M>>(all);
    }

    // The same table again, now giving only the types, so their order matches the constructor's
    // arguments by construction. Only TARSIC_CORE_MODULE is defined anew. The empty
    // TARSIC_CORE_SEARCH and TARSIC_CORE_UNBUILT from the constructor are still in force here and
    // are dropped after this include, so moving the constructor below this member would break the
    // expansion. Rows of those two kinds add neither an object nor a type.
    std::tuple<First
#define TARSIC_CORE_MODULE(Class, ...) , std::unique_ptr<Class>
#include "tarsiccore/coremodules.def"
#undef TARSIC_CORE_MODULE
#undef TARSIC_CORE_SEARCH
#undef TARSIC_CORE_UNBUILT
        >
        all;

    // Every row of the modules' operation lists, as "Module::operation".
    template <class M> static void addOperations(std::set<std::string>& names, const char* module)
    {
        // Decided at compile time: for a module without a list the loop is discarded and not
        // instantiated, and the module adds no names. A plain if would still need
        // M::operationNames to exist and would not compile for such a module.
        if constexpr (HasOperationList<M>::value)
            for (const char* name : M::operationNames)
                names.insert(std::string(module) + "::" + name);
    }
    // Runs addOperations for each module row and returns the names in a set, so they come sorted
    // and a name listed twice counts once. The strings are spelled like Case::operation, which
    // lets the two be compared directly. No module object is built, so no clients are needed.
    static std::set<std::string> listedOperations()
    {
        std::set<std::string> names;
// These two kinds of row must vanish inside the function body. The three macros are undefined
// again after the include, so that the next use of the table can give them other meanings.
#define TARSIC_CORE_SEARCH(...)
#define TARSIC_CORE_UNBUILT(...)
// A row becomes one statement, with #Class supplying the prefix as text. For VolumeController the
// call gets the prefix "VolumeController", so a listed name setVolume enters the set as
// VolumeController::setVolume. The variadic part swallows the row's other columns, which play no
// part here.
#define TARSIC_CORE_MODULE(Class, ...) addOperations<Class>(names, #Class);
#include "tarsiccore/coremodules.def"
#undef TARSIC_CORE_MODULE
#undef TARSIC_CORE_SEARCH
#undef TARSIC_CORE_UNBUILT
        return names;
    }

    // Every keyed-command row of the modules' operation lists, as "Module::operation".
    template <class M>
    static void addKeyedOperations(std::set<std::string>& names, const char* module)
    {
        // The condition looks at operationNames and not at keyedOperationNames, so a module that
        // has the first must have the second too, or this does not compile. A null entry is a gap
        // in the keyed list and is skipped, because appending a null character pointer to a
        // std::string is undefined.
        if constexpr (HasOperationList<M>::value)
            for (const char* name : M::keyedOperationNames)
                if (name)
                    names.insert(std::string(module) + "::" + name);
    }
    // Works like listedOperations but fills the set through addKeyedOperations, so an entry whose
    // keyed name is null does not appear. The prefix is built in the same way, so a name that
    // stands in both lists of a module has the same spelling in both sets.
    static std::set<std::string> listedKeyedOperations()
    {
        std::set<std::string> names;
#define TARSIC_CORE_SEARCH(...)
#define TARSIC_CORE_UNBUILT(...)
#define TARSIC_CORE_MODULE(Class, ...) addKeyedOperations<Class>(names, #Class);
#include "tarsiccore/coremodules.def"
#undef TARSIC_CORE_MODULE
#undef TARSIC_CORE_SEARCH
#undef TARSIC_CORE_UNBUILT
        return names;
    }

private:
    // The fallback, used when the specialisation below cannot be formed. The second parameter must
    // default to void: HasOperationList<M> then means HasOperationList<M, void>, which is what
    // std::void_t yields in the specialisation. With another default type the specialisation would
    // not match, and no module would seem to have a list.
    template <class M, class = void> struct HasOperationList : std::false_type {
    };
    // Matches only if M::operationNames can be named from here. If the member is missing, renamed
    // or private, the substitution fails quietly and the fallback is taken, so the module's names
    // disappear from both sets without a build error. Renaming the list in the modules therefore
    // needs the same change here.
    template <class M>
    struct HasOperationList<M, std::void_t<decltype(M::operationNames)>> : std::true_type {
    };
};

using ModuleCall = std::function<void(Modules&, const std::string&, ResultCallback)>;

// An aggregate that OPCASE fills by position, so the order of the fields is part of the macro. If
// request and payload, or what and type, changed places, the compiler would not object. The
// numbers are constants inside braces, so one that does not fit its field, such as 256 for an
// 8-bit action, is a compile error.
struct Case {
    std::string operation; // Module::operation
    // Goes straight to the module's member function, past the exported C functions. It does not
    // replace the serial-number mark, so the caller has to pass a request that has already gone
    // through withSn.
    ModuleCall call;
    // The last letter matters: zlGetWifiCurrentStatusAsyncW ends in W and is called with the wide
    // callback type, while a name without that ending gets the narrow one. Apart from the
    // "static:" form the text must match the exported symbol exactly, as it is looked up at run
    // time.
    std::string asyncExport; // the exported C function (or, for "static:" names, the static)
    std::string request;
    // This number, the type and the action are compared with the frame one by one, but together
    // they do not identify an operation. reboot and setReBootTask both expect 22, 1, 4,
    // getAvailableMemory and startGetAvailableMemoryData both 33, 3, 5, and deleteCollector and
    // finishData both 36, 1, 3. To find a row, go by operation.
    unsigned short what;
    unsigned short type;
    unsigned char action;
    // Empty means that the frame must carry no payload. JSON text is compared after parsing, so
    // key order and spacing are free. "@REQUEST@" asks for the exact characters: setFlightMode has
    // a space after its first comma, which would be lost if the module parsed and rewrote the
    // request. The serial-number mark is replaced only in requests, so a payload written out in a
    // row must not contain it.
    std::string payload;
};

// Uses the two names both as text and as code. OPCASE(VolumeController, getVolume, ...) yields the
// string VolumeController::getVolume and a lambda that calls getVolume on
// m.get<VolumeController>(), so a row for an operation the class lacks does not compile. Commas
// inside a raw string do not split the macro's arguments, because the literal is a single token.
// The macro is undefined after the table and does not reach files that include this one.
#define OPCASE(Module, op, exportName, request, what, type, action, payload)                       \
    Case                                                                                           \
    {                                                                                              \
#Module "::" #op,                                                                          \
            [](Modules & m, const std::string& json,                                               \
                ResultCallback cb) { m.get<Module>().op(json, std::move(cb)); }, exportName,       \
                request, what, type, action, payload                                               \
    }

// The source record every test sets before it runs (kind 0, platform 2).
inline constexpr const char* kSource = R"({"platform":2,"type":0})";

// Returns a new list on each call, in a fixed order. Many set requests wrap their data in a member
// such as taskInfo, and the frame carries the inner object without the serial number. Some samples
// hold a value that must not come through: setAPNetwork asks for channelId -1 and expects 6,
// setVideoEDID asks for fieldRate 30 and expects 60, and the types "OTHER" and "X" become
// "SCREEN_BRIGHTNESS" and "SCREENPOWER".
inline std::vector<Case> allCases()
{
    // Where a request already has a source, as in setVolume or reboot, the row shows it being
    // passed on. Where it has none, as in setScreenPowerState, setBrightnessAdjustMode or
    // getWifiCurrentStatus, the module has to add it, and the row holds only if this same record
    // was set before the call. setSyncPlay differs: it expects platform 0 and type 0 with an empty
    // type text, although the record has platform 2.
    const std::string src = kSource;
    // The request for rows that need nothing but the serial number. It goes with an empty payload
    // except in getWifiCurrentStatus, where the module itself must build the task array with its
    // one entry.
    const std::string sn = R"({"sn":"@SN@"})";
    // Two rows expect derived values. calibrateTime replaces the utcTimeMillis of 5 with 86400,
    // which is 24 times 3600, the seconds from the start of 1970 to currentTime read as UTC; its
    // isTimeOffsetEnable turns from a boolean into the text "true". In setBindPlayer the player
    // with isUsed false gets ## and its percent-encoded name after the identifier: ID1 with the
    // name Hall A/1 becomes ID1##Hall%20A%2F1, while ID2, with isUsed true, stays as it is.
    return {
        // User information.
        OPCASE(UserManager, getUserInfo, "zlGetUserInfoAsync", sn, 21, 0, 5, ""),
        OPCASE(UserManager, setUserInfo, "zlSetUserInfoAsync",
            R"({"sn":"@SN@","userInfo":{"aliasName":"Lobby","registerAddress":{"address":"Main 1","city":"Delft","country":"NL","county":"","province":"ZH"}}})",
            21, 0, 1,
            R"({"aliasName":"Lobby","registerAddress":{"address":"Main 1","city":"Delft","country":"NL","county":"","province":"ZH"}})"),
        // Wi-Fi.
        OPCASE(NetworkConfigurator, getWifiList, "zlGetWifiListAsync", sn, 19, 5, 5, ""),
        OPCASE(NetworkConfigurator, connectWifiNetwork, "zlConnectWifiNetworkAsync",
            R"({"sn":"@SN@","taskInfo":{"ssid":"office","password":"secret"}})", 19, 3, 4,
            R"({"password":"secret","ssid":"office"})"),
        OPCASE(NetworkConfigurator, disconnectWifiNetwork, "zlDisconnectWifiNetworkAsync",
            R"({"sn":"@SN@","taskInfo":{"ssid":"office"}})", 19, 4, 4, R"({"ssid":"office"})"),
        OPCASE(NetworkConfigurator, sendForgetWifiCommand, "zlSendForgetWifiCommandAsync",
            R"({"sn":"@SN@","taskInfo":{"ssid":"guest"}})", 19, 2, 4, R"({"ssid":"guest"})"),
        OPCASE(NetworkConfigurator, getWifiEnabled, "zlGetWifiEnabledAsync", sn, 19, 1, 5, ""),
        OPCASE(NetworkConfigurator, setWifiEnabled, "zlSetWifiEnabledAsync",
            R"({"sn":"@SN@","taskInfo":{"state":1}})", 19, 1, 4, R"({"state":1})"),
        OPCASE(NetworkConfigurator, getWifiCurrentStatus, "zlGetWifiCurrentStatusAsyncW", sn, 153,
            0, 0,
            R"({"source":)" + src
                + R"(,"taskArray":[{"action":5,"data":"","type":"WIFI_AP_STATION_SWITCH"}]})"),
        // The terminal's hotspot.
        OPCASE(NetworkConfigurator, getAPNetwork, "zlGetAPNetworkAsync", sn, 17, 0, 5, ""),
        OPCASE(NetworkConfigurator, setAPNetwork, "zlSetAPNetworkAsync",
            R"({"sn":"@SN@","aliasName":"LED","suffix":"01","password":"12345678","channelId":-1,"enable":true})",
            17, 0, 1, R"({"aliasName":"LED","channelId":6,"password":"12345678","suffix":"01"})"),
        OPCASE(NetworkConfigurator, getAPNetworkOpenStatus, "zlGetAPNetworkOpenStatusAsync", sn, 17,
            1, 34, ""),
        OPCASE(NetworkConfigurator, setAPNetworkOpenStatus, "zlSetAPNetworkOpenStatusAsync",
            R"({"sn":"@SN@","enable":true})", 17, 1, 33, R"({"enable":true})"),
        // Ethernet.
        OPCASE(NetworkConfigurator, getEthernetInfo, "zlGetEthernetInfoAsync", sn, 34, 0, 5, ""),
        OPCASE(NetworkConfigurator, setEthernetInfo, "zlSetEthernetInfoAsync",
            R"({"sn":"@SN@","taskInfo":{"ethernets":[{"dhcp":false,"dns":["9.9.9.9"],"gateWay":"10.0.0.1","ip":"10.0.0.9","mask":"255.255.255.0","name":"eth0","scopeId":2}]}})",
            34, 0, 4,
            R"({"ethernets":[{"dhcp":false,"dns":["9.9.9.9"],"gateWay":"10.0.0.1","ip":"10.0.0.9","mask":"255.255.255.0","name":"eth0","scopeId":2}]})"),
        // Mobile network and APN list.
        OPCASE(NetworkConfigurator, getMobileNetwork, "zlGetMobileNetworkAsync", sn, 35, 1, 5, ""),
        OPCASE(NetworkConfigurator, setMobileNetwork, "zlSetMobileNetworkAsync",
            R"({"sn":"@SN@","mobileData":{"advanced":{"APN":{"providerName":"KPN"},"networkType":"AUTO"},"basicConfigs":{"dataRoaming":false,"enable4G":true,"mobileData":true}}})",
            35, 1, 4,
            R"({"advanced":{"APN":{"providerName":"KPN"},"networkType":"AUTO"},"basicConfigs":{"dataRoaming":false,"enable4G":true,"mobileData":true}})"),
        OPCASE(NetworkConfigurator, isMobileModuleExisted, "zlIsMobileModuleExistedAsync", sn, 35,
            2, 5, ""),
        OPCASE(NetworkConfigurator, getAPNInfo, "zlGetAPNInfoAsync", sn, 35, 3, 5, ""),
        OPCASE(NetworkConfigurator, setAPNInfo, "zlSetAPNInfoAsync",
            R"({"sn":"@SN@","APNs":[{"Apn":"internet","authtype":"0","carrier":"KPN","isUsed":true,"isUserDefined":false,"mcc":"204","mmsc":"","mmsport":"","mmsproxy":"","mnc":"08","password":"","port":"","protocol":"IP","proxy":"","roamingProtocol":"IP","server":"","type":"default","user":""}]})",
            35, 3, 4,
            R"({"APNs":[{"Apn":"internet","authtype":"0","carrier":"KPN","isUsed":true,"isUserDefined":false,"mcc":"204","mmsc":"","mmsport":"","mmsproxy":"","mnc":"08","password":"","port":"","protocol":"IP","proxy":"","roamingProtocol":"IP","server":"","type":"default","user":""}]})"),
        OPCASE(NetworkConfigurator, getFlightMode, "zlGetFlightModeAsync", sn, 35, 4, 5, ""),
        OPCASE(NetworkConfigurator, setFlightMode, "zlSetFlightModeAsync",
            R"({"sn":"@SN@", "enable":true})", 35, 4, 4, "@REQUEST@"),
        OPCASE(
            NetworkConfigurator, get4GNetworkStatus, "zlGet4GNetworkStatusAsync", sn, 35, 5, 5, ""),
        // VPN.
        OPCASE(VPNConnection, getVPNConnectInfo, "zlGetVPNConnectInfoAsync", sn, 22, 14, 5, ""),
        OPCASE(VPNConnection, setVPNConnectInfo, "zlSetVPNConnectInfoAsync",
            R"({"sn":"@SN@","taskInfo":{"guid":"g1","source":)" + src
                + R"(,"taskAction":"CONNECT","vpnInfo":{"address":"vpn.example.invalid","isReconnect":true,"name":"corp","password":"p","protocolType":1,"redialInterval":10,"redialNumber":3,"sessionTimeout":60,"sharedSecretKey":"k","username":"u"}}})",
            22, 14, 4,
            R"({"guid":"g1","source":)" + src
                + R"(,"taskAction":"CONNECT","vpnInfo":{"address":"vpn.example.invalid","isReconnect":true,"name":"corp","password":"p","protocolType":1,"redialInterval":10,"redialNumber":3,"sessionTimeout":60,"sharedSecretKey":"k","username":"u"}})"),
        // Cloud binding.
        OPCASE(CloudConfigurator, getBindPlayer, "zlGetBindPlayerAsync", sn, 32, 1, 5, ""),
        OPCASE(CloudConfigurator, setBindPlayer, "zlSetBindPlayerAsync",
            R"({"sn":"@SN@","playerInfo":{"baseUrl":"https://cloud.example.invalid","data":{"playerList":[{"identifier":"ID1","isUsed":false,"name":"Hall A/1","playerIdentifier":"P1"},{"identifier":"ID2","isUsed":true,"name":"B","playerIdentifier":"P2"}],"token":"t"},"isNewCumora":true,"password":"pw","username":"admin"}})",
            32, 1, 4,
            R"({"baseUrl":"https://cloud.example.invalid","data":{"playerList":[{"identifier":"ID1##Hall%20A%2F1","isUsed":false,"name":"Hall A/1","playerIdentifier":"P1"},{"identifier":"ID2","isUsed":true,"name":"B","playerIdentifier":"P2"}],"token":"t"},"isNewCumora":true,"password":"pw","username":"admin"})"),
        // Remote care.
        OPCASE(TendraConfigurator, getTendraConfigInfo, "zlGetTendraConfigInfoAsync",
            R"({"sn":"@SN@","requestInfo":{"language":"en"}})", 33, 5, 5, R"({"language":"en"})"),
        OPCASE(TendraConfigurator, setTendraConfigInfo, "zlSetTendraConfigInfoAsync",
            R"({"sn":"@SN@","requestInfo":{"state":true,"url":"https://care.example.invalid","username":"ops"}})",
            33, 5, 4, R"({"state":true,"url":"https://care.example.invalid","username":"ops"})"),
        // Time and zone.
        OPCASE(ScreenManager, calibrateTime, "zlCalibrateTimeAsync",
            R"({"sn":"@SN@","currentTime":"1970-01-02 00:00:00","timeZoneInfo":{"beginTime":"","endTime":"","gmt":"GMT+01:00","isTimeOffsetEnable":true,"timeOffsetValue":0,"timeZone":"Europe/Amsterdam","utcTimeMillis":5}})",
            16, 0, 1,
            R"({"beginTime":"","endTime":"","gmt":"GMT+01:00","isTimeOffsetEnable":"true","timeOffsetValue":0,"timeZone":"Europe/Amsterdam","utcTimeMillis":86400})"),
        OPCASE(
            ScreenManager, getCurrentTimeAndZone, "zlGetCurrentTimeAndZoneAsync", sn, 16, 0, 5, ""),
        OPCASE(ScreenManager, getIsUseDayLightTime, "zlGetIsUseDayLightTimeAsync",
            R"({"sn":"@SN@","isUseDayLightTimeData":{"gmt":"GMT+01:00","timeZone":"Europe/Amsterdam"}})",
            16, 1, 5, R"({"gmt":"GMT+01:00","timeZone":"Europe/Amsterdam"})"),
        // Advanced features.
        OPCASE(AdvancedFeatures, clearAllMedias, "zlClearAllMediasAsync", sn, 22, 5, 4, ""),
        OPCASE(AdvancedFeatures, getCurrentResolution, "zlGetCurrentResolutionAsync",
            R"({"sn":"@SN@","requestInfo":{"displayMode":1}})", 22, 7, 5, R"({"displayMode":1})"),
        OPCASE(
            AdvancedFeatures, getHdmiOutputStatus, "zlGetHdmiOutputStatusAsync", sn, 22, 4, 5, ""),
        OPCASE(AdvancedFeatures, getOTGUSBMode, "zlGetOTGUSBModeAsync", sn, 22, 6, 5, ""),
        OPCASE(AdvancedFeatures, getReBootTask, "zlGetReBootTaskAsync", sn, 22, 1, 5, ""),
        OPCASE(AdvancedFeatures, getSupportedResolution, "zlGetSupportedResolutionAsync",
            R"({"sn":"@SN@","requestInfo":{"displayMode":2}})", 22, 8, 5, R"({"displayMode":2})"),
        OPCASE(AdvancedFeatures, getSyncPlay, "zlGetSyncPlayAsync", sn, 22, 11, 5, ""),
        OPCASE(AdvancedFeatures, reboot, "static:zlRebootAsync",
            R"({"sn":"@SN@","rebootInfo":{"conditions":[],"executionType":"IMMEDIATELY","reason":"maintenance","source":)"
                + src + R"(,"type":"REBOOT"}})",
            22, 1, 4,
            R"({"conditions":[],"executionType":"IMMEDIATELY","reason":"maintenance","source":)"
                + src + R"(,"type":"REBOOT"})"),
        OPCASE(AdvancedFeatures, setCurrentResolutio, "zlSetCurrentResolutioAsync",
            R"({"sn":"@SN@","resolutionInfo":{"displayMode":1,"resolutionValue":"1920X1080p-60"}})",
            22, 7, 4, R"({"displayMode":1,"resolutionValue":"1920X1080p-60"})"),
        OPCASE(AdvancedFeatures, setCustomResolution, "zlSetCustomResolutionAsync",
            R"({"sn":"@SN@","info":{"displayMode":3,"height":768,"width":1024}})", 22, 16, 4,
            R"({"displayMode":3,"height":768,"width":1024})"),
        OPCASE(AdvancedFeatures, setHdmiOutputStatus, "zlSetHdmiOutputStatusAsync",
            R"({"sn":"@SN@","info":{"value":1}})", 22, 4, 4, R"({"value":1})"),
        OPCASE(AdvancedFeatures, setOTGUSBMode, "zlSetOTGUSBModeAsync",
            R"({"sn":"@SN@","modeInfo":{"value":1}})", 22, 6, 4, R"({"value":1})"),
        OPCASE(AdvancedFeatures, setReBootTask, "zlSetReBootTaskAsync", R"({"sn":"@SN@","taskInfo":{"conditions":[{"cron":["0 0 3 * * ?"],"enable":true}],"executionType":"TIMING","reason":"nightly","source":)" + src + R"(,"type":"REBOOT"}})",
            22, 1, 4,
            R"({"conditions":[{"cron":["0 0 3 * * ?"],"enable":true}],"executionType":"TIMING","reason":"nightly","source":)"
                + src + R"(,"type":"REBOOT"})"),
        OPCASE(AdvancedFeatures, setReBootWipeUserData, "zlSetReBootWipeUserDataAsync",
            R"({"sn":"@SN@","setInfo":{"reason":"reset"}})", 22, 3, 4, R"({"reason":"reset"})"),
        OPCASE(AdvancedFeatures, setSyncPlay, "zlSetSyncPlayAsync",
            R"({"sn":"@SN@","enable":true})", 22, 11, 4,
            R"({"enable":true,"source":{"platform":0,"type":0},"type":""})"),
        // Brightness.
        OPCASE(LightController, getBrightnessAdjustMode, "zlGetBrightnessAdjustModeAsync", sn, 24,
            3, 5, ""),
        OPCASE(LightController, getBrightnessPolicy, "zlGetBrightnessPolicyAsync",
            R"({"sn":"@SN@","brightnessPolicyInfo":{"isSupportCompleteCron":true}})", 24, 2, 5,
            R"({"isSupportCompleteCron":true})"),
        OPCASE(LightController, getEnvironmentBrightness, "zlGetEnvironmentBrightnessAsync", sn, 26,
            0, 5, ""),
        OPCASE(
            LightController, getScreenBrightness, "zlGetScreenBrightnessAsync", sn, 24, 1, 5, ""),
        OPCASE(LightController, setBrightnessAdjustMode, "zlSetBrightnessAdjustModeAsync",
            R"({"sn":"@SN@","brightnessAdjustModeInfo":{"mode":"AUTO","type":"OTHER"}})", 24, 3, 4,
            R"({"mode":"AUTO","source":)" + src + R"(,"type":"SCREEN_BRIGHTNESS"})"),
        OPCASE(LightController, setBrightnessPolicy, "zlSetBrightnessPolicyAsync",
            R"({"sn":"@SN@","taskInfo":{"conditions":[],"enable":true,"source":)" + src
                + R"(,"timeStamp":"1","type":"POLICY"}})",
            24, 2, 4,
            R"({"conditions":[],"enable":true,"source":)" + src
                + R"(,"timeStamp":"1","type":"POLICY"})"),
        OPCASE(LightController, setScreenBrightness, "zlSetScreenBrightnessAsync",
            R"({"sn":"@SN@","screenBrightnessInfo":{"ratio":55.5,"source":)" + src + "}}", 24, 1, 4,
            R"({"ratio":55.5,"source":)" + src + "}"),
        // Video source.
        OPCASE(VideoSourceController, getVideoControlInfo, "zlGetVideoControlInfoAsync", sn, 39, 1,
            5, ""),
        OPCASE(VideoSourceController, getVideoEDID, "zlGetVideoEDIDAsync", sn, 39, 2, 5, ""),
        OPCASE(VideoSourceController, setVideoControlInfo, "zlSetVideoControlInfoAsync",
            R"({"sn":"@SN@","videdSourceInfo":{"conditions":[],"isScale":true,"offsetX":4,"offsetY":5,"source":)"
                + src + R"(,"type":"VIDEO","videoMode":1,"videoSource":2}})",
            39, 1, 4,
            R"({"conditions":[],"isScale":true,"offsetX":4,"offsetY":5,"source":)" + src
                + R"(,"type":"VIDEO","videoMode":1,"videoSource":2})"),
        OPCASE(VideoSourceController, setVideoEDID, "zlSetVideoEDIDAsync",
            R"({"sn":"@SN@","taskInfo":{"fieldRate":30,"height":1080,"width":1920}})", 39, 2, 4,
            R"({"fieldRate":60,"height":1080,"width":1920})"),
        // Volume.
        OPCASE(VolumeController, getVolume, "zlGetVolumeAsync", sn, 38, 0, 5, ""),
        OPCASE(VolumeController, getTimingVolume, "zlGetTimingVolumeAsync", sn, 38, 2, 5, ""),
        OPCASE(VolumeController, setVolume, "zlSetVolumeAsync",
            R"({"sn":"@SN@","volumeInfo":{"ratio":30,"source":)" + src + "}}", 38, 0, 4,
            R"({"ratio":30,"source":)" + src + "}"),
        OPCASE(VolumeController, setTimingVolume, "zlSetTimingVolumeAsync",
            R"({"sn":"@SN@","data":{"conditions":[{"cron":["0 0 8 * * ?"],"enable":true,"endTime":"20:00","startTime":"08:00","value":40}],"enable":true,"source":)"
                + src + R"(,"type":"POLICY_VOLUME"}})",
            38, 2, 4,
            R"({"conditions":[{"cron":["0 0 8 * * ?"],"enable":true,"endTime":"20:00","startTime":"08:00","value":40}],"enable":true,"source":)"
                + src + R"(,"type":"POLICY_VOLUME"})"),
        // Screen attributes.
        OPCASE(
            ScreenConfiguration, getScreenAttribute, "zlGetScreenAttributeAsync", sn, 27, 1, 5, ""),
        OPCASE(ScreenConfiguration, setScreenAttribute, "zlSetScreenAttributeAsync",
            R"({"sn":"@SN@","screenAttribute":{"screenAttributes":[{"id":1,"orders":[0,1],"portNumber":1,"scanInfos":[{"connectIndex":0,"height":64,"portIndex":0,"width":128,"x":0,"xInPort":0,"y":0,"yInPort":0}],"screenSource":0,"xCount":2,"xOffset":0,"yCount":1,"yOffset":0}]}})",
            27, 1, 4,
            R"({"screenAttributes":[{"id":1,"orders":[0,1],"portNumber":1,"scanInfos":[{"connectIndex":0,"height":64,"portIndex":0,"width":128,"x":0,"xInPort":0,"y":0,"yInPort":0}],"screenSource":0,"xCount":2,"xOffset":0,"yCount":1,"yOffset":0}]})"),
        // Function-card power switches.
        OPCASE(PowerManager, getManualPowerSwitchStatus, "zlGetManualPowerSwitchStatusAsync", sn,
            66, 1, 5, ""),
        OPCASE(PowerManager, getTimingPowerSwitchStatus, "zlGetTimingPowerSwitchStatusAsync", sn,
            66, 2, 5, ""),
        OPCASE(PowerManager, getRealtimePowerSwitchStatus, "zlGetRealtimePowerSwitchStatusAsync",
            sn, 66, 4, 5, ""),
        OPCASE(PowerManager, setManualPowerSwitchStatus, "zlSetManualPowerSwitchStatusAsync",
            R"({"sn":"@SN@","data":{"data":[],"source":)" + src + R"(,"type":"MANUAL"}})", 66, 1, 4,
            R"({"data":[],"source":)" + src + R"(,"type":"MANUAL"})"),
        OPCASE(PowerManager, setTimingPowerSwitchStatus, "zlSetTimingPowerSwitchStatusAsync",
            R"({"sn":"@SN@","taskInfo":{"data":[],"source":)" + src + R"(,"type":"POLICY"}})", 66,
            2, 4, R"({"data":[],"source":)" + src + R"(,"type":"POLICY"})"),
        // Screen power.
        OPCASE(
            SwitchController, getScreenPowerState, "zlGetScreenPowerStateAsync", sn, 31, 1, 5, ""),
        OPCASE(SwitchController, getScreenPowerPolicy, "zlGetScreenPowerPolicyAsync", sn, 31, 2, 5,
            ""),
        OPCASE(SwitchController, getScreenPowerMode, "zlGetScreenPowerModeAsync", sn, 31, 3, 5, ""),
        OPCASE(SwitchController, setScreenPowerState, "zlSetScreenPowerStateAsync",
            R"({"sn":"@SN@","taskInfo":{"state":"OPEN","type":"X"}})", 31, 1, 4,
            R"({"source":)" + src + R"(,"state":"OPEN","type":"SCREENPOWER"})"),
        OPCASE(SwitchController, setScreenPowerPolicy, "zlSetScreenPowerPolicyAsync",
            R"({"sn":"@SN@","taskInfo":{"conditions":[{"action":"OPEN","cron":["0 0 8 * * ?"],"enable":true}],"enable":true}})",
            31, 2, 4,
            R"({"conditions":[{"action":"OPEN","cron":["0 0 8 * * ?"],"enable":true}],"enable":true,"source":)"
                + src + R"(,"type":"SCREENPOWER"})"),
        OPCASE(SwitchController, setScreenPowerMode, "zlSetScreenPowerModeAsync",
            R"({"sn":"@SN@","taskInfo":{"mode":"MANUAL"}})", 31, 3, 4,
            R"({"mode":"MANUAL","source":)" + src + R"(,"type":"SCREENPOWER"})"),
        // Colour and unit temperature.
        OPCASE(TemperatureController, getColorTemperature, "zlGetColorTemperatureAsync", sn, 25, 0,
            5, ""),
        OPCASE(TemperatureController, setColorTemperature, "zlSetColorTemperatureAsync",
            R"({"sn":"@SN@","colorTemperatureInfo":{"colorTemperature":6500}})", 25, 0, 4,
            R"({"colorTemperature":6500})"),
        OPCASE(
            TemperatureController, getScreenUnitTemp, "zlGetScreenUnitTempAsync", sn, 29, 0, 5, ""),
        // Collectors.
        OPCASE(AcquisitionReceiver, addCollector, "zlAddCollectorAsync",
            R"({"sn":"@SN@","info":{"pickers":[{"period":5,"pickType":"ONCE","receivers":[{"outputDestination":"SDK","persistent":false}],"type":"CPU"}]}})",
            36, 1, 2,
            R"({"pickers":[{"period":5,"pickType":"ONCE","receivers":[{"outputDestination":"SDK","persistent":false}],"type":"CPU"}]})"),
        OPCASE(AcquisitionReceiver, deleteCollector, "zlDeleteCollectorAsync",
            R"({"sn":"@SN@","info":{"type":["CPU"]}})", 36, 1, 3, R"({"type":["CPU"]})"),
        OPCASE(
            AcquisitionReceiver, getPickerReceiver, "zlGetPickerReceiverAsync", sn, 36, 1, 5, ""),
        // Monitoring.
        OPCASE(MonitorConfigurator, getCPUUsage, "zlGetCPUUsageAsync", sn, 33, 1, 5, ""),
        OPCASE(MonitorConfigurator, getCPUTemp, "zlGetCPUTempAsync", sn, 33, 2, 5, ""),
        OPCASE(
            MonitorConfigurator, getAvailableMemory, "zlGetAvailableMemoryAsync", sn, 33, 3, 5, ""),
        OPCASE(MonitorConfigurator, getAvailableStorageData, "zlGetAvailableStorageDataAsync", sn,
            33, 4, 5, ""),
        OPCASE(MonitorConfigurator, getSendCardMonitorInfo, "zlGetSendCardMonitorInfoAsync", sn, 33,
            6, 5, ""),
        OPCASE(MonitorConfigurator, getReceiverCountAndInfo, "zlGetReceiverCountAndInfoAsync", sn,
            33, 7, 5, ""),
        OPCASE(MonitorConfigurator, getMonitorInfoByReceiverIndex,
            "zlGetMonitorInfoByReceiverIndexAsync",
            R"({"sn":"@SN@","info":{"receiveCardRegionInfo":[{"connectedIndex":0,"portIndex":1}]}})",
            33, 8, 5, R"({"receiveCardRegionInfo":[{"connectedIndex":0,"portIndex":1}]})"),
        // Splicing.
        OPCASE(LEDSplicer, GetSpliceInfo, "zlGetSpliceInfoAsync", sn, 73, 0, 5, ""),
        OPCASE(LEDSplicer, SetSpliceInfo, "zlSetSpliceInfoAsync",
            R"({"sn":"@SN@","SpliceInfo":{"height":1080,"isScale":false,"offsetX":0,"offsetY":0,"order":2,"orderNum":4,"videoSource":1,"width":1920}})",
            73, 0, 4,
            R"({"height":1080,"isScale":false,"offsetX":0,"offsetY":0,"order":2,"orderNum":4,"videoSource":1,"width":1920})"),
        // LoRa and status reads.
        OPCASE(RadioFrequency, getLoraInfo, "zlGetLoraInfoAsync", sn, 70, 0, 5, ""),
        OPCASE(StatusCollector, startGetAvailableMemoryData, "zlStartGetAvailableMemoryDataAsync",
            sn, 33, 3, 5, ""),
        OPCASE(StatusCollector, finishData, "zlFinishDataAsync", R"({"sn":"@SN@","type":"CPU"})",
            36, 1, 3, R"({"type":["CPU"]})"),
    };
}

#undef OPCASE

// A record with its defaults as compact JSON, written by the record's own writer; a list holds
// one such record.
template <class T> struct IsList : std::false_type {
};
// Matches vectors with the default allocator only. Another container would count as a plain
// record, and compactSample would write it empty.
template <class E> struct IsList<std::vector<E>> : std::true_type {
};
// T must be default-constructible and convertible to nlohmann::json. The text has no spaces or
// line breaks, because dump is called without an indent, and an object's keys come out sorted,
// which is how nlohmann::json stores them; declaring a record's fields in another order does not
// change the result.
template <class T> std::string compactSample()
{
    // The empty braces matter for a plain struct: numbers and flags without a default of their own
    // start at zero or false, where a bare declaration would leave them indeterminate.
    T value {};
    // An empty vector would be written as [] and show nothing of its elements. The branch has to
    // be constexpr, because a plain record has no emplace_back to compile against.
    if constexpr (IsList<T>::value)
        value.emplace_back();
    // Written with = and not with braces, since nlohmann::json can take a braced value as an array
    // of one element.
    const nlohmann::json j = value;
    return j.dump();
}

// Edits its own copy of the text, so a row keeps its mark and can be used again with another
// serial number. For {"sn":"@SN@"} and the number EXP1 the mark is found at index 7 and the result
// is {"sn":"EXP1"}. Text without the mark comes back unchanged, so malformed requests can pass
// through too. The number is inserted without JSON escaping.
inline std::string withSn(std::string text, const std::string& sn)
{
    const std::string mark = "@SN@";
    // The search resumes where the replacement begins and not behind it, so the serial number must
    // not contain the mark itself, or the loop would not end. An empty number is no problem, since
    // each turn then shortens the text.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
        text.replace(at, mark.size(), sn);
    return text;
}

} // namespace opcases
