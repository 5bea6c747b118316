#include "timezonelist/timezonelist.h"

TimeZoneList::TimeZoneList(
    ITarsicRequester& requester, IDataManager& dataManager, IFtpClient& ftpClient)
    : IModule(requester, dataManager)
    , m_ftpClient(ftpClient)
{
}

TimeZoneList::~TimeZoneList() = default;
