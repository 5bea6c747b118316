#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// The terminal's volume, set by hand or by a timed policy.
class TARSIC_EXPORT VolumeController : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

#define TARSIC_OPERATIONS "volumecontroller/volumecontrolleroperations.def"
#include "operationtable/declareoperations.inc"
};
