/*
 * Binds each ratio and brightness-task struct to its JSON keys for reading and writing, with every
 * key required except in RatioResponse0x99, where a reply may lack either one.
 */
#include "records/ratio/ratiorecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(Ratio, absentFails, NS_FIELD(ratio, required));

NS_RECORD(Ratio0x99, absentFails, NS_FIELD(ratio, required));

NS_RECORD(RatioResponse, absentFails, NS_FIELD(ratio, required), NS_FIELD(orderId, required));

NS_RECORD(RatioResponse0x99, absentFails, NS_FIELD(ratio, optional), NS_FIELD(orderId, optional));

NS_RECORD(LightTaskArrayDataFor0x99, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(LightRequestDataFor0x99, absentFails, NS_FIELD(source, required),
    NS_FIELD(taskArray, required));
