#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// One-off status reads and the end of a collection.
class TARSIC_EXPORT StatusCollector : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

#define TARSIC_OPERATIONS "statuscollector/statuscollectoroperations.def"
#include "operationtable/declareoperations.inc"
};
