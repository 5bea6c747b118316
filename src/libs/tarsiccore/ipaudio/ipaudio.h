#pragma once

#include "featuremodule/featuremodule.h"
#include "tarsiccore_global.h"

#include <string>

// IP audio: real-time play and the audio play policy.
class TARSIC_EXPORT IPAudio : public FeatureModule {
public:
    using FeatureModule::FeatureModule;
};
