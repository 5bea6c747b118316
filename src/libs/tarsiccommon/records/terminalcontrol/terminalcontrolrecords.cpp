/*
 * Ties the terminal-setting records to their JSON keys, one field list for each, and marks the
 * keys that must be present. All of them use absentFails, so a missing required key is an error,
 * while a missing optional one leaves the member as it was.
 */
#include "records/terminalcontrol/terminalcontrolrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(Identifier, absentFails, NS_FIELD(identifier, required));

NS_RECORD(PlayIdentifier, absentFails, NS_FIELD(sn, required), NS_FIELD(identifier, required));

NS_RECORD(InfraredBehavior, absentFails, NS_FIELD(type, required), NS_FIELD(action, required));

// Each entry of "behaviors" is read by the InfraredBehavior rules, so it needs both "type" and
// "action".
NS_RECORD(InfraredData, absentFails, NS_FIELD(enable, required), NS_FIELD(trigger, required),
    NS_FIELD(condition, required), NS_FIELD(behaviors, required));

NS_RECORD(InfraredInfo, absentFails, NS_FIELD(sn, required), NS_FIELD(data, required));

NS_RECORD(InsertValueWithSN, absentFails, NS_FIELD(sn, optional), NS_FIELD(type, optional),
    NS_FIELD(value, optional));

// "startAfterInstall" has a default in the struct, yet a request must still state it.
NS_RECORD(InstalllAppInfo, absentFails, NS_FIELD(sn, required), NS_FIELD(packageName, required),
    NS_FIELD(apkFile, required), NS_FIELD(startAfterInstall, required));

NS_RECORD(
    IsUseDayLightTimeData, absentFails, NS_FIELD(timeZone, optional), NS_FIELD(gmt, optional));

// Leaving out the nested key keeps the old record; giving it replaces the record, so a missing
// "gmt" inside it becomes empty.
NS_RECORD(IsUseDayLightTimeInfo, absentFails, NS_FIELD(sn, optional),
    NS_FIELD(isUseDayLightTimeData, optional));

NS_RECORD(IsUseDayLightTimeResponse, absentFails, NS_FIELD(isUseDayLightTime, optional),
    NS_FIELD(timeOffsetValue, optional));

NS_RECORD(LogOutRespond, absentFails, NS_FIELD(code, optional), NS_FIELD(data, optional));

// There is no "data" field here, and a reply must state its error code even when that is 0.
NS_RECORD(ResponseTaskArrayFor0x99, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(errorCode, required),
    NS_FIELD(status, required));

NS_RECORD(PackageInfo, absentFails, NS_FIELD(packageName, optional));

NS_RECORD(PackageInfoWithSN, absentFails, NS_FIELD(sn, optional), NS_FIELD(packageInfo, optional));

NS_RECORD(RegisterAddress, absentFails, NS_FIELD(country, required), NS_FIELD(province, required),
    NS_FIELD(city, required), NS_FIELD(county, required), NS_FIELD(address, required));

NS_RECORD(NetWorkInfo, absentFails, NS_FIELD(ipAddress, required));

NS_RECORD(
    NetworkStatus4G, absentFails, NS_FIELD(mobileNetState, optional), NS_FIELD(netType, optional));

NS_RECORD(OTGUSBInfo, absentFails, NS_FIELD(value, optional));
