#pragma once

// A terminal's colour temperature, its gathered device information, and sensor readings
// (cabinet door, fans, humidity) with their update flags.

#include "records/engine/recorddecl.h"
#include "records/mobilenetwork/mobilenetworkrecords.h"
#include "records/receivingcard/receivingcardrecords.h"
#include "records/sensor/sensorrecords.h"

#include <cstdint>
#include <map>
#include <string>

namespace ns {

// The colour temperature sent to the terminal.
struct ColorTemperatureInfo {
    std::int32_t colorTemperature = 0;
};
NS_DECLARE_JSON(ColorTemperatureInfo);

// The host's request that sets the colour temperature.
struct ColorTemperature {
    std::string sn;
    ColorTemperatureInfo colorTemperatureInfo;
};
NS_DECLARE_JSON(ColorTemperature);

// Names the terminal of a screen-unit temperature read.
struct GetScreenUnitTempInfo {
    std::string sn;
};
NS_DECLARE_JSON(GetScreenUnitTempInfo);

// The sensor part of the device information.
struct GetSensorInfo {
    std::int32_t status = 0;
    SensorResponseData data;
};
NS_DECLARE_JSON(GetSensorInfo);

// Gathered device information of one terminal. Every part is optional on reading and always
// written. The receiving-card key is spelled "receiveCardinfo".
struct GetScreenDeviceInfo {
    ReceiveCardInfo receiveCardinfo;
    ReceiveCardMonitorInfos receiveCardMonitorInfo;
    GetLoraInfo getLoraInfo;
    GetSensorInfo getSensorInfo;
    GetMobileInfo getMobileInfo;
};
NS_DECLARE_JSON(GetScreenDeviceInfo);

// Cabinet door reading.
struct CabinDoorUpdateInfo {
    bool isDoorOpen = false;
    bool isUpdate = false;
};
NS_DECLARE_JSON(CabinDoorUpdateInfo);

// Fan readings by fan number, carried as an array of [number, value] pairs.
struct FansUpdateInfoData {
    std::map<std::int32_t, float> data;
};
NS_DECLARE_JSON(FansUpdateInfoData);

struct FansUpdateInfo {
    FansUpdateInfoData fansMonitorInfoCollection;
    bool isUpdate = false;
};
NS_DECLARE_JSON(FansUpdateInfo);

// Humidity reading.
struct HumidityUpdateInfo {
    std::int32_t humidity = 0;
    bool isUpdate = false;
};
NS_DECLARE_JSON(HumidityUpdateInfo);

} // namespace ns
