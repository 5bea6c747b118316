#pragma once

#include "featuremodule/featuremodule.h"
#include "tarsiccore_global.h"

#include <string>

// The stored list of time servers: the lists kept in the local store, merged with the cloud's
// list by language. Its operations ask no terminal.
class TARSIC_EXPORT VerfityTime : public FeatureModule {
public:
    using FeatureModule::FeatureModule;
};
