/* Written by the build from exportlist.def (exportlist.cmake); edit the list, not this file. */
#ifndef TARSIC_EXPORTTARSICCOREASYNC_H
#define TARSIC_EXPORTTARSICCOREASYNC_H

/* The asynchronous exported functions: each returns at once (but zlInit and zlInitPlenta, which
   return their code once the SDK is up, and zlPing, which answers on the caller's thread before
   it returns). A refused request (code 1 before zlInit, input that cannot be read) is answered
   on the caller's thread before the call returns, every other answer later on a thread of the
   SDK. What a host must know:
   - Answers come from several SDK threads at once: each terminal's replies from its connection's
     thread, runs such as transfers, downloads and uploads from threads of their own. A callback
     guards what it shares with the host's other threads and callbacks.
   - A terminal's replies reach the host one after another on its connection's thread: a slow
     answer holds up that terminal's next replies. Long work belongs on a thread of the host's.
   - Any exported function may be called inside an answer, the blocking ones included. While a
     blocking call made inside an answer waits, that thread's other answers (the same
     terminal's next replies) may reach the host inside it: a lock of the host's own held
     across such a call must not be one those answers take.
   - A search answers once for each answer of a terminal (a terminal may answer more than once)
     and nothing marks its end: the answers of its first seconds are the result (the blocking
     serchTerminal takes 4 s).
   - A log-in answers its result, then each later event of its connection (65300 and others when
     the terminal closes it) until the log-out (65346, its last answer) or a failed connect; a
     later log-in to the same channel takes its place.
   - A transfer, download or upload answers with progress reports and ends with exactly one
     answer of a code that ends it (its success, a failure or its stop); nothing follows it.
   The text of an answer is valid only during the call. */

#include "exportframe/exportcallback.h"
#include "tarsiccore_global.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Forms the C interface through which a host starts work in the SDK and gets the results as narrow
   text. A host first calls zlInit or zlInitPlenta, which return their code directly, and then
   starts requests whose outcome comes back only through the callback, since the functions that
   take one return void. None of them takes a context pointer or returns a request handle, so a
   host has only its choice of callback and what the answer carries to tell requests apart. C
   linkage leaves parameter types out of the symbols: a changed parameter list would still link
   with an old host and fail at run time. */
TARSIC_EXPORT int zlInit(const char* rootDir, const char* credentials);
TARSIC_EXPORT int zlInitPlenta(const char* rootDir, const char* credentials);
/* Neither returns a code nor takes a callback, and zlSetPlatform has the same shape, so the host
   learns nothing from the call about whether the value was accepted. Do not write host code that
   waits for an answer to these two. */
TARSIC_EXPORT void zlSetDevLang(const char* lang);
TARSIC_EXPORT void zlSetPlatform(const char* platform);
/* Since the answer comes inside the call, a non-recursive lock that the caller holds and the
   callback also takes would deadlock here every time. The other requests run into the same thing
   only when they are refused, so zlPing is a quick way for a host to try out that path. */
TARSIC_EXPORT void zlPing(ExportCallback callback);
/* The callback and whatever it uses must outlive the first answer. One log-in may, for example,
   answer its result, then 65300 when the terminal closes the connection, then 65346 at the
   log-out: three calls of the same callback for one call of this function. State released after
   the first would be used again by the second. That state must also be ready before the call,
   because a refusal, such as code 1 before zlInit, runs the callback before this function returns. */
TARSIC_EXPORT void zlLoginAsync(const char* data, ExportCallback callback);
/* Takes a callback of its own, apart from the one given to zlLoginAsync. The log-in's callback
   still gets 65346 as its last answer, so that answer, and not the one to this request, tells the
   host that it may drop what the log-in's callback uses. */
TARSIC_EXPORT void zlLogoutAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlChangePassWordAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetFirmwareInfosAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetProductInfoAsync(const char* data, ExportCallback callback);
/* The lower-case c is part of the exported symbol, and symbol lookup is case-sensitive. A host
   that loads functions by name must use this exact spelling, and changing it in the list would
   break such hosts without any compile error on their side. */
TARSIC_EXPORT void zlGetconfigurationAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetInstalledPackageVersionsAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetTerminalInfoAsync(const char* data, ExportCallback callback);
/* Returns nothing to wait on, like the other setters that take a callback. A host that must read a
   value back after writing it starts the read, here zlGetTerminalInfoAsync, from the callback of
   the write. Starting both in a row leaves the host with no sign that the write was done when the
   read was answered. */
TARSIC_EXPORT void zlSetTerminalInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlDelTerminalInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetScreenInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetSystemInfoAsync(const char* data, ExportCallback callback);
/* Has no Async in its name, as with zlLoginCumora, zlRegisterCumora, zlDownloadTerminalAllLog and
   zlDownloadTerminalPlayLog, yet it returns void and reports through a callback like its
   neighbours. Go by the callback parameter and not by the suffix when deciding how a wrapper has
   to treat a function. */
TARSIC_EXPORT void zlGetVerifyCode(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlLoginCumora(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlRegisterCumora(const char* data, ExportCallback callback);
/* The callback runs once for each answer and not once for each terminal. If three terminals are
   found and one of them answers twice, it runs four times, so the host has to merge duplicates
   itself. As no answer marks the end, the host sets its own time limit for showing the result, and
   the callback must stay usable after that limit because a late answer can still arrive. */
TARSIC_EXPORT void zlSearchTerminalAsync(ExportCallback callback);
TARSIC_EXPORT void zlSearchAppointIpAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSearchRangeIpAsync(const char* data, ExportCallback callback);
/* Takes the callback as its only argument, as zlPing and zlSearchTerminalAsync do; the other
   functions here with a callback take data first. A generic wrapper that calls everything through
   a two-argument pointer would pass the callback in the wrong place for these three. */
TARSIC_EXPORT void zlFindAllTerminalsAsync(ExportCallback callback);
TARSIC_EXPORT void zlConnectWifiNetworkAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlDisconnectWifiNetworkAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGet4GNetworkStatusAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetAPNInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetAPNetworkAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetAPNetworkOpenStatusAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetEthernetInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetFlightModeAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetMobileNetworkAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetWifiEnabledAsync(const char* data, ExportCallback callback);
/* The text goes away when the callback returns, so a host that shows the list elsewhere copies the
   text first and hands the copy to its own thread. Keeping only the pointer leaves it dangling,
   and doing the slow work inside the callback delays the terminal's next replies. */
TARSIC_EXPORT void zlGetWifiListAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlIsMobileModuleExistedAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSendForgetWifiCommandAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetAPNInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetAPNetworkAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetAPNetworkOpenStatusAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetEthernetInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetFlightModeAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetMobileNetworkAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetWifiEnabledAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetBindPlayerAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetBindPlayerAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetCloudPlayerListAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetPlayerIdentiferAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetTokenAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlIsCommonCloudAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlIsExistPlayerNameAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetTendraConfigInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetTendraConfigInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetVPNConnectInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetVPNConnectInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetUserInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetUserInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlAddNetTimingInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlAddNetTimingInfoListAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlDeleteNetTimingInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetNetTimingListInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlUpdateNetTimingInfoAsync(const char* data, ExportCallback callback);
/* Differs from zlAddNodeServerListAsync only by the word Info, and both have the same signature.
   Calling one in place of the other compiles and links without a warning, so check the name itself
   when adding or changing a call. */
TARSIC_EXPORT void zlAddNodeServerInfoListAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlAddNodeServerListAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlChangeNodeServerListAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlDeleteNodeServerListAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetNodeServerListAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetTimeZoneAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlCalibrateTimeAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetCurrentTimeAndZoneAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetIsUseDayLightTimeAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlClearAllMediasAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetCurrentResolutionAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetHdmiOutputStatusAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetOTGUSBModeAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetReBootTaskAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetSupportedResolutionAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetSyncPlayAsync(const char* data, ExportCallback callback);
/* The symbol has no n before Async, while its getter zlGetCurrentResolutionAsync has one. A
   binding that derives setter names by replacing Get with Set would look up a symbol that is not
   exported, so this name has to be written out as it stands. */
TARSIC_EXPORT void zlSetCurrentResolutioAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetCustomResolutionAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetHdmiOutputStatusAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetOTGUSBModeAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetReBootTaskAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetReBootWipeUserDataAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetSyncPlayAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetBrightnessAdjustModeAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetBrightnessPolicyAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetEnvironmentBrightnessAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetScreenBrightnessAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetBrightnessAdjustModeAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetBrightnessPolicyAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetScreenBrightnessAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetVideoControlInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetVideoEDIDAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetVideoControlInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetVideoEDIDAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetTimingVolumeAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetVolumeAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetTimingVolumeAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetVolumeAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetScreenAttributeAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetScreenAttributeAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetManualPowerSwitchStatusAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetRealtimePowerSwitchStatusAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetTimingPowerSwitchStatusAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetManualPowerSwitchStatusAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetTimingPowerSwitchStatusAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetScreenPowerModeAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetScreenPowerPolicyAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetScreenPowerStateAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetScreenPowerModeAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetScreenPowerPolicyAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetScreenPowerStateAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetColorTemperatureAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetScreenUnitTempAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetColorTemperatureAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlAddCollectorAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlDeleteCollectorAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetPickerReceiverAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetAvailableMemoryAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetAvailableStorageDataAsync(const char* data, ExportCallback callback);
/* A host that polls such a value does better to start the next request from the answer to the last
   one than from a fixed timer. With a timer of 1 s and replies that take 3 s, about three requests
   are open at any moment, and their answers queue up on the same connection thread. */
TARSIC_EXPORT void zlGetCPUTempAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetCPUUsageAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetMonitorInfoByReceiverIndexAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetReceiverCountAndInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetSendCardMonitorInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetSpliceInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetSpliceInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetLoraInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlFinishDataAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlStartGetAvailableMemoryDataAsync(const char* data, ExportCallback callback);
/* Spelled with a capital L, as is zlDownLoadFilesAsync, whereas the log functions further down use
   zlDownload with a small one. The two spellings are different symbols, so a search or a lookup by
   one prefix misses the other group. */
TARSIC_EXPORT void zlDownLoadScreenshotAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetRecvCardFileAsync(const char* data, ExportCallback callback);
/* A download reports from a thread of its own, so two downloads given the same callback can run it
   at the same moment, even for a single terminal. Progress counters and file tables that the
   callback touches therefore need a lock, which replies on one connection's thread would not need
   among themselves. */
TARSIC_EXPORT void zlDownLoadFilesAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetScreenDeviceInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlQueryFileByTypeAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlAddTplAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlCreateProgramAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlDeleteProgramAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlDeleteTplAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlEditTplAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetCustomerTplAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetFileMD5Async(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetProgramAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlMakeProgramAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetAudioMedioProgramAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetPageProgramAsync(const char* data, ExportCallback callback);
/* Only the final s of Programs sets this apart from zlSetPageProgramAsync, and the signatures are
   equal, so the compiler cannot catch a mix-up. Of the two, only the singular one has a twin in
   the wide-text header. */
TARSIC_EXPORT void zlSetPageProgramsAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetSystemTplInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlDataBaseMigrationAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlDeletePlayListAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetProgramInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlPausePlayAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlResumePlayAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlStartPlayAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlStopPlayAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlUpdateVerifyAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlForceStopAppAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetInstalledPackageInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetRunningPackageInfoAsync(const char* data, ExportCallback callback);
/* An upload calls back many times, so a wrapper that turns one callback into one finished result
   must skip the progress reports and complete only on the code that ends the run. Completing on
   the first call would release its state while further reports are still to come. */
TARSIC_EXPORT void zlStartUploadApkCoreAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlUninstallPackageAsync(const char* data, ExportCallback callback);
/* The functions that start work return no handle, so any choice of what to cancel can reach the
   SDK only through data. */
TARSIC_EXPORT void zlCancelFunctionAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlCheckNetworkAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlDownloadTerminalAllLog(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlDownloadTerminalLogAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlDownloadTerminalPlayLog(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlUploadTerminalLogAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlUploadFeedBackFileStateAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlUploadFeedbackInfoAsync(const char* data, ExportCallback callback);
/* A symbol separate from zlGetTimingVolumeAsync with the same signature; the names that contain
   0x99 stand beside plain ones in several groups. Nothing in the declarations ties one to the
   other, so the host has to choose which of them to call. */
TARSIC_EXPORT void zlGetTimingVolumeFor0x99Async(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetVolumeFor0x99Async(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetTimingVolumeFor0x99Async(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetVolumeFor0x99Async(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetModuleInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetWifiApStationSwitchAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetDisplayInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetRotationAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetRotationAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetTimeAndZoneAsync(const char* data, ExportCallback callback);
/* Starts with zlget in small letters, and the two brightness setters after it with zlset, unlike
   the zlGet and zlSet of the video source functions below. Lookup by name needs these exact
   letters. */
TARSIC_EXPORT void zlgetPolicyBrightnessFor0x99Async(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlsetManualBrightnessFor0x99Async(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlsetPolicyBrightnessFor0x99Async(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetVideoSourceManualFor0x99Async(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetVideoSourcePolicyFor0x99Async(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetVideoSourceManualFor0x99Async(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetVideoSourcePolicyFor0x99Async(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetPowerInfoPolicyAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetPowerInfoStatusAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetPowerModeAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetRelayPowerPolicyAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetRelayPowerStatusAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetPowerInfoManualAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetPowerInfoPolicyAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetPowerModeAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetRelayPowerManualAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetRelayPowerPolicyAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetRelayPowerStatusAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetScreenPowerManual0x99Async(const char* data, ExportCallback callback);
/* Contains For before 0x99, while the manual getter above and both setters below do not, and those
   setters begin with zlset. The four names follow no single pattern, so a binding has to list each
   one instead of building it. */
TARSIC_EXPORT void zlGetScreenPowerPolicyFor0x99Async(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlsetScreenPowerManual0x99Async(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlsetScreenPowerPolicy0x99Async(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetSupportSensorInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlSetSupportSensorInfoAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetNetTimingInfoAsync(const char* data, ExportCallback callback);
/* Shares its signature with zlUpdateNetTimingInfoAsync and stands apart from it in the list. They
   are two exported operations, so do not fold one into the other because the names look alike. */
TARSIC_EXPORT void zlSetNetTimingInfoAsync(const char* data, ExportCallback callback);
/* Progress and the end arrive through the same callback on the run's own thread. Release
   per-transfer state on the ending code only: a run that reports progress three times and then
   succeeds makes four calls, and the fourth is the one after which nothing more comes. */
TARSIC_EXPORT void zlStartTransferProgramAsync(const char* data, ExportCallback callback);
/* Has a callback for the stop request itself, while the transfer's own callback still gets the one
   answer that ends the run. Keep the state of the transfer until that answer, since the answer to
   this request comes through a different callback and does not stand in for it. */
TARSIC_EXPORT void zlStopProgramTransferAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetPlaylogPathAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlDeleteFontAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlGetTerminalFontAsync(const char* data, ExportCallback callback);
TARSIC_EXPORT void zlUpdateFontAsync(const char* data, ExportCallback callback);

#ifdef __cplusplus
}
#endif

#endif
