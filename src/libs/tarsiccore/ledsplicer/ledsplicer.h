#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// The splicing of several screens into one picture.
class TARSIC_EXPORT LEDSplicer : public FtpFeatureModule {
public:
    using FtpFeatureModule::FtpFeatureModule;

#define TARSIC_OPERATIONS "ledsplicer/ledspliceroperations.def"
#include "operationtable/declareoperations.inc"
};
