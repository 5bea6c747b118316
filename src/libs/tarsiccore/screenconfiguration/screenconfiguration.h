#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// The screens of a terminal (their scan areas) and the receiving-card files.
class TARSIC_EXPORT ScreenConfiguration : public FtpFeatureModule {
public:
    using FtpFeatureModule::FtpFeatureModule;

#define TARSIC_OPERATIONS "screenconfiguration/screenconfigurationoperations.def"
#include "operationtable/declareoperations.inc"
};
