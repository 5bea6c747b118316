/*
 * Defines the JSON conversion of the device information and sensor records from their field lists,
 * with missing keys treated as null.
 */
#include "records/deviceinfo/deviceinforecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(ColorTemperatureInfo, absentAsNull, NS_FIELD(colorTemperature, required));

// Both levels are required: an empty "colorTemperatureInfo" object gets past this record but then
// fails in the nested one, where the missing number is read as null.
NS_RECORD(ColorTemperature, absentAsNull, NS_FIELD(sn, required),
    NS_FIELD(colorTemperatureInfo, required));

NS_RECORD(GetScreenUnitTempInfo, absentAsNull, NS_FIELD(sn, required));

NS_RECORD(GetSensorInfo, absentAsNull, NS_FIELD(status, optional), NS_FIELD(data, optional));

NS_RECORD(GetScreenDeviceInfo, absentAsNull, NS_FIELD(receiveCardinfo, optional),
    NS_FIELD(receiveCardMonitorInfo, optional), NS_FIELD(getLoraInfo, optional),
    NS_FIELD(getSensorInfo, optional), NS_FIELD(getMobileInfo, optional));

NS_RECORD(CabinDoorUpdateInfo, absentAsNull, NS_FIELD(isDoorOpen, optional),
    NS_FIELD(isUpdate, optional));

NS_RECORD(FansUpdateInfoData, absentAsNull, NS_FIELD(data, optional));

NS_RECORD(FansUpdateInfo, absentAsNull, NS_FIELD(fansMonitorInfoCollection, optional),
    NS_FIELD(isUpdate, optional));

NS_RECORD(
    HumidityUpdateInfo, absentAsNull, NS_FIELD(humidity, optional), NS_FIELD(isUpdate, optional));
