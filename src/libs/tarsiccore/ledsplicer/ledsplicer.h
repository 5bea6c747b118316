#pragma once

#include "ftp/iftpclient.h"
#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// The splicing of several screens into one picture.
class TARSIC_EXPORT LEDSplicer : public IModule {
public:
    LEDSplicer(ITarsicRequester& requester, IDataManager& dataManager, IFtpClient& ftpClient);
    ~LEDSplicer() override;
    LEDSplicer(const LEDSplicer&) = delete;
    LEDSplicer& operator=(const LEDSplicer&) = delete;

    // The terminal operations of ledsplicer/ledspliceroperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "ledsplicer/ledspliceroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT

private:
    IFtpClient& m_ftpClient;
};
