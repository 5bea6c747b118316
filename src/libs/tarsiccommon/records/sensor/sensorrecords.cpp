/*
 * Defines the JSON readers and writers of the sensor and update records by listing the keys of
 * each one. A required key that is absent makes the read fail, while an absent optional key leaves
 * the target's value unchanged. Nested records apply their own lists, so an optional record must
 * still be complete once it is present.
 */
#include "records/sensor/sensorrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(SensorData, absentFails, NS_FIELD(functionId, optional), NS_FIELD(vendor, optional),
    NS_FIELD(sensorId, optional), NS_FIELD(baudRate, optional), NS_FIELD(connected, optional),
    NS_FIELD(vendorAliasName, optional), NS_FIELD(previewValue, optional),
    NS_FIELD(previewUnit, optional));

NS_RECORD(SensorDataDetail, absentFails, NS_FIELD(sensorInfos, required),
    NS_FIELD(isUpgradeSensorProgram, optional));

NS_RECORD(SensorRequestData, absentFails, NS_FIELD(isUpgradeSensorProgram, required),
    NS_FIELD(sensorInfos, required));

// "taskInfo" may be missing, but if it is sent it needs both keys of SensorRequestData.
NS_RECORD(SensorDataInfo, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, optional));

NS_RECORD(SensorTaskArray, absentFails, NS_FIELD(type, required), NS_FIELD(action, required),
    NS_FIELD(data, required));

NS_RECORD(SensorRequest, absentFails, NS_FIELD(source, required), NS_FIELD(taskArray, required));

NS_RECORD(SensorResponseData, absentFails, NS_FIELD(sensorInfos, optional));

// With all keys optional, a fresh reply without "errorCode" holds 0, just like one that sent 0.
NS_RECORD(SensorResponseArray, absentFails, NS_FIELD(action, optional),
    NS_FIELD(errorCode, optional), NS_FIELD(status, optional), NS_FIELD(type, optional),
    NS_FIELD(data, optional));

NS_RECORD(SensorResponse, absentFails, NS_FIELD(taskArray, optional));

NS_RECORD(SetSensorDataInfo, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(SetSensorTaskArray, absentFails, NS_FIELD(type, required), NS_FIELD(orderId, required),
    NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(SetSensorRequest, absentFails, NS_FIELD(source, required), NS_FIELD(taskArray, required));

NS_RECORD(SmokeUpdateInfo, absentFails, NS_FIELD(smoke, optional), NS_FIELD(isUpdate, optional));

// numberAsBool lets "cableType" arrive as a number: 2 and -1 give true, 0 and 0.5 give false.
// "isCableOK" accepts a boolean and rejects 1.
NS_RECORD(SocketCableStatus, absentFails, NS_FIELD(isCableOK, optional),
    NS_FIELD(cableType, optional).numberAsBool());

NS_RECORD(SocketCableUpdateInfo, absentFails, NS_FIELD(socketCableMonitorInfoList, optional),
    NS_FIELD(isUpdate, optional));

NS_RECORD(TemperatureUpdateInfo, absentFails, NS_FIELD(temprature, optional),
    NS_FIELD(isUpdate, optional));
