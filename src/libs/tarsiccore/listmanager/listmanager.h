#pragma once

#include "ftp/iftpclient.h"
#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccore_global.h"

#include <string>

// A terminal's play list: deleting programs from it, the program information, a failed
// transfer's report, and starting, pausing, resuming and stopping playback. Every operation is
// one command 30 whose reply reaches the host unchanged; the module keeps no state.
class TARSIC_EXPORT ListManager : public IModule {
public:
    ListManager(ITarsicRequester& requester, IDataManager& dataManager, IFtpClient& ftpClient);
    ~ListManager() override;
    ListManager(const ListManager&) = delete;
    ListManager& operator=(const ListManager&) = delete;

    // The terminal operations of listmanager/listmanageroperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "listmanager/listmanageroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT

private:
    // Kept for the module's constructor shape; no operation transfers files.
    IFtpClient& m_ftpClient;
    TarsicCommon m_common;
};
