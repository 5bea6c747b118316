#pragma once

#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// Screen brightness: the manual ratio, the adjust mode, the brightness policy and the
// environment brightness.
class TARSIC_EXPORT LightController : public IModule {
public:
    LightController(ITarsicRequester& requester, IDataManager& dataManager);
    ~LightController() override;
    LightController(const LightController&) = delete;
    LightController& operator=(const LightController&) = delete;

    // The terminal operations of lightcontroller/lightcontrolleroperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "lightcontroller/lightcontrolleroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
};
