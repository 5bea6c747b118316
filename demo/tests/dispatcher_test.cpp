/*
 * Checks how an API name from the window becomes a call of one SDK static. The table kRows states
 * the expected rows and serves the tests both as the reference and as the source of names for
 * registries of fakes. A dispatch looks the name up among the rows, then the row's static in the
 * registry, and passes on the request text and the callback; its outcome tells whether it sent,
 * had no row or had no static. Just one test looks into the SDK's own registry, and it only finds
 * statics there without calling them.
 */
#include "apiwindow/apicatalogue.h"
#include "dispatch/apidispatcher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <vector>

namespace {

// Every API name that sends, with the static it must reach, in the order of the window's lists
// (the names whose static is "zl" + the name + "Async", then the others); false: the static takes
// no request.
struct Expected {
    // The full text of the window's entry, parentheses and any suffix included, since names are
    // matched byte for byte.
    const char* apiName;
    const char* staticName;
    // The default lets nearly all rows leave the field out; "ping()" and "logOut()" set it to
    // false.
    bool takesRequest = true;
};
// Order matters: the first test compares this table with the dispatcher's rows index by index, so
// a row inserted or moved in one place needs the same change in the other. A static may appear in
// several rows, but an API name in one only, as the counts of the coverage test require.
const Expected kRows[] = {
    {u8"setTimingPowerSwitchStatus()", "zlSetTimingPowerSwitchStatusAsync"},
    {u8"getTimingPowerSwitchStatus()", "zlGetTimingPowerSwitchStatusAsync"},
    {u8"getRealtimePowerSwitchStatus()", "zlGetRealtimePowerSwitchStatusAsync"},
    {u8"getManualPowerSwitchStatus()", "zlGetManualPowerSwitchStatusAsync"},
    {u8"setManualPowerSwitchStatus()", "zlSetManualPowerSwitchStatusAsync"},
    {u8"getVolume()", "zlGetVolumeAsync"},
    {u8"setVolume()", "zlSetVolumeAsync"},
    {u8"setTimingVolume()", "zlSetTimingVolumeAsync"},
    {u8"getTimingVolume()", "zlGetTimingVolumeAsync"},
    {u8"getVolumeFor0x99()", "zlGetVolumeFor0x99Async"},
    {u8"setVolumeFor0x99()", "zlSetVolumeFor0x99Async"},
    {u8"setTimingVolumeFor0x99()", "zlSetTimingVolumeFor0x99Async"},
    {u8"getTimingVolumeFor0x99()", "zlGetTimingVolumeFor0x99Async"},
    {u8"setVPNConnectInfo()", "zlSetVPNConnectInfoAsync"},
    {u8"getVPNConnectInfo()", "zlGetVPNConnectInfoAsync"},
    {u8"GetRunningPackageInfo()", "zlGetRunningPackageInfoAsync"},
    {u8"ForceStopApp()", "zlForceStopAppAsync"},
    {u8"UninstallPackage()", "zlUninstallPackageAsync"},
    {u8"getPlaylogPath()", "zlGetPlaylogPathAsync"},
    {u8"getTerminalFont()", "zlGetTerminalFontAsync"},
    {u8"deleteFont()", "zlDeleteFontAsync"},
    {u8"updateFont()", "zlUpdateFontAsync"},
    {u8"GetSpliceInfo()", "zlGetSpliceInfoAsync"},
    {u8"SetSpliceInfo()", "zlSetSpliceInfoAsync"},
    {u8"getSupportSensorInfo()", "zlGetSupportSensorInfoAsync"},
    {u8"setSupportSensorInfo()", "zlSetSupportSensorInfoAsync"},
    {u8"getLoraInfo()", "zlGetLoraInfoAsync"},
    {u8"setPowerInfoManual()", "zlSetPowerInfoManualAsync"},
    {u8"setPowerInfoPolicy()", "zlSetPowerInfoPolicyAsync"},
    {u8"getPowerInfoPolicy()", "zlGetPowerInfoPolicyAsync"},
    {u8"getPowerInfoStatus()", "zlGetPowerInfoStatusAsync"},
    {u8"setPowerMode()", "zlSetPowerModeAsync"},
    {u8"getPowerMode()", "zlGetPowerModeAsync"},
    {u8"setRelayPowerManual()", "zlSetRelayPowerManualAsync"},
    {u8"setRelayPowerPolicy()", "zlSetRelayPowerPolicyAsync"},
    {u8"getRelayPowerPolicy()", "zlGetRelayPowerPolicyAsync"},
    {u8"getRelayPowerStatus()", "zlGetRelayPowerStatusAsync"},
    {u8"setRelayPowerStatus()", "zlSetRelayPowerStatusAsync"},
    {u8"getVideoControlInfo()", "zlGetVideoControlInfoAsync"},
    {u8"setVideoControlInfo()", "zlSetVideoControlInfoAsync"},
    {u8"setVideoEDID()", "zlSetVideoEDIDAsync"},
    {u8"getVideoEDID()", "zlGetVideoEDIDAsync"},
    {u8"getVideoSourceManualFor0x99()", "zlGetVideoSourceManualFor0x99Async"},
    {u8"getVideoSourcePolicyFor0x99()", "zlGetVideoSourcePolicyFor0x99Async"},
    {u8"setVideoSourceManualFor0x99()", "zlSetVideoSourceManualFor0x99Async"},
    {u8"setVideoSourcePolicyFor0x99()", "zlSetVideoSourcePolicyFor0x99Async"},
    {u8"setUserInfo()", "zlSetUserInfoAsync"},
    {u8"getUserInfo()", "zlGetUserInfoAsync"},
    {u8"getconfiguration()", "zlGetconfigurationAsync"},
    {u8"getFirmwareInfos()", "zlGetFirmwareInfosAsync"},
    {u8"getInstalledPackageVersions()", "zlGetInstalledPackageVersionsAsync"},
    {u8"getProductInfo()", "zlGetProductInfoAsync"},
    {u8"setTerminalInfo()", "zlSetTerminalInfoAsync"},
    {u8"delTerminalInfo()", "zlDelTerminalInfoAsync"},
    {u8"setBrightnessAdjustMode()", "zlSetBrightnessAdjustModeAsync"},
    {u8"getBrightnessAdjustMode()", "zlGetBrightnessAdjustModeAsync"},
    {u8"setScreenBrightness()", "zlSetScreenBrightnessAsync"},
    {u8"getScreenBrightness()", "zlGetScreenBrightnessAsync"},
    {u8"setBrightnessPolicy()", "zlSetBrightnessPolicyAsync"},
    {u8"getBrightnessPolicy()", "zlGetBrightnessPolicyAsync"},
    {u8"getEnvironmentBrightness()", "zlGetEnvironmentBrightnessAsync"},
    {u8"getColorTemperature()", "zlGetColorTemperatureAsync"},
    {u8"setColorTemperature()", "zlSetColorTemperatureAsync"},
    {u8"getScreenUnitTemp()", "zlGetScreenUnitTempAsync"},
    {u8"setScreenPowerState()", "zlSetScreenPowerStateAsync"},
    {u8"getScreenPowerState()", "zlGetScreenPowerStateAsync"},
    {u8"setScreenPowerPolicy()", "zlSetScreenPowerPolicyAsync"},
    {u8"getScreenPowerPolicy()", "zlGetScreenPowerPolicyAsync"},
    {u8"getScreenPowerManual0x99()", "zlGetScreenPowerManual0x99Async"},
    {u8"GetScreenPowerPolicyFor0x99()", "zlGetScreenPowerPolicyFor0x99Async"},
    {u8"getFileMD5()", "zlGetFileMD5Async"},
    {u8"getProgramInfo()", "zlGetProgramInfoAsync"},
    {u8"deletePlayList()", "zlDeletePlayListAsync"},
    {u8"startPlay()", "zlStartPlayAsync"},
    {u8"pausePlay()", "zlPausePlayAsync"},
    {u8"resumePlay()", "zlResumePlayAsync"},
    {u8"stopPlay()", "zlStopPlayAsync"},
    {u8"setSyncPlay()", "zlSetSyncPlayAsync"},
    {u8"getSyncPlay()", "zlGetSyncPlayAsync"},
    {u8"setReBootWipeUserData()", "zlSetReBootWipeUserDataAsync"},
    {u8"clearAllMedias()", "zlClearAllMediasAsync"},
    {u8"getOTGUSBMode()", "zlGetOTGUSBModeAsync"},
    {u8"setOTGUSBMode()", "zlSetOTGUSBModeAsync"},
    {u8"setCurrentResolutio()", "zlSetCurrentResolutioAsync"},
    {u8"getCurrentResolution()", "zlGetCurrentResolutionAsync"},
    {u8"getSupportedResolution()", "zlGetSupportedResolutionAsync"},
    {u8"GetReBootTask()", "zlGetReBootTaskAsync"},
    {u8"SetReBootTask()", "zlSetReBootTaskAsync"},
    {u8"getHdmiOutputStatus()", "zlGetHdmiOutputStatusAsync"},
    {u8"setHdmiOutputStatus()", "zlSetHdmiOutputStatusAsync"},
    {u8"setCustomResolution()", "zlSetCustomResolutionAsync"},
    {u8"getPickerReceiver()", "zlGetPickerReceiverAsync"},
    {u8"addCollector()", "zlAddCollectorAsync"},
    {u8"deleteCollector()", "zlDeleteCollectorAsync"},
    {u8"updateApp()", "zlUpdateAppAsync"},
    {u8"updateOS()", "zlUpdateOSAsync"},
    {u8"getWifiList()", "zlGetWifiListAsync"},
    {u8"connectWifiNetwork()", "zlConnectWifiNetworkAsync"},
    {u8"getWifiCurrentStatus()", "zlGetWifiCurrentStatusAsync"},
    {u8"disconnectWifiNetwork()", "zlDisconnectWifiNetworkAsync"},
    {u8"getWifiEnabled()", "zlGetWifiEnabledAsync"},
    {u8"setWifiEnabled()", "zlSetWifiEnabledAsync"},
    {u8"sendForgetWifiCommand()", "zlSendForgetWifiCommandAsync"},
    {u8"getMobileNetwork()", "zlGetMobileNetworkAsync"},
    {u8"setMobileNetwork()", "zlSetMobileNetworkAsync"},
    {u8"isMobileModuleExisted()", "zlIsMobileModuleExistedAsync"},
    {u8"getEthernetInfo()", "zlGetEthernetInfoAsync"},
    {u8"setEthernetInfo()", "zlSetEthernetInfoAsync"},
    {u8"getAPNetwork()", "zlGetAPNetworkAsync"},
    {u8"setAPNetwork()", "zlSetAPNetworkAsync"},
    {u8"getAPNInfo()", "zlGetAPNInfoAsync"},
    {u8"setAPNInfo()", "zlSetAPNInfoAsync"},
    {u8"setFlightMode()", "zlSetFlightModeAsync"},
    {u8"getFlightMode()", "zlGetFlightModeAsync"},
    {u8"get4GNetworkStatus()", "zlGet4GNetworkStatusAsync"},
    {u8"getAPNetworkOpenStatus()", "zlGetAPNetworkOpenStatusAsync"},
    {u8"setAPNetworkOpenStatus()", "zlSetAPNetworkOpenStatusAsync"},
    {u8"setWifiApStationSwitch()", "zlSetWifiApStationSwitchAsync"},
    {u8"getModuleInfo()", "zlGetModuleInfoAsync"},
    {u8"SetRecvCardFile()", "zlSetRecvCardFileAsync"},
    {u8"getScreenAttribute()", "zlGetScreenAttributeAsync"},
    {u8"setScreenAttribute()", "zlSetScreenAttributeAsync"},
    {u8"getTendraConfigInfo()", "zlGetTendraConfigInfoAsync"},
    {u8"setTendraConfigInfo()", "zlSetTendraConfigInfoAsync"},
    {u8"getBindPlayer()", "zlGetBindPlayerAsync"},
    {u8"setBindPlayer()", "zlSetBindPlayerAsync"},
    {u8"getCloudPlayerList()", "zlGetCloudPlayerListAsync"},
    {u8"getPlayerIdentifer()", "zlGetPlayerIdentiferAsync"},
    {u8"getAvailableStorageData()", "zlGetAvailableStorageDataAsync"},
    {u8"getCPUUsage()", "zlGetCPUUsageAsync"},
    {u8"getCPUTemp()", "zlGetCPUTempAsync"},
    {u8"getAvailableMemory()", "zlGetAvailableMemoryAsync"},
    {u8"getSendCardMonitorInfo()", "zlGetSendCardMonitorInfoAsync"},
    {u8"getReceiverCountAndInfo()", "zlGetReceiverCountAndInfoAsync"},
    {u8"getCurrentTimeAndZone()", "zlGetCurrentTimeAndZoneAsync"},
    {u8"calibrateTime()", "zlCalibrateTimeAsync"},
    {u8"getNetTimingInfo()", "zlGetNetTimingInfoAsync"},
    {u8"setNetTimingInfo()", "zlSetNetTimingInfoAsync"},
    {u8"getNetTimingListInfo()", "zlGetNetTimingListInfoAsync"},
    {u8"addNetTimingInfo()", "zlAddNetTimingInfoAsync"},
    {u8"deleteNetTimingInfo()", "zlDeleteNetTimingInfoAsync"},
    {u8"updateNetTimingInfo()", "zlUpdateNetTimingInfoAsync"},
    {u8"getIsUseDayLightTime()", "zlGetIsUseDayLightTimeAsync"},
    {u8"getMonitorInfoByReceiverIndex()", "zlGetMonitorInfoByReceiverIndexAsync"},
    {u8"setRotation()", "zlSetRotationAsync"},
    {u8"getRotation()", "zlGetRotationAsync"},
    {u8"getDisplayInfo()", "zlGetDisplayInfoAsync"},
    {u8"setTimeAndZone()", "zlSetTimeAndZoneAsync"},
    {u8"createProgram()", "zlCreateProgramAsync"},
    {u8"makeProgram()", "zlMakeProgramAsync"},
    {u8"addTpl()", "zlAddTplAsync"},
    {u8"editTpl()", "zlEditTplAsync"},
    {u8"deleteTpl()", "zlDeleteTplAsync"},
    {u8"setSystemTplInfo()", "zlSetSystemTplInfoAsync"},
    {u8"getCustomerTpl()", "zlGetCustomerTplAsync"},
    {u8"getProgram()", "zlGetProgramAsync"},
    {u8"deleteProgram()", "zlDeleteProgramAsync"},
    {u8"startTransferProgram()", "zlStartTransferProgramAsync"},
    {u8"stopProgramTransfer()", "zlStopProgramTransferAsync"},
    {u8"getNodeServerList()", "zlGetNodeServerListAsync"},
    {u8"addNodeServerList()", "zlAddNodeServerListAsync"},
    {u8"deleteNodeServerList()", "zlDeleteNodeServerListAsync"},
    {u8"changeNodeServerList()", "zlChangeNodeServerListAsync"},
    {u8"uploadFeedbackInfo()", "zlUploadFeedbackInfoAsync"},
    {u8"dataBaseMigration()", "zlDataBaseMigrationAsync"},
    {u8"downLoadFiles()", "zlDownLoadFilesAsync"},
    {u8"queryFileByType()", "zlQueryFileByTypeAsync"},
    {u8"getScreenDeviceInfo()", "zlGetScreenDeviceInfoAsync"},
    {u8"rsaEncode()", "zlRsaEncodeAsync"},
    {u8"rsaDecode()", "zlRsaDecodeAsync"},
    {u8"downloadTerminalLog()", "zlDownloadTerminalLogAsync"},
    {u8"uploadTerminalLog()", "zlUploadTerminalLogAsync"},
    {u8"cancelFunction()", "zlCancelFunctionAsync"},
    {u8"checkNetwork()", "zlCheckNetworkAsync"},
    {u8"downloadTerminalAllLog()", "zlDownloadTerminalAllLogAsync"},
    {u8"downloadTerminalPlayLog()", "zlDownloadTerminalPlayLogAsync"},
    {u8"StartUploadApk()", "zlStartUploadApkCoreAsync"},
    {u8"AMGetInstalledPackageInfo()", "zlGetInstalledPackageInfoAsync"},
    {u8"ping()", "zlPingAsync", false},
    {u8"logOut()", "zlLogOutAsync", false},
    {u8"loginCumora()", "zlLoginCumora"},
    {u8"getVerifyCode()", "zlGetVerifyCode"},
    {u8"registerCumora()", "zlRegisterCumora"},
    {u8"setManualBrightnessFor0x99()", "zlsetManualBrightnessFor0x99Async"},
    {u8"getManualBrightnessFor0x99()", "zlgetManualBrightnessFor0x99Async"},
    {u8"setPolicyBrightnessFor0x99()", "zlsetPolicyBrightnessFor0x99Async"},
    {u8"getPolicyBrightnessFor0x99()", "zlgetPolicyBrightnessFor0x99Async"},
    {u8"setScreenPowerAdjustMode()", "zlSetScreenPowerModeAsync"},
    {u8"getScreenPowerAdjustMode()", "zlGetScreenPowerModeAsync"},
    {u8"setScreenPowerManual0x99()", "zlsetScreenPowerManual0x99Async"},
    {u8"setScreenPowerPolicy0x99()", "zlsetScreenPowerPolicy0x99Async"},
    {u8"startPlay1()", "zlStartPlayAsync"},
    {u8"updateAppVerify()", "zlUpdateVerifyAsync"},
    {u8"downloadScreenShot()", "zlDownLoadScreenshotAsync"},
    {u8"setPageParam()(图片)", "zlSetPageProgramAsync"},
    {u8"setPageParam()(图片、视频、GIF简化)", "zlSetPageProgramAsync"},
    {u8"setPageParam()(数字时钟简化)", "zlSetPageProgramAsync"},
    {u8"setPageParam()(文本简化)", "zlSetPageProgramAsync"},
    {u8"setPageParam()(RSS)", "zlSetPageProgramAsync"},
    {u8"setPageParam()(RSS简化)", "zlSetPageProgramAsync"},
    {u8"setPageParam()(炫彩字)", "zlSetPageProgramAsync"},
    {u8"setPageParam()(炫彩字简化)", "zlSetPageProgramAsync"},
    {u8"setPageParam()(环境监测)", "zlSetPageProgramAsync"},
    {u8"setPageParam()(环境监测简化)", "zlSetPageProgramAsync"},
    {u8"setPageParam()(计时器)", "zlSetPageProgramAsync"},
    {u8"setPageParam()(计时器简化)", "zlSetPageProgramAsync"},
    {u8"setPageParam()(网页)", "zlSetPageProgramAsync"},
    {u8"setPageParam()(流媒体)", "zlSetPageProgramAsync"},
    {u8"getPageParam()", "zlGetProgramAsync"},
    {u8"startTransferProgram1()", "zlStartTransferProgramAsync"},
    {u8"setPageParams()", "zlSetPageProgramsAsync"},
    {u8"setAudioMedioProgram()", "zlSetAudioProgramAsync"},
};

// Names of the test window that send nothing.
const char* const kWithoutRow[] = {u8"VPNManagerFor0x99()", u8"runApp()",
    u8"getThirdPackageinfos()", u8"getTerminalService()", u8"startService()", u8"stopService()",
    u8"getPlayFontUploadPath()", u8"getLogPath()", u8"getRunningLogPath()",
    u8"setAudioPlayRealTime()", u8"setAudioPlayPolicy()", u8"getAudioPlayPolicy()",
    u8"setInfraRedConfig()", u8"getInfraRedConfig()", u8"setManalLightSync()",
    u8"setManualSolidPower()", u8"getSolidPowerStatus()", u8"setTimingSolidPower()",
    u8"getTimingSolidPower()", u8"setSolidPowerStatus()", u8"isExistSolidPower()",
    u8"isFileExisted()", u8"deleteFile()", u8"playListTransferError()", u8"setImmediatelyReboot()",
    u8"setTimingReboot()", u8"getTimingReboot()", u8"clearAllMediasFor0x99()",
    u8"setSyncPlayFor0x99()", u8"getPolicySourceOutMode()", u8"setPolicySourceOutMode()",
    u8"getUSBAuthentic()", u8"setUSBAuthentic()", u8"getNetworkCheck()", u8"setNetworkCheck()",
    u8"setScreenAttributeSDK()", u8"addPage()", u8"deletePage()", u8"addWidget()",
    u8"setWidgetParam()", u8"getWidgetParam()", u8"deleteWidget()", u8"batchLogin()",
    u8"batchSetRecvCardFile()", u8"batchSetScreenAttribute()", u8"待开发",
    u8"待开发initBindingManagerAPI", u8"待开发initTimeZoneListAPI"};

// One call as a fake saw it. Fakes append these to a vector that the test owns and empties before
// each dispatch.
struct Call {
    std::string staticName;
    // Kept apart from the text because a null request is recorded as an empty string; without the
    // flag, "no request" and "empty request" would look the same.
    bool hadRequest = false;
    std::string request;
};

} // namespace

// The dispatcher's rows are the table above, row for row: the same names in the same order, each
// with its static and its use of the request text.
TEST(ApiDispatcher, RowsAreTheTableOfNamesAndStatics)
{
    const std::vector<DispatchRow>& rows = dispatchRows();
    // Fatal on a mismatch, because the loop indexes both tables with the same i and would run past
    // the end of kRows if the dispatcher had more rows.
    ASSERT_EQ(rows.size(), sizeof(kRows) / sizeof(kRows[0]));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Adds the row's name to each failure message in this round; the expectations below would
        // otherwise not say which row they belong to.
        SCOPED_TRACE(kRows[i].apiName);
        EXPECT_EQ(rows[i].apiName, kRows[i].apiName);
        EXPECT_EQ(rows[i].staticName, kRows[i].staticName);
        EXPECT_EQ(rows[i].takesRequest, kRows[i].takesRequest);
    }
}

// Every row through a registry of recording fakes that has every static the rows name: the
// name reaches its static, once, with the request text byte for byte (or none for the two
// statics without one), and the forwarder given is the one the static gets.
TEST(ApiDispatcher, EveryRowReachesItsStaticWithTheRequestUnchanged)
{
    std::vector<Call> calls;
    StaticRegistry fakes;
    // Statics shared by several rows are added more than once, for example "zlSetPageProgramAsync"
    // 14 times. The fakes for one name behave alike, so it does not matter which of them the
    // registry keeps, as long as a dispatch calls just one.
    for (const Expected& row : kRows)
        fakes.add(row.staticName,
            [&calls, name = std::string(row.staticName)](
                const char* request, ResultCallback callback) {
                // The fake owns a copy of its static's name but refers to the test's vector, so
                // calls must outlive the registry's use. The null check comes before the text is
                // read, since constructing a std::string from a null pointer is undefined.
                calls.push_back({name, request != nullptr, request ? request : ""});
                // Answers at once with the static's own name, so the test can tell from the text
                // both that its callback arrived and which static received it.
                callback(0, name.c_str());
            });
    ApiDispatcher dispatcher(fakes);
    // Gathers the statics reached over all rows, to count the distinct ones at the end.
    std::set<std::string> statics;
    // Text that no static would take apart: quotes, a NUL-free UTF-8 mix, no JSON at all.
    const std::string request = u8"{\"sn\":\"X\", 中文 } trailing \\u0000 text";
    for (const Expected& row : kRows) {
        SCOPED_TRACE(row.apiName);
        // Starts each row from zero, so the size checked below counts the calls of this dispatch
        // alone.
        calls.clear();
        std::string forwarded;
        // The fake answers before dispatch returns, so forwarded can be a local of this round,
        // captured by reference, and be read right after the call.
        EXPECT_EQ(dispatcher.dispatch(row.apiName, request,
                      [&](unsigned short, const char* text) { forwarded = text; }),
            ApiDispatcher::Outcome::Sent);
        // Fatal, since the lines below read calls[0]. A size of 2 would mean that a name reached
        // two statics or one static twice.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].staticName, row.staticName);
        EXPECT_EQ(calls[0].hadRequest, row.takesRequest);
        if (row.takesRequest) {
            EXPECT_EQ(calls[0].request, request);
        }
        // Compares with the static's name and not the API name, as they can differ in more than
        // prefix and ending: "getPageParam()" must be answered by "zlGetProgramAsync".
        EXPECT_EQ(forwarded, row.staticName);
        statics.insert(row.staticName);
    }
    EXPECT_EQ(sizeof(kRows) / sizeof(kRows[0]), 212u);
    EXPECT_EQ(dispatchRows().size(), 212u);
    // 212 rows reach 196 statics, 16 fewer. The 14 "setPageParam()" variants share one static,
    // which saves 13; "startPlay1()", "getPageParam()" and "startTransferProgram1()" each reuse
    // the static of another row, which saves 3 more.
    EXPECT_EQ(statics.size(), 196u);
}

// Names are matched whole and byte-exact; the window's other names send nothing; together the
// rows and those names are exactly the window's lists.
TEST(ApiDispatcher, OtherNamesSendNothingAndTheRowsCoverTheWindowsLists)
{
    StaticRegistry fakes;
    int calls = 0;
    // Every static of the table is registered, so a name that sends nothing below does so for want
    // of a row and not of a static. The counter would show a fake that was called all the same.
    for (const Expected& row : kRows)
        fakes.add(row.staticName, [&calls](const char*, ResultCallback) { ++calls; });
    ApiDispatcher dispatcher(fakes);
    // A set, because modules can share names: the 271 listings shrink to 260 here.
    std::set<std::string> listed;
    for (const ApiModule& module : apiModules())
        listed.insert(module.apiNames.begin(), module.apiNames.end());
    std::set<std::string> covered;
    for (const char* name : kWithoutRow) {
        SCOPED_TRACE(name);
        // The callback is an empty function. That suits names without a row, where no static is
        // reached that could answer.
        EXPECT_EQ(dispatcher.dispatch(name, "{}", {}), ApiDispatcher::Outcome::NoRow);
        covered.insert(name);
    }
    // Near misses of real rows: another case of the first letter, no parentheses, a blank before
    // or after, the empty name, and "setPageParam()" without the suffix that tells its variants
    // apart. A lookup that trimmed, ignored case or matched prefixes would fail here.
    for (const char* name : {"getSpliceInfo()", "GetSpliceInfo", " GetSpliceInfo()", "",
             "setPageParam()", "setPageParam()(图片) ", "ping() "})
        EXPECT_EQ(dispatcher.dispatch(name, "{}", {}), ApiDispatcher::Outcome::NoRow) << name;
    // Checked after all the names above, so a single call made for any of them fails the test.
    EXPECT_EQ(calls, 0);
    for (const Expected& row : kRows)
        covered.insert(row.apiName);
    // Equality works in both directions: a name new in the window must be entered in one of the
    // two tables, and a name removed from the window must leave its table.
    EXPECT_EQ(covered, listed);
    // The 212 rows and the 48 names without one add up to 260. As the union has that size as well,
    // no name stands in both tables and none is repeated within one.
    EXPECT_EQ(listed.size(), 260u);
}

// Against the SDK's own statics: every row reaches a static of this build (the rows still
// waiting for theirs are listed in the test's output and fail it).
TEST(ApiDispatcher, EveryRowReachesAStaticOfTheSdk)
{
    const StaticRegistry& sdk = StaticRegistry::sdk();
    std::vector<std::string> waiting;
    // Goes by rows and not by statics, so a static that is not found is listed once for each API
    // name that depends on it.
    for (const Expected& row : kRows)
        if (!sdk.find(row.staticName))
            waiting.push_back(std::string(row.apiName) + " -> " + row.staticName);
    const std::size_t rows = sizeof(kRows) / sizeof(kRows[0]);
    // Printed before the expectation and on every run, so the count also shows when the test
    // passes, then as 212 of 212 with nothing listed below it.
    std::printf("rows reaching a static: %zu of %zu; waiting:\n", rows - waiting.size(), rows);
    for (const std::string& line : waiting)
        std::printf("  %s\n", line.c_str());
    // Not fatal, so the two lookups below are still checked when rows are waiting.
    EXPECT_TRUE(waiting.empty()) << waiting.size() << " rows without their static";
    // No static of the SDK serves the window alone: the first page and the terminal file's
    // digest have none.
    EXPECT_EQ(sdk.find("zlGetPageParamAsync"), nullptr);
    // These names must stay unknown to the SDK's registry. "getPageParam()" goes to
    // "zlGetProgramAsync" instead, as its row says.
    EXPECT_EQ(sdk.find("zlGetTerminalFileMD5Async"), nullptr);
}

// A registry without a row's static: the row is reported, nothing is called or answered.
TEST(ApiDispatcher, ARowWhoseStaticIsMissingCallsNothing)
{
    StaticRegistry fakes;
    int calls = 0;
    // Leaves out exactly one static, the one behind "getVolume()", which no other row uses. The
    // std::string makes this a comparison of contents; two char pointers would be compared by
    // address.
    for (const Expected& row : kRows)
        if (std::string(row.staticName) != "zlGetVolumeAsync")
            fakes.add(row.staticName, [&calls](const char*, ResultCallback) { ++calls; });
    ApiDispatcher dispatcher(fakes);
    bool answered = false;
    // The name has a row, so the outcome must be NoStatic and not NoRow; this keeps an unknown
    // name distinguishable from a row that cannot be served.
    EXPECT_EQ(dispatcher.dispatch(
                  "getVolume()", "{}", [&](unsigned short, const char*) { answered = true; }),
        ApiDispatcher::Outcome::NoStatic);
    // A neighbouring row still works, so one absent static does not disable the others. The empty
    // callback is fine because this fake ignores it.
    EXPECT_EQ(dispatcher.dispatch("setVolume()", "{}", {}), ApiDispatcher::Outcome::Sent);
    // The one call is that of "setVolume()"; a second would mean that "getVolume()" had reached
    // some other static.
    EXPECT_EQ(calls, 1);
    // The caller learns of the absent static from the return value alone; its callback is not used
    // to report it.
    EXPECT_FALSE(answered);
}
