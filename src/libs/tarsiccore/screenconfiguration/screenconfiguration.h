#pragma once

#include "ftp/iftpclient.h"
#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// The screens of a terminal (their scan areas) and the receiving-card files.
class TARSIC_EXPORT ScreenConfiguration : public IModule {
public:
    ScreenConfiguration(
        ITarsicRequester& requester, IDataManager& dataManager, IFtpClient& ftpClient);
    ~ScreenConfiguration() override;
    ScreenConfiguration(const ScreenConfiguration&) = delete;
    ScreenConfiguration& operator=(const ScreenConfiguration&) = delete;

    // The terminal operations of screenconfiguration/screenconfigurationoperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "screenconfiguration/screenconfigurationoperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT

private:
    IFtpClient& m_ftpClient;
};
