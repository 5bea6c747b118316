#pragma once

#include "featuremodule/featuremodule.h"
#include "tarsiccore_global.h"

#include <string>

// Batch operations over several terminals, answered with one result list.
class TARSIC_EXPORT BatchSetAPI : public FeatureModule {
public:
    using FeatureModule::FeatureModule;
};
