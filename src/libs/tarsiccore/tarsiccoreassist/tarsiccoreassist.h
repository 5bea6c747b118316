#pragma once

#include "featuremodule/featuremodule.h"
#include "tarsiccore_global.h"

#include <string>

// Multi-step device information, file downloads from a terminal, local file searches and the
// RSA text helpers.
class TARSIC_EXPORT TarsicCoreAssist : public FtpFeatureModule {
public:
    using FtpFeatureModule::FtpFeatureModule;
};
