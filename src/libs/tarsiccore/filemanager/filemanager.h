#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// Files on a terminal, by their path there: delete one, or ask for its MD5 or whether it
// exists. These commands go on the terminal's second channel (connection mode 1), so they need
// a log-in on that channel.
class TARSIC_EXPORT FileManager : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

#define TARSIC_OPERATIONS "filemanager/filemanageroperations.def"
#include "operationtable/declareoperations.inc"
};
