/*
 * Defines how the mobile-data request is read and written as JSON, every key being required.
 */
#include "records/mobiledata/mobiledatarecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(
    MobileNetworkInfo, absentFails, NS_FIELD(basicConfigs, required), NS_FIELD(advanced, required));

NS_RECORD(MobileNetwork, absentFails, NS_FIELD(sn, required), NS_FIELD(mobileData, required));
