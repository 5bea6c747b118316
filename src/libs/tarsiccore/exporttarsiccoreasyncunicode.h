/* Written by the build from exportlist.def (exportlist.cmake); edit the list, not this file. */
#ifndef TARSIC_EXPORTTARSICCOREASYNCUNICODE_H
#define TARSIC_EXPORTTARSICCOREASYNCUNICODE_H

/* The wide-text twins: the same operations, each result text handed to the callback as wide
   text. */

#include "exportframe/exportcallback.h"
#include "tarsiccore_global.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Offers the callback interface to hosts that want result texts as wide text, with the W suffix
   marking each name. Only the output side changes: data, rootDir, credentials and platform are
   still narrow const char pointers, so a host must not pass wide strings in. C linkage allows no
   overloads, which is why the twins need names of their own. Requests here take ExportCallbackW,
   and a host that loads functions by name gets no check that the callback kind fits the symbol, so
   it must pair them itself. */
TARSIC_EXPORT int zlInitW(const char* rootDir, const char* credentials);
/* Has the same parameters as zlSetPlatform, and with no callback there is no result text that
   could differ. It gives the host no code either, so nothing here reports whether the value was
   accepted. */
TARSIC_EXPORT void zlSetPlatformW(const char* platform);
/* The wide callback gets the later events of the connection as well as the log-in result, so it
   has to stay usable until the log-out answer 65346. A host that moves from zlLoginAsync to this
   function must convert the whole handler, not only the part that reads the first result. */
TARSIC_EXPORT void zlLoginAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlLogoutAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlChangePassWordAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetFirmwareInfosAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetProductInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetconfigurationAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetInstalledPackageVersionsAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetTerminalInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetTerminalInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlDelTerminalInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetScreenInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetSystemInfoAsyncW(const char* data, ExportCallbackW callback);
/* Takes the callback alone, as zlFindAllTerminalsAsyncW does; the other functions here with a
   callback take data first. Answers can repeat for one terminal, so the host removes duplicates
   after reading the wide text, just as it would with the narrow one. */
TARSIC_EXPORT void zlSearchTerminalAsyncW(ExportCallbackW callback);
TARSIC_EXPORT void zlSearchAppointIpAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSearchRangeIpAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlFindAllTerminalsAsyncW(ExportCallbackW callback);
TARSIC_EXPORT void zlConnectWifiNetworkAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlDisconnectWifiNetworkAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGet4GNetworkStatusAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetAPNInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetAPNetworkAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetAPNetworkOpenStatusAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetEthernetInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetFlightModeAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetMobileNetworkAsyncW(const char* data, ExportCallbackW callback);
/* Has no counterpart in the narrow asynchronous header, where the list goes from
   zlGetMobileNetworkAsync straight to zlGetWifiEnabledAsync. A tool that finds the narrow function
   by dropping the W gets no declaration from that header for this name and needs an exception for
   it. */
TARSIC_EXPORT void zlGetWifiCurrentStatusAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetWifiEnabledAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetWifiListAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlIsMobileModuleExistedAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSendForgetWifiCommandAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetAPNInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetAPNetworkAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetAPNetworkOpenStatusAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetEthernetInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetFlightModeAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetMobileNetworkAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetWifiEnabledAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetBindPlayerAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetBindPlayerAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetTendraConfigInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetTendraConfigInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetVPNConnectInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetVPNConnectInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetUserInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetUserInfoAsyncW(const char* data, ExportCallbackW callback);
/* The two headers do not match entry for entry. Here the time functions follow the user
   information directly, while the narrow header has the net timing, node server and
   zlGetTimeZoneAsync entries in between. Look a name up before relying on a wide form of it. */
TARSIC_EXPORT void zlCalibrateTimeAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetCurrentTimeAndZoneAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetIsUseDayLightTimeAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlClearAllMediasAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetCurrentResolutionAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetHdmiOutputStatusAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetOTGUSBModeAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetReBootTaskAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetSupportedResolutionAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetSyncPlayAsyncW(const char* data, ExportCallbackW callback);
/* Keeps the spelling of zlSetCurrentResolutioAsync, so adding W to the narrow name gives the right
   symbol here. Deriving it from zlGetCurrentResolutionAsyncW does not, because of the n in that
   name. */
TARSIC_EXPORT void zlSetCurrentResolutioAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetCustomResolutionAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetHdmiOutputStatusAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetOTGUSBModeAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetReBootTaskAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetReBootWipeUserDataAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetSyncPlayAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetBrightnessAdjustModeAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetBrightnessPolicyAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetEnvironmentBrightnessAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetScreenBrightnessAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetBrightnessAdjustModeAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetBrightnessPolicyAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetScreenBrightnessAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetVideoControlInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetVideoEDIDAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetVideoControlInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetVideoEDIDAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetTimingVolumeAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetVolumeAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetTimingVolumeAsyncW(const char* data, ExportCallbackW callback);
/* The wide volume functions are twins of the plain ones only; the narrow names that contain 0x99
   have no wide form in this header. A host that uses those gets narrow text from them and needs an
   ExportCallback next to its ExportCallbackW. */
TARSIC_EXPORT void zlSetVolumeAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetScreenAttributeAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetScreenAttributeAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetManualPowerSwitchStatusAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetRealtimePowerSwitchStatusAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetTimingPowerSwitchStatusAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetManualPowerSwitchStatusAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetTimingPowerSwitchStatusAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetScreenPowerModeAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetScreenPowerPolicyAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetScreenPowerStateAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetScreenPowerModeAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetScreenPowerPolicyAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetScreenPowerStateAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetColorTemperatureAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetScreenUnitTempAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetColorTemperatureAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlAddCollectorAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlDeleteCollectorAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetPickerReceiverAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetAvailableMemoryAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetAvailableStorageDataAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetCPUTempAsyncW(const char* data, ExportCallbackW callback);
/* As with the narrow form, the call returns before the answer, and the wide text is gone once the
   callback returns. A host that keeps the last reading must copy the characters, sizing the buffer
   in wide characters and not in bytes. */
TARSIC_EXPORT void zlGetCPUUsageAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetMonitorInfoByReceiverIndexAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetReceiverCountAndInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetSendCardMonitorInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetSpliceInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetSpliceInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetLoraInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlFinishDataAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlStartGetAvailableMemoryDataAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlAddTplAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlCreateProgramAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlDeleteProgramAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlDeleteTplAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlEditTplAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetCustomerTplAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetFileMD5AsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetProgramAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlMakeProgramAsyncW(const char* data, ExportCallbackW callback);
/* Twin of the singular zlSetPageProgramAsync. The plural zlSetPageProgramsAsync is declared in the
   narrow header alone, so a host that works with wide text still has to take that function's
   answer as narrow text. */
TARSIC_EXPORT void zlSetPageProgramAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlSetSystemTplInfoAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlDataBaseMigrationAsyncW(const char* data, ExportCallbackW callback);
/* Progress reports and the ending answer all come through the same wide callback on the run's own
   thread. The handler tells them apart by the code and releases its state only on the one that
   ends the run. Two transfers sharing a callback can enter it together, so shared data needs a
   lock. */
TARSIC_EXPORT void zlStartTransferProgramAsyncW(const char* data, ExportCallbackW callback);
/* Its callback answers the stop request, while the end of the run itself is reported to the
   callback given when the transfer was started. That one may be narrow or wide, depending on which
   start function the host called, so keep it valid until its ending answer has come. */
TARSIC_EXPORT void zlStopProgramTransferAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetPlaylogPathAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlDeleteFontAsyncW(const char* data, ExportCallbackW callback);
TARSIC_EXPORT void zlGetTerminalFontAsyncW(const char* data, ExportCallbackW callback);
/* Replacing the font and then reading the fonts back needs the same care as any write followed by
   a read: start zlGetTerminalFontAsyncW from this function's callback, as the return of the call
   says nothing about whether the update was done. */
TARSIC_EXPORT void zlUpdateFontAsyncW(const char* data, ExportCallbackW callback);

#ifdef __cplusplus
}
#endif

#endif
