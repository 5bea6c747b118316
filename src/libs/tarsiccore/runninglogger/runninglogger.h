#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// Asks a terminal where it keeps its running log; the terminal's answer reaches the host
// unchanged. No flat export reaches it: hosts call the class itself.
class TARSIC_EXPORT RunningLogger : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

#define TARSIC_OPERATIONS "runninglogger/runningloggeroperations.def"
#include "operationtable/declareoperations.inc"
};
