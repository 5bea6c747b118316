/*
 * Declares a feature module whose operations come from a table, included inside the class body so
 * they become members.
 */
#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// The terminal's LoRa radio.
class TARSIC_EXPORT RadioFrequency : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

#define TARSIC_OPERATIONS "radiofrequency/radiofrequencyoperations.def"
#include "operationtable/declareoperations.inc"
};
