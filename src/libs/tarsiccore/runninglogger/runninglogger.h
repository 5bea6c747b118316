#pragma once

#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// Asks a terminal where it keeps its running log; the terminal's answer reaches the host
// unchanged. No flat export reaches it: hosts call the class itself.
class TARSIC_EXPORT RunningLogger : public IModule {
public:
    RunningLogger(ITarsicRequester& requester, IDataManager& dataManager);
    ~RunningLogger() override;
    RunningLogger(const RunningLogger&) = delete;
    RunningLogger& operator=(const RunningLogger&) = delete;

    // The terminal operations of runninglogger/runningloggeroperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "runninglogger/runningloggeroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
};
