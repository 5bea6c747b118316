/*
 * Builds the table that ties an API name of the test window to the name of the static that serves
 * it. Names that follow the naming pattern are listed alone and regularStatic() derives their
 * static; the rest are written out as full rows. dispatchRows() joins both groups in one vector on
 * its first call and returns that same vector afterwards. ApiDispatcher indexes the rows by API
 * name and looks the static name up in StaticRegistry, so both strings have to match exactly,
 * letter case included. A name without a row is answered with Outcome::NoRow.
 */
#include "dispatchrows.h"

namespace {

// "getVolume()" -> "zlGetVolumeAsync": the static of an operation whose static takes its name.
std::string regularStatic(const std::string& apiName)
{
    // Cuts the trailing "()": "getVolume()" has 11 characters, so the first 9 remain and give
    // "getVolume". The name must end in these two characters, since the cut goes by length and
    // does not look at them. "setPageParam()(RSS)" would lose "S)" and end as
    // "zlSetPageParam()(RSAsync", so such a name needs a written-out row.
    std::string name = apiName.substr(0, apiName.size() - 2);
    // Only a lower-case ASCII first letter is changed: 'g' is 103, and 103 - 97 + 65 is 71, 'G'. A
    // name that starts with a capital passes as it is, so "GetSpliceInfo()" gives
    // "zlGetSpliceInfoAsync". The other letters keep their case, so "getconfiguration()" gives
    // "zlGetconfigurationAsync". A bare "()" leaves nothing to capitalise.
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z')
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
    // The result is a lookup key that nothing here compares with the SDK: a name whose derived
    // static is not registered still gets a row, and dispatch() reports it as Outcome::NoStatic.
    return "zl" + name + "Async";
}

} // namespace

// The reference stays valid until static objects are destroyed at exit, which ApiDispatcher needs
// because its map keeps pointers to single rows. Callers get the vector as const, so they cannot
// insert a row and move the others.
const std::vector<DispatchRow>& dispatchRows()
{
    // The lambda runs once, on the first call, and a concurrent first call waits for it to finish.
    // Filling the list inside the lambda lets the finished vector be const.
    static const std::vector<DispatchRow> rows = [] {
        // Operations whose static is "zl" + the name with a capital first letter + "Async".
        const char* const regular[] = {"setTimingPowerSwitchStatus()",
            "getTimingPowerSwitchStatus()", "getRealtimePowerSwitchStatus()",
            "getManualPowerSwitchStatus()", "setManualPowerSwitchStatus()", "getVolume()",
            "setVolume()", "setTimingVolume()", "getTimingVolume()", "getVolumeFor0x99()",
            "setVolumeFor0x99()", "setTimingVolumeFor0x99()", "getTimingVolumeFor0x99()",
            "setVPNConnectInfo()", "getVPNConnectInfo()", "GetRunningPackageInfo()",
            "ForceStopApp()", "UninstallPackage()", "getPlaylogPath()", "getTerminalFont()",
            "deleteFont()", "updateFont()", "GetSpliceInfo()", "SetSpliceInfo()",
            "getSupportSensorInfo()", "setSupportSensorInfo()", "getLoraInfo()",
            "setPowerInfoManual()", "setPowerInfoPolicy()", "getPowerInfoPolicy()",
            "getPowerInfoStatus()", "setPowerMode()", "getPowerMode()", "setRelayPowerManual()",
            "setRelayPowerPolicy()", "getRelayPowerPolicy()", "getRelayPowerStatus()",
            "setRelayPowerStatus()", "getVideoControlInfo()", "setVideoControlInfo()",
            "setVideoEDID()", "getVideoEDID()", "getVideoSourceManualFor0x99()",
            "getVideoSourcePolicyFor0x99()", "setVideoSourceManualFor0x99()",
            "setVideoSourcePolicyFor0x99()", "setUserInfo()", "getUserInfo()", "getconfiguration()",
            "getFirmwareInfos()", "getInstalledPackageVersions()", "getProductInfo()",
            "setTerminalInfo()", "delTerminalInfo()", "setBrightnessAdjustMode()",
            "getBrightnessAdjustMode()", "setScreenBrightness()", "getScreenBrightness()",
            "setBrightnessPolicy()", "getBrightnessPolicy()", "getEnvironmentBrightness()",
            "getColorTemperature()", "setColorTemperature()", "getScreenUnitTemp()",
            "setScreenPowerState()", "getScreenPowerState()", "setScreenPowerPolicy()",
            "getScreenPowerPolicy()", "getScreenPowerManual0x99()", "GetScreenPowerPolicyFor0x99()",
            "getFileMD5()", "getProgramInfo()", "deletePlayList()", "startPlay()", "pausePlay()",
            "resumePlay()", "stopPlay()", "setSyncPlay()", "getSyncPlay()",
            "setReBootWipeUserData()", "clearAllMedias()", "getOTGUSBMode()", "setOTGUSBMode()",
            "setCurrentResolutio()", "getCurrentResolution()", "getSupportedResolution()",
            "GetReBootTask()", "SetReBootTask()", "getHdmiOutputStatus()", "setHdmiOutputStatus()",
            "setCustomResolution()", "getPickerReceiver()", "addCollector()", "deleteCollector()",
            "updateApp()", "updateOS()", "getWifiList()", "connectWifiNetwork()",
            "getWifiCurrentStatus()", "disconnectWifiNetwork()", "getWifiEnabled()",
            "setWifiEnabled()", "sendForgetWifiCommand()", "getMobileNetwork()",
            "setMobileNetwork()", "isMobileModuleExisted()", "getEthernetInfo()",
            "setEthernetInfo()", "getAPNetwork()", "setAPNetwork()", "getAPNInfo()", "setAPNInfo()",
            "setFlightMode()", "getFlightMode()", "get4GNetworkStatus()",
            "getAPNetworkOpenStatus()", "setAPNetworkOpenStatus()", "setWifiApStationSwitch()",
            "getModuleInfo()", "SetRecvCardFile()", "getScreenAttribute()", "setScreenAttribute()",
            "getTendraConfigInfo()", "setTendraConfigInfo()", "getBindPlayer()", "setBindPlayer()",
            "getCloudPlayerList()", "getPlayerIdentifer()", "getAvailableStorageData()",
            "getCPUUsage()", "getCPUTemp()", "getAvailableMemory()", "getSendCardMonitorInfo()",
            "getReceiverCountAndInfo()", "getCurrentTimeAndZone()", "calibrateTime()",
            "getNetTimingInfo()", "setNetTimingInfo()", "getNetTimingListInfo()",
            "addNetTimingInfo()", "deleteNetTimingInfo()", "updateNetTimingInfo()",
            "getIsUseDayLightTime()", "getMonitorInfoByReceiverIndex()", "setRotation()",
            "getRotation()", "getDisplayInfo()", "setTimeAndZone()", "createProgram()",
            "makeProgram()", "addTpl()", "editTpl()", "deleteTpl()", "setSystemTplInfo()",
            "getCustomerTpl()", "getProgram()", "deleteProgram()", "startTransferProgram()",
            "stopProgramTransfer()", "getNodeServerList()", "addNodeServerList()",
            "deleteNodeServerList()", "changeNodeServerList()", "uploadFeedbackInfo()",
            "dataBaseMigration()", "downLoadFiles()", "queryFileByType()", "getScreenDeviceInfo()",
            "rsaEncode()", "rsaDecode()", "downloadTerminalLog()", "uploadTerminalLog()",
            "cancelFunction()", "checkNetwork()", "downloadTerminalAllLog()",
            "downloadTerminalPlayLog()"};
        // May reallocate while it grows; no row's address is handed out before the lambda has
        // returned.
        std::vector<DispatchRow> list;
        // These rows all pass the request on, so "getVolume()" becomes {"getVolume()",
        // "zlGetVolumeAsync", true}. An operation that takes no request or has another static
        // belongs in the second list: the pattern would turn "startPlay1()" into
        // "zlStartPlay1Async", while its row names "zlStartPlayAsync", the static that
        // "startPlay()" derives too.
        for (const char* name : regular)
            list.push_back({name, regularStatic(name), true});
        // Names whose static is named otherwise, shared by several names, or takes no request.
        const DispatchRow others[] = {
            {u8"StartUploadApk()", "zlStartUploadApkCoreAsync", true},
            {u8"AMGetInstalledPackageInfo()", "zlGetInstalledPackageInfoAsync", true},
            {u8"ping()", "zlPingAsync", false},
            {u8"logOut()", "zlLogOutAsync", false},
            {u8"loginCumora()", "zlLoginCumora", true},
            {u8"getVerifyCode()", "zlGetVerifyCode", true},
            {u8"registerCumora()", "zlRegisterCumora", true},
            {u8"setManualBrightnessFor0x99()", "zlsetManualBrightnessFor0x99Async", true},
            {u8"getManualBrightnessFor0x99()", "zlgetManualBrightnessFor0x99Async", true},
            {u8"setPolicyBrightnessFor0x99()", "zlsetPolicyBrightnessFor0x99Async", true},
            {u8"getPolicyBrightnessFor0x99()", "zlgetPolicyBrightnessFor0x99Async", true},
            {u8"setScreenPowerAdjustMode()", "zlSetScreenPowerModeAsync", true},
            {u8"getScreenPowerAdjustMode()", "zlGetScreenPowerModeAsync", true},
            {u8"setScreenPowerManual0x99()", "zlsetScreenPowerManual0x99Async", true},
            {u8"setScreenPowerPolicy0x99()", "zlsetScreenPowerPolicy0x99Async", true},
            {u8"startPlay1()", "zlStartPlayAsync", true},
            {u8"updateAppVerify()", "zlUpdateVerifyAsync", true},
            {u8"downloadScreenShot()", "zlDownLoadScreenshotAsync", true},
            {u8"setPageParam()(图片)", "zlSetPageProgramAsync", true},
            {u8"setPageParam()(图片、视频、GIF简化)", "zlSetPageProgramAsync", true},
            {u8"setPageParam()(数字时钟简化)", "zlSetPageProgramAsync", true},
            {u8"setPageParam()(文本简化)", "zlSetPageProgramAsync", true},
            {u8"setPageParam()(RSS)", "zlSetPageProgramAsync", true},
            {u8"setPageParam()(RSS简化)", "zlSetPageProgramAsync", true},
            {u8"setPageParam()(炫彩字)", "zlSetPageProgramAsync", true},
            {u8"setPageParam()(炫彩字简化)", "zlSetPageProgramAsync", true},
            {u8"setPageParam()(环境监测)", "zlSetPageProgramAsync", true},
            {u8"setPageParam()(环境监测简化)", "zlSetPageProgramAsync", true},
            {u8"setPageParam()(计时器)", "zlSetPageProgramAsync", true},
            {u8"setPageParam()(计时器简化)", "zlSetPageProgramAsync", true},
            {u8"setPageParam()(网页)", "zlSetPageProgramAsync", true},
            {u8"setPageParam()(流媒体)", "zlSetPageProgramAsync", true},
            {u8"getPageParam()", "zlGetProgramAsync", true},
            {u8"startTransferProgram1()", "zlStartTransferProgramAsync", true},
            {u8"setPageParams()", "zlSetPageProgramsAsync", true},
            {u8"setAudioMedioProgram()", "zlSetAudioProgramAsync", true},
        };
        // The order of the two groups matters to ApiDispatcher only for a name that stands in
        // both: it fills its map with emplace(), which keeps the first row, so the derived one
        // would win. The setPageParam() variants share one static and differ in their suffix,
        // which is part of the key and is compared as UTF-8 bytes.
        list.insert(list.end(), std::begin(others), std::end(others));
        return list;
    }();
    return rows;
}
