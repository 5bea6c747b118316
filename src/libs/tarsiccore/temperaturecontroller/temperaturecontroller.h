#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// Colour temperature and the temperature of the screen's units.
class TARSIC_EXPORT TemperatureController : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

#define TARSIC_OPERATIONS "temperaturecontroller/temperaturecontrolleroperations.def"
#include "operationtable/declareoperations.inc"
};
