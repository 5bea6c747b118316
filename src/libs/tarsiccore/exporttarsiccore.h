/* Written by the build from exportlist.def (exportlist.cmake); edit the list, not this file. */
#ifndef TARSIC_EXPORTTARSICCORE_H
#define TARSIC_EXPORTTARSICCORE_H

/* The blocking exported functions. The comment above each says how many answers it gives, on
   which thread, and its time-out (written from exportlist.def): most answer on the caller's
   thread before they return, some several times, a few return at once and answer later on a
   thread of the SDK. 65535 is the time-out's code. */

#include "exportframe/exportcallback.h"
#include "tarsiccore_global.h"

#ifdef __cplusplus
extern "C" {
#endif

/* No answer: returns 0 when the SDK is up, else its failure code (as zlInit). */
TARSIC_EXPORT int init(const char* rootDir, const char* credentials);
/* No answer: returns 0 when the SDK is up, else its failure code (as zlInitPlenta). */
TARSIC_EXPORT int initTarsicCore(const char* rootDir, const char* credentials);
/* No answer: sets the platform name and returns at once. */
TARSIC_EXPORT void setPlatform(const char* platform);
/* One answer, on the caller's thread before it returns: 0 "pong" once the SDK is up, none before. */
TARSIC_EXPORT void ping(ExportCallback callback);
/* Several answers, on the caller's thread before it returns: the log-in's result (65304 when none comes within 20 s), then each later event of the connection, until 20 s pass without one or the connection ends (65346, not passed on). */
TARSIC_EXPORT void loginTerminal(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: 0 once the connection is closed (the log-in's registration then gets 65346), or the code that names why not (not connected, a refused request). */
TARSIC_EXPORT void disconnectFromTerminal(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void changePassWord(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getFirmwareInfos(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getProductInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getconfiguration(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getInstalledPackageVersions(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the local store's result (no terminal is asked). */
TARSIC_EXPORT void getTerminalInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the local store's result (no terminal is asked). */
TARSIC_EXPORT void setTerminalInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the local store's result (no terminal is asked). */
TARSIC_EXPORT void delTerminalInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the local store's result (no terminal is asked). */
TARSIC_EXPORT void setScreenInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the local store's result (no terminal is asked). */
TARSIC_EXPORT void setSystemInfo(const char* data, ExportCallback callback);
/* Several answers, on the caller's thread before it returns: one for each answer of a terminal within 4 s (a terminal may answer more than once), or 65535 when none comes. It returns after the 4 s. */
TARSIC_EXPORT void serchTerminal(ExportCallback callback);
/* Several answers, on the caller's thread before it returns: one for each answer of a terminal within 4 s (a terminal may answer more than once), or 65535 when none comes. It returns after the 4 s. */
TARSIC_EXPORT void serchTerminalW(ExportCallbackW callback);
/* Returns at once, answers later: on an SDK thread, one answer for each answer of the terminal at the address, none when nobody answers. A refused request is answered on the caller's thread before it returns. */
TARSIC_EXPORT void SerchAppointIp(const char* ip, ExportCallback callback);
/* Returns at once, answers later: on an SDK thread, one answer for each answer of a terminal in the range, none when nobody answers. A refused request is answered on the caller's thread before it returns. */
TARSIC_EXPORT void SerchRangeIp(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the local store's result (no terminal is asked). */
TARSIC_EXPORT void findAllTerminals(ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void connectWifiNetwork(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void disconnectWifiNetwork(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getAPNInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getAPNetwork(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getEthernetInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getMobileNetwork(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getWifiCurrentStatus(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getWifiEnabled(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getWifiList(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void isMobileModuleExisted(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void sendForgetWifiCommand(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setAPNInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setAPNetwork(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setEthernetInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setMobileNetwork(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setWifiEnabled(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getBindPlayer(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setBindPlayer(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getCloudPlayerList(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getTendraConfigInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setTendraConfigInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void zlGetVPNConnectInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void zlSetVPNConnectInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getUserInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setUserInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void addNetTimingInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void addNetTimingInfoList(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void deleteNetTimingInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getNetTimingListInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void updateNetTimingInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void addNodeServerInfoList(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void addNodeServerList(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void changeNodeServerList(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void deleteNodeServerList(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getNodeServerList(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getTimeZone(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void calibrateTime(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getCurrentTimeAndZone(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getIsUseDayLightTime(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void clearAllMedias(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getCurrentResolution(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getOTGUSBMode(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void GetReBootTask(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getSupportedResolution(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getSyncPlay(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setCurrentResolutio(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setOTGUSBMode(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void SetReBootTask(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setReBootWipeUserData(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setSyncPlay(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getBrightnessAdjustMode(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getBrightnessPolicy(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getEnvironmentBrightness(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getScreenBrightness(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setBrightnessAdjustMode(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setBrightnessPolicy(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setScreenBrightness(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getVideoControlInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getVideoEDID(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setVideoControlInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setVideoEDID(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getVolume(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setVolume(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getScreenAttribute(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setScreenAttribute(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getManualPowerSwitchStatus(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getRealtimePowerSwitchStatus(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getTimingPowerSwitchStatus(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setManualPowerSwitchStatus(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setTimingPowerSwitchStatus(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getScreenPowerMode(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getScreenPowerPolicy(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getScreenPowerState(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setScreenPowerMode(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setScreenPowerPolicy(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setScreenPowerState(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getColorTemperature(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getScreenUnitTemp(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setColorTemperature(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getPickerReceiver(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getAvailableMemory(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getAvailableStorageData(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getCPUTemp(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getCPUUsage(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void GetSpliceInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void SetSpliceInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void finishData(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void startGetAvailableMemoryData(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 120 s. */
TARSIC_EXPORT void downLoadScreenshot(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void SetRecvCardFile(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void downLoadFiles(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 60 s. */
TARSIC_EXPORT void getScreenDeviceInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void queryFileByType(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void addTpl(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void createProgram(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void deleteProgram(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void deleteTpl(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void editTpl(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getProgram(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void makeProgram(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setPageParam(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setSystemTplInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 30 s. */
TARSIC_EXPORT void deletePlayList(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getProgramInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void pausePlay(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void resumePlay(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void startPlay(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void updateVerify(const char* data, ExportCallback callback);
/* Several answers, on the caller's thread before it returns: each report with code 65320 or 65321 keeps the call going; the first other code, or 65535 when 3600 s pass without a report, is the last answer. */
TARSIC_EXPORT void startUploadApk(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void forceStopApp(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getInstalledPackageInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getRunningPackageInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void startUploadApkCore(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void uninstallPackage(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void cancelFunction(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void checkNetwork(const char* data, ExportCallback callback);
/* Several answers, on the caller's thread before it returns: each report with code 0 keeps the call going; the first other code, or 65535 when 3600 s pass without a report, is the last answer. */
TARSIC_EXPORT void downloadTerminalLog(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getScreenLogInfo(const char* data, ExportCallback callback);
/* Several answers, on the caller's thread before it returns: each report with code 0 keeps the call going; the first other code, or 65535 when 3600 s pass without a report, is the last answer. */
TARSIC_EXPORT void uploadTerminalLog(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void uploadFeedBackFileState(const char* data, ExportCallback callback);
/* At most one answer, on the caller's thread before it returns: the result, or 65535 when none comes within 300 s or the upload timed out (2107); none when the upload is switched off (2106). */
TARSIC_EXPORT void uploadFeedbackInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getDisplayInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getRotation(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setRotation(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setScreenShot(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setTimeAndZone(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getRelayPowerPolicy(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getRelayPowerStatus(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setRelayPowerManual(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setRelayPowerPolicy(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setRelayPowerStatus(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void GetScreenPowerManual0x99(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void GetScreenPowerPolicyFor0x99(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setScreenPowerManual0x99(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setScreenPowerPolicy0x99(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getSupportSensorInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setSupportSensorInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getNetTimingInfo(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setNetTimingInfo(const char* data, ExportCallback callback);
/* Several answers, on the caller's thread before it returns: each report with code 0 keeps the call going; the first other code, or 65535 when 3600 s pass without a report, is the last answer. */
TARSIC_EXPORT void startTransferProgram(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void stopProgramTransfer(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getPlaylogPath(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void deleteFont(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getTerminalFont(const char* data, ExportCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void updateFont(const char* data, ExportCallback callback);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
/* Forms that take C++ types: for hosts built with the same compiler and run-time library. */
#include "exportframe/exportframe.h"

extern "C" {
/* At most one answer, on the caller's thread before it returns: the first result, or 65535 when none comes within timeoutMs or the upload timed out (2107), none for 2106. */
TARSIC_EXPORT void exportFuncFeedBackAPI(BoundOperation op, const char* data, ResultCallback callback, long long timeoutMs);
/* Several answers, on the caller's thread before it returns: the collector's reports, each wait bounded by 3600 s (timeoutMs is not used). */
TARSIC_EXPORT void exportCollectorCallBack(BoundOperation op, const char* data, ResultCallback callback, long long timeoutMs);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getVerifyCode(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void loginCumora(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void registerCumora(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void get4GNetworkStatus(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getAPNetworkOpenStatus(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getFlightMode(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setAPNetworkOpenStatus(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setFlightMode(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getHdmiOutputStatus(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setCustomResolution(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setHdmiOutputStatus(const char* data, ResultCallback callback);
/* Several answers, on the caller's thread before it returns: the first report; a periodic collector (first picker's pickType PERIOD) every report with code 0 until one with another code, or 65535 when 3600 s pass without one. A request without pickers returns at once with no answer. */
TARSIC_EXPORT void addCollector(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void deleteCollector(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getMonitorInfoByReceiverIndex(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getReceiverCountAndInfo(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getSendCardMonitorInfo(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getPowerInfoPolicy(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getPowerInfoStatus(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void getPowerMode(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setPowerInfoManual(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setPowerInfoPolicy(const char* data, ResultCallback callback);
/* One answer, on the caller's thread before it returns: the result, or 65535 when none comes within 16 s. */
TARSIC_EXPORT void setPowerMode(const char* data, ResultCallback callback);
}
#endif

#endif
