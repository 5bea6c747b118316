#pragma once

#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// Screen power: its state, timed policy and mode.
class TARSIC_EXPORT SwitchController : public IModule {
public:
    SwitchController(ITarsicRequester& requester, IDataManager& dataManager);
    ~SwitchController() override;
    SwitchController(const SwitchController&) = delete;
    SwitchController& operator=(const SwitchController&) = delete;

    // The terminal operations of switchcontroller/switchcontrolleroperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "switchcontroller/switchcontrolleroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
};
