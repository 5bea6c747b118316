/*
 * Declares a feature module whose methods are generated from an operation list.
 */
#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// Where a terminal keeps its play log.
class TARSIC_EXPORT PlayLogger : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

// The source file expands this list too.
#define TARSIC_OPERATIONS "playlogger/playloggeroperations.def"
#include "operationtable/declareoperations.inc"
};
