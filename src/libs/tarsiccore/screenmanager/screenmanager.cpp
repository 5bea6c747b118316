#include "screenmanager/screenmanager.h"

#include "records/display/displayrecords.h"
#include "records/screen/screenrecords.h"

#include "records/terminalcontrol/terminalcontrolrecords.h"
#include "records/timezone/timezonerecords.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tcp/encswhat.h"

namespace {

// The request's zone with the host's current time ("yyyy-MM-dd hh:mm:ss", UTC) as the
// terminal's time value, converted as the utility facade converts it.
std::string zoneWithCurrentTime(const ns::TimeAndZone& request, const std::string&)
{
    ns::TimeZoneInfo zone = request.timeZoneInfo;
    zone.utcTimeMillis = TarsicCommon().timeToUTCMill(request.currentTime);
    return oprow::compactJson(zone);
}

} // namespace

#define TARSIC_OPERATIONS_MODULE ScreenManager
#define TARSIC_OPERATIONS "screenmanager/screenmanageroperations.def"
#include "operationtable/defineoperations.inc"
