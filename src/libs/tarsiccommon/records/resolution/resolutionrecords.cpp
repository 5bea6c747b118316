/*
 * Binds the members of the resolution and mode structs to JSON keys. ResolutionData requires all
 * three of its keys; the other records accept absent ones.
 */
#include "records/resolution/resolutionrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(RequestInfo, absentFails, NS_FIELD(displayMode, optional));

NS_RECORD(ResolutionData, absentFails, NS_FIELD(displayMode, required), NS_FIELD(width, required),
    NS_FIELD(height, required));

NS_RECORD(ResolutionInfo, absentFails, NS_FIELD(displayMode, optional),
    NS_FIELD(resolutionValue, optional));

NS_RECORD(ModeInfo, absentFails, NS_FIELD(value, optional));
