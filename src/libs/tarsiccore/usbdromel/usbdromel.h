#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// Whether a terminal asks for authentication before it plays from a USB drive.
class TARSIC_EXPORT USBDromel : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

#define TARSIC_OPERATIONS "usbdromel/usbdromeloperations.def"
#include "operationtable/declareoperations.inc"
};
