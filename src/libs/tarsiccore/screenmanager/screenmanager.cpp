#include "screenmanager/screenmanager.h"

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

ScreenManager::ScreenManager(
    ITarsicRequester& requester, IDataManager& dataManager, IFtpClient& ftpClient)
    : IModule(requester, dataManager)
    , m_ftpClient(ftpClient)
{
}

ScreenManager::~ScreenManager() = default;

#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(ScreenManager, __VA_ARGS__)
#define TERMINAL_OPERATION_BUILT(...) TARSIC_DEFINE_BUILT_OPERATION(ScreenManager, __VA_ARGS__)
#include "screenmanager/screenmanageroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
