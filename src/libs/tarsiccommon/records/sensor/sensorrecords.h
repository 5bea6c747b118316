#pragma once

// Sensors and device updates: a terminal's sensors, the host's sensor query and settings with
// their keyed-command forms, the terminal's sensor reply, and the update notices of smoke,
// cable monitoring and temperature.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ns {

// One sensor of a terminal. Every key is read only when present.
struct SensorData {
    std::int32_t functionId = 0;
    std::int32_t vendor = 0;
    std::int32_t sensorId = 0;
    std::int32_t baudRate = 0;
    bool connected = false;
    std::string vendorAliasName;
    std::string previewValue;
    std::int32_t previewUnit = 0;
};
NS_DECLARE_JSON(SensorData);

// The sensors to set, and whether the sensors' program is to be upgraded.
struct SensorDataDetail {
    std::vector<SensorData> sensorInfos;
    bool isUpgradeSensorProgram = false;
};
NS_DECLARE_JSON(SensorDataDetail);

// The data of the sensor query; here "sensorInfos" is a text.
struct SensorRequestData {
    bool isUpgradeSensorProgram = false;
    std::string sensorInfos;
};
NS_DECLARE_JSON(SensorRequestData);

// The host's request of getSupportSensorInfo; "taskInfo" is read only when present.
struct SensorDataInfo {
    std::string sn;
    SensorRequestData taskInfo;
};
NS_DECLARE_JSON(SensorDataInfo);

// One task of the keyed-command sensor query; it carries no order id.
struct SensorTaskArray {
    std::string type;
    std::int32_t action = 0;
    SensorRequestData data;
};
NS_DECLARE_JSON(SensorTaskArray);

struct SensorRequest {
    Source source;
    std::vector<SensorTaskArray> taskArray;
};
NS_DECLARE_JSON(SensorRequest);

// The sensors a terminal reports.
struct SensorResponseData {
    std::vector<SensorData> sensorInfos;
};
NS_DECLARE_JSON(SensorResponseData);

// One task of the terminal's sensor reply; every key is read only when present.
struct SensorResponseArray {
    std::int32_t action = 0;
    std::int32_t errorCode = 0;
    std::int32_t status = 0;
    std::string type;
    SensorResponseData data;
};
NS_DECLARE_JSON(SensorResponseArray);

struct SensorResponse {
    std::vector<SensorResponseArray> taskArray;
};
NS_DECLARE_JSON(SensorResponse);

// The host's request of setSupportSensorInfo.
struct SetSensorDataInfo {
    std::string sn;
    SensorDataDetail taskInfo;
};
NS_DECLARE_JSON(SetSensorDataInfo);

struct SetSensorTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    SensorDataDetail data;
};
NS_DECLARE_JSON(SetSensorTaskArray);

struct SetSensorRequest {
    Source source;
    std::vector<SetSensorTaskArray> taskArray;
};
NS_DECLARE_JSON(SetSensorRequest);

// A smoke sensor's state and whether it changed.
struct SmokeUpdateInfo {
    bool smoke = false;
    bool isUpdate = false;
};
NS_DECLARE_JSON(SmokeUpdateInfo);

// One monitored cable. "cableType" is read from any number or boolean (true when not 0).
struct SocketCableStatus {
    bool isCableOK = false;
    bool cableType = false;
};
NS_DECLARE_JSON(SocketCableStatus);

// The cable-monitoring states by index, and whether they changed.
struct SocketCableUpdateInfo {
    std::map<std::int32_t, std::vector<SocketCableStatus>> socketCableMonitorInfoList;
    bool isUpdate = false;
};
NS_DECLARE_JSON(SocketCableUpdateInfo);

// A temperature value ("temprature", so spelled) and an update flag.
struct TemperatureUpdateInfo {
    std::int32_t temprature = 0;
    bool isUpdate = false;
};
NS_DECLARE_JSON(TemperatureUpdateInfo);

} // namespace ns
