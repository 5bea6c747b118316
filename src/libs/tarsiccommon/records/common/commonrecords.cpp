/*
 * Defines the JSON conversion of the small shared records. Their keys are all optional, so a
 * missing key leaves its member unchanged.
 */
#include "records/common/commonrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(Source, absentFails, NS_FIELD(type, optional), NS_FIELD(platform, optional));

NS_RECORD(NtpData, absentFails, NS_FIELD(enable, optional), NS_FIELD(server, optional));

NS_RECORD(HostData, absentFails, NS_FIELD(url, optional));

NS_RECORD(IdentifierList, absentFails, NS_FIELD(identifierList, optional).appendTexts());
