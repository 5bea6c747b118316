/*
 * Lists the JSON fields of the three records; all are optional, so absent keys leave their members
 * unchanged.
 */
#include "records/timesync/timesyncrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(Ntp, absentFails, NS_FIELD(enable, optional), NS_FIELD(server, optional));

NS_RECORD(Lora, absentFails, NS_FIELD(address, optional), NS_FIELD(channel, optional),
    NS_FIELD(enable, optional), NS_FIELD(groupId, optional), NS_FIELD(mode, optional));

NS_RECORD(Gps, absentFails, NS_FIELD(enable, optional));
