#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// Function-card and relay power, by hand, by policy and by mode, over the keyed command.
class TARSIC_EXPORT PowerController : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

#define TARSIC_OPERATIONS "powercontroller/powercontrolleroperations.def"
#include "operationtable/declareoperations.inc"
};
