#pragma once

// Screen information: the screen log, the monitoring data of a terminal's screens, rotation,
// user information, screenshots (download and object-storage upload) and the receiving cards a
// monitoring query asks for.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"
#include "records/monitor/monitorrecords.h"
#include "records/terminalcontrol/terminalcontrolrecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// A terminal's screen log: where to fetch it, its file name, time and size.
struct ScreenLogInfo {
    std::string screenLogUrl;
    std::string screenLogFileName;
    std::int64_t screenLogTime = 0;
    std::int64_t screenLogFileSize = 0;
};
NS_DECLARE_JSON(ScreenLogInfo);

// One screen's receiving-card and monitoring-card information.
struct ScreenMonitorDataInfo {
    ReceiveCardMonitorInfo receiveCardMonitorInfo;
    MonitorCardMonitorInfo monitorCardMonitorInfo;
};
NS_DECLARE_JSON(ScreenMonitorDataInfo);

struct ScreenMonitorData {
    std::vector<ScreenMonitorDataInfo> screenMonitorData;
};
NS_DECLARE_JSON(ScreenMonitorData);

// The rotation to set.
struct ScreenRotationSettingsInfo {
    std::int32_t rotationValue = 0;
};
NS_DECLARE_JSON(ScreenRotationSettingsInfo);

// The host's request of setRotation.
struct ScreenRotationSettings {
    std::string sn;
    ScreenRotationSettingsInfo taskInfo;
};
NS_DECLARE_JSON(ScreenRotationSettings);

// One task of the keyed-command rotation request; it carries no order id.
struct ScreenRotationSettingsTaskArray {
    std::string type;
    std::int32_t action = 0;
    ScreenRotationSettingsInfo data;
};
NS_DECLARE_JSON(ScreenRotationSettingsTaskArray);

struct ScreenRotationSettingsRequest {
    Source source;
    std::vector<ScreenRotationSettingsTaskArray> taskArray;
};
NS_DECLARE_JSON(ScreenRotationSettingsRequest);

// A user's alias and registered address.
struct UserInfoDetail {
    std::string aliasName;
    RegisterAddress registerAddress;
};
NS_DECLARE_JSON(UserInfoDetail);

// The host's request of setUserInfo.
struct ScreenUserInfo {
    std::string sn;
    UserInfoDetail userInfo;
};
NS_DECLARE_JSON(ScreenUserInfo);

// The host's request of downLoadScreenshot; every key is read only when present.
struct ScreenshotInfo {
    std::string sn;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string downLoadDirectoryPath;
    std::string pictureName;
    std::int32_t pictureType = 0;
    std::string type;
};
NS_DECLARE_JSON(ScreenshotInfo);

// Where a screenshot lies on the terminal.
struct ScreenshotResult {
    std::string path;
};
NS_DECLARE_JSON(ScreenshotResult);

// The form values of an object-storage upload, all texts.
struct SetScreenShotUploadOssInfo {
    std::string accessid;
    std::string host;
    std::string policy;
    std::string signature;
    std::string expire;
    std::string callback;
    std::string dir;
};
NS_DECLARE_JSON(SetScreenShotUploadOssInfo);

struct SetScreenShotData {
    SetScreenShotUploadOssInfo uploadOssInfo;
    std::string sessionID;
};
NS_DECLARE_JSON(SetScreenShotData);

// The host's request of setScreenShot.
struct SetScreenShot {
    std::string sn;
    SetScreenShotData taskInfo;
};
NS_DECLARE_JSON(SetScreenShot);

struct SetScreenShotTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    SetScreenShotData data;
};
NS_DECLARE_JSON(SetScreenShotTaskArray);

struct SetScreenShotRequest {
    Source source;
    std::vector<SetScreenShotTaskArray> taskArray;
};
NS_DECLARE_JSON(SetScreenShotRequest);

// One receiving card, by its connection index and port index.
struct receiveCardRegionData {
    std::int32_t connectedIndex = 0;
    std::int32_t portIndex = 0;
};
NS_DECLARE_JSON(receiveCardRegionData);

struct receiveCardRegionWrapper {
    std::vector<receiveCardRegionData> receiveCardRegionInfo;
};
NS_DECLARE_JSON(receiveCardRegionWrapper);

// The host's request of getMonitorInfoByReceiverIndex.
struct receiveCardRegionRequest {
    std::string sn;
    receiveCardRegionWrapper info;
};
NS_DECLARE_JSON(receiveCardRegionRequest);

} // namespace ns
