#include "records/devicereport/devicereportrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(ScreenShot, absentFails, NS_FIELD(width, optional), NS_FIELD(height, optional),
    NS_FIELD(type, optional));

NS_RECORD(TrafficData, absentFails, NS_FIELD(type, required), NS_FIELD(size, required));

// The figures come first, from objects or JSON texts, then the required date.
NS_RECORD(
    TrafficInfo, absentFails, NS_FIELD(traffics, optional).appendTexts(), NS_FIELD(date, required));

// The solution records are exchanged one way (request read, answer written); the other
// direction mirrors it with the same keys, so that a host can build and check both.
NS_RECORD(Solution, absentFails, NS_FIELD(name, optional), NS_FIELD(identifier, optional));

NS_RECORD(SolutionStart, absentFails, NS_FIELD(deviceIdentifier, optional),
    NS_FIELD(totalSize, optional), NS_FIELD(type, optional), NS_FIELD(source, optional),
    NS_FIELD(local, optional), NS_FIELD(solutions, optional));

NS_RECORD(AppliedInfo, absentFails, NS_FIELD(name, optional), NS_FIELD(identifier, optional),
    NS_FIELD(uploadUrl, optional), NS_FIELD(source, optional), NS_FIELD(statusCode, optional));

NS_RECORD(SolutionStartResponse, absentFails, NS_FIELD(canTranster, optional),
    NS_FIELD(uploadMediaUrl, optional), NS_FIELD(errorCode, optional),
    NS_FIELD(appliedInfos, optional));
