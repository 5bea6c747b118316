/*
 * Defines the JSON forms of the monitoring records. With all keys optional, a partial object is
 * accepted, and members whose keys are missing keep their values.
 */
#include "records/monitor/monitorrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(ReceiveCardMonitorInfo, absentFails, NS_FIELD(deviceWorkState, optional));

NS_RECORD(MonitorCardMonitorInfo, absentFails, NS_FIELD(deviceWorkState, optional));

NS_RECORD(ModuleStatus, absentFails, NS_FIELD(deviceWorkStatus, optional),
    NS_FIELD(busIndex, optional), NS_FIELD(flashIndex, optional), NS_FIELD(rowIndex, optional),
    NS_FIELD(colIndex, optional), NS_FIELD(Temperature, optional), NS_FIELD(voltage, optional),
    NS_FIELD(workTime, optional));

// The map has integer keys, which JSON object keys can't be, so it is an array of pairs and an
// object is refused.
NS_RECORD(ModuleUpdateInfoData, absentFails, NS_FIELD(data, optional));

NS_RECORD(ModuleUpdateInfo, absentFails, NS_FIELD(moduleMonitorInfoCollection, optional),
    NS_FIELD(isUpdate, optional));

NS_RECORD(PowerUpdateInfoData, absentFails, NS_FIELD(data, optional));

NS_RECORD(PowerUpdateInfo, absentFails, NS_FIELD(powerMonitorInfoCollection, optional),
    NS_FIELD(isUpdate, optional));
