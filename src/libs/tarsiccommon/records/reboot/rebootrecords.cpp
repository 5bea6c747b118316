/*
 * Ties the reboot structs to their JSON keys: a reboot task may lack any of its keys, while the
 * records around it fail without theirs.
 */
#include "records/reboot/rebootrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(RebootInfo, absentFails, NS_FIELD(type, optional), NS_FIELD(source, optional),
    NS_FIELD(executionType, optional), NS_FIELD(reason, optional), NS_FIELD(conditions, optional));

NS_RECORD(RebootData, absentFails, NS_FIELD(sn, required), NS_FIELD(rebootInfo, required));

NS_RECORD(RebootTaskData, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(ImmediatelyRebootTaskArrayData, absentFails, NS_FIELD(reason, required));
