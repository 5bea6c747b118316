/*
 * Defines the JSON reading and writing of the screen records. The screen log, the monitoring data
 * and the screenshot download accept absent keys, while the other records here require theirs.
 * Rotation and screenshot upload each come as a plain request and as a request with a task array;
 * both forms share one payload record, so a change to its keys reaches both.
 */
#include "records/screen/screenrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(ScreenLogInfo, absentFails, NS_FIELD(screenLogUrl, optional),
    NS_FIELD(screenLogFileName, optional), NS_FIELD(screenLogTime, optional),
    NS_FIELD(screenLogFileSize, optional));

NS_RECORD(ScreenMonitorDataInfo, absentFails, NS_FIELD(receiveCardMonitorInfo, optional),
    NS_FIELD(monitorCardMonitorInfo, optional));

NS_RECORD(ScreenMonitorData, absentFails, NS_FIELD(screenMonitorData, optional));

// Used as taskInfo in the plain request and as data in each task of the array form.
NS_RECORD(ScreenRotationSettingsInfo, absentFails, NS_FIELD(rotationValue, required));

NS_RECORD(
    ScreenRotationSettings, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(ScreenRotationSettingsTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(ScreenRotationSettingsRequest, absentFails, NS_FIELD(source, required),
    NS_FIELD(taskArray, required));

NS_RECORD(UserInfoDetail, absentFails, NS_FIELD(aliasName, required),
    NS_FIELD(registerAddress, required));

NS_RECORD(ScreenUserInfo, absentFails, NS_FIELD(sn, required), NS_FIELD(userInfo, required));

NS_RECORD(ScreenshotInfo, absentFails, NS_FIELD(sn, optional), NS_FIELD(width, optional),
    NS_FIELD(height, optional), NS_FIELD(downLoadDirectoryPath, optional),
    NS_FIELD(pictureName, optional), NS_FIELD(pictureType, optional), NS_FIELD(type, optional));

NS_RECORD(ScreenshotResult, absentFails, NS_FIELD(path, required));

// The expire value is a string member like the others, so it travels as JSON text and not as a
// number.
NS_RECORD(SetScreenShotUploadOssInfo, absentFails, NS_FIELD(accessid, required),
    NS_FIELD(host, required), NS_FIELD(policy, required), NS_FIELD(signature, required),
    NS_FIELD(expire, required), NS_FIELD(callback, required), NS_FIELD(dir, required));

NS_RECORD(SetScreenShotData, absentFails, NS_FIELD(uploadOssInfo, required),
    NS_FIELD(sessionID, required));

NS_RECORD(SetScreenShot, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

// The orderId is required here, whereas a rotation task has no such key.
NS_RECORD(SetScreenShotTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(
    SetScreenShotRequest, absentFails, NS_FIELD(source, required), NS_FIELD(taskArray, required));

NS_RECORD(receiveCardRegionData, absentFails, NS_FIELD(connectedIndex, required),
    NS_FIELD(portIndex, required));

NS_RECORD(receiveCardRegionWrapper, absentFails, NS_FIELD(receiveCardRegionInfo, required));

// The card list sits one level down, as in
// {"sn":"a","info":{"receiveCardRegionInfo":[{"connectedIndex":0,"portIndex":1}]}}.
NS_RECORD(receiveCardRegionRequest, absentFails, NS_FIELD(sn, required), NS_FIELD(info, required));
