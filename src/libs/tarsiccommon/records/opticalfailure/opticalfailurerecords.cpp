/*
 * Binds both optical-failure records to JSON, with the two keys required on reading in either
 * variant.
 */
#include "records/opticalfailure/opticalfailurerecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(OpticalFailureInfo, absentFails, NS_FIELD(enable, required),
    NS_FIELD(screenBrightness, required));

NS_RECORD(OpticalFailureInfoInt, absentFails, NS_FIELD(enable, required),
    NS_FIELD(screenBrightness, required));
