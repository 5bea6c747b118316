#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// The power switches of a terminal's function cards: by hand, by a timed policy, and their
// current state.
class TARSIC_EXPORT PowerManager : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

#define TARSIC_OPERATIONS "powermanager/powermanageroperations.def"
#include "operationtable/declareoperations.inc"
};
