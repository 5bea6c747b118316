/*
 * Defines the JSON reading and writing of the collector records from their field lists. Under
 * absentAsNull a missing required key is read as null, so it fails as a wrong type and not as a
 * missing key.
 */
#include "records/collector/collectorrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(CollectorInfo, absentAsNull, NS_FIELD(pickers, optional).appendTexts());

NS_RECORD(CollectorRequest, absentAsNull, NS_FIELD(sn, optional), NS_FIELD(info, optional));

NS_RECORD(DeleteCollectorData, absentAsNull, NS_FIELD(type, optional));

NS_RECORD(DeleteCollectorRequest, absentAsNull, NS_FIELD(sn, optional), NS_FIELD(info, optional));

NS_RECORD(FinishPickRawRequest, absentAsNull, NS_FIELD(sn, required), NS_FIELD(type, required));

NS_RECORD(FinishPickRequest, absentAsNull, NS_FIELD(type, required));

NS_RECORD(GetMemoryRawRequest, absentAsNull, NS_FIELD(sn, required));
