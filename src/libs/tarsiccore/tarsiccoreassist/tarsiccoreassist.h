#pragma once

#include "ftp/iftpclient.h"
#include "imodule/imodule.h"
#include "tarsiccore_global.h"

#include <string>

// Multi-step device information, file downloads from a terminal, local file searches and the
// RSA text helpers.
class TARSIC_EXPORT TarsicCoreAssist : public IModule {
public:
    TarsicCoreAssist(ITarsicRequester& requester, IDataManager& dataManager, IFtpClient& ftpClient);
    ~TarsicCoreAssist() override;
    TarsicCoreAssist(const TarsicCoreAssist&) = delete;
    TarsicCoreAssist& operator=(const TarsicCoreAssist&) = delete;

private:
    IFtpClient& m_ftpClient;
};
