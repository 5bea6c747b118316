#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// IP audio: real-time play and the audio play policy.
class TARSIC_EXPORT IPAudio : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

#define TARSIC_OPERATIONS "ipaudio/ipaudiooperations.def"
#include "operationtable/declareoperations.inc"
};
