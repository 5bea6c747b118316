#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// Screen power: its state, timed policy and mode.
class TARSIC_EXPORT SwitchController : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

#define TARSIC_OPERATIONS "switchcontroller/switchcontrolleroperations.def"
#include "operationtable/declareoperations.inc"
};
