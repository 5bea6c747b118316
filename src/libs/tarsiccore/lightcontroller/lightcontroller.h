#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// Screen brightness: the manual ratio, the adjust mode, the brightness policy and the
// environment brightness.
class TARSIC_EXPORT LightController : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

#define TARSIC_OPERATIONS "lightcontroller/lightcontrolleroperations.def"
#include "operationtable/declareoperations.inc"
};
