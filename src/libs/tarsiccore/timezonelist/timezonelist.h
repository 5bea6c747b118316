#pragma once

#include "ftp/iftpclient.h"
#include "imodule/imodule.h"
#include "tarsiccore_global.h"

#include <string>

// The fixed list of time-zone identifiers. Its operation asks no terminal.
class TARSIC_EXPORT TimeZoneList : public IModule {
public:
    TimeZoneList(ITarsicRequester& requester, IDataManager& dataManager, IFtpClient& ftpClient);
    ~TimeZoneList() override;
    TimeZoneList(const TimeZoneList&) = delete;
    TimeZoneList& operator=(const TimeZoneList&) = delete;

private:
    IFtpClient& m_ftpClient;
};
