#pragma once

#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// Colour temperature and the temperature of the screen's units.
class TARSIC_EXPORT TemperatureController : public IModule {
public:
    TemperatureController(ITarsicRequester& requester, IDataManager& dataManager);
    ~TemperatureController() override;
    TemperatureController(const TemperatureController&) = delete;
    TemperatureController& operator=(const TemperatureController&) = delete;

    // The terminal operations of temperaturecontroller/temperaturecontrolleroperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "temperaturecontroller/temperaturecontrolleroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
};
