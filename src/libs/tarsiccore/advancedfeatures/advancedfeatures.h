#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// A terminal's advanced settings: resolution, HDMI output, OTG USB mode, reboot and reboot tasks,
// synchronous play and the clearing of its media.
class TARSIC_EXPORT AdvancedFeatures : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

#define TARSIC_OPERATIONS "advancedfeatures/advancedfeaturesoperations.def"
#include "operationtable/declareoperations.inc"
};
