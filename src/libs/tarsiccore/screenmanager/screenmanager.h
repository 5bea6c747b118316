#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// A terminal's clock and time zone, daylight saving, rotation, display information and
// screenshots.
class TARSIC_EXPORT ScreenManager : public FtpFeatureModule {
public:
    using FtpFeatureModule::FtpFeatureModule;

#define TARSIC_OPERATIONS "screenmanager/screenmanageroperations.def"
#include "operationtable/declareoperations.inc"
};
