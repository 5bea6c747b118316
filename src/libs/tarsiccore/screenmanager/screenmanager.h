#pragma once

#include "ftp/iftpclient.h"
#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// A terminal's clock and time zone, daylight saving, rotation, display information and
// screenshots.
class TARSIC_EXPORT ScreenManager : public IModule {
public:
    ScreenManager(ITarsicRequester& requester, IDataManager& dataManager, IFtpClient& ftpClient);
    ~ScreenManager() override;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // The terminal operations of screenmanager/screenmanageroperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "screenmanager/screenmanageroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT

private:
    IFtpClient& m_ftpClient;
};
