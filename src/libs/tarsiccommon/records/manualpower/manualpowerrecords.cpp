/*
 * Defines the JSON conversion of the manual power request and its nested records, where an absent
 * key is accepted at each level.
 */
#include "records/manualpower/manualpowerrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(ManualPowerSwitchStatusData, absentFails, NS_FIELD(conditions, optional),
    NS_FIELD(portIndex, optional), NS_FIELD(connectIndex, optional));

NS_RECORD(ManualPowerSwitchStatus, absentFails, NS_FIELD(type, optional),
    NS_FIELD(source, optional), NS_FIELD(data, optional));

NS_RECORD(
    ManualPowerSwitchStatusInfo, absentFails, NS_FIELD(sn, optional), NS_FIELD(data, optional));
