#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// The sensors a terminal supports and their settings.
class TARSIC_EXPORT Sensor : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

#define TARSIC_OPERATIONS "sensor/sensoroperations.def"
#include "operationtable/declareoperations.inc"
};
