#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// A terminal's play list: deleting programs from it, the program information, a failed
// transfer's report, and starting, pausing, resuming and stopping playback. Every operation is
// one command 30 whose reply reaches the host unchanged; the module keeps no state.
class TARSIC_EXPORT ListManager : public FtpFeatureModule {
public:
    using FtpFeatureModule::FtpFeatureModule;

#define TARSIC_OPERATIONS "listmanager/listmanageroperations.def"
#include "operationtable/declareoperations.inc"
};
