#include "records/functionpower/functionpowerrecords.h"

#include "records/engine/recordengine.h"

// Field order is read order; several readers read their keys in key order rather than in
// member order, so the first missing key reported is the first of the list.

NS_RECORD(FunctionCardCommand, absentAsNull, NS_FIELD(conditions, required));

NS_RECORD(FunctionCardPolicy, absentAsNull, NS_FIELD(enable, required),
    NS_FIELD(portIndex, required), NS_FIELD(connectIndex, required), NS_FIELD(commands, required));

NS_RECORD(FunctionPowerPolicyDetail, absentAsNull, NS_FIELD(data, required),
    NS_FIELD(source, required), NS_FIELD(type, required));

NS_RECORD(FunctionPowerPolicy, absentAsNull, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(FunctionCardManual, absentAsNull, NS_FIELD(action, optional),
    NS_FIELD(powerIndex, optional), NS_FIELD(type, optional));

NS_RECORD(GetSolidPowerStatusTADataRelayStatus, absentAsNull, NS_FIELD(powerIndex, required),
    NS_FIELD(status, required), NS_FIELD(type, required));

NS_RECORD(GetSolidPowerStatusTAData, absentAsNull, NS_FIELD(relayStatus, optional),
    NS_FIELD(source, optional), NS_FIELD(orderId, optional));

NS_RECORD(GetSolidPowerStatusTaskArray, absentAsNull, NS_FIELD(action, required),
    NS_FIELD(errorCode, required), NS_FIELD(orderId, required), NS_FIELD(status, required),
    NS_FIELD(type, required), NS_FIELD(data, required));

NS_RECORD(GetSolidPowerStatusResponseInfo, absentAsNull, NS_FIELD(currentTime, required),
    NS_FIELD(taskArray, required));
