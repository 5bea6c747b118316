#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// A terminal's user information: its alias name and registered address.
class TARSIC_EXPORT UserManager : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

#define TARSIC_OPERATIONS "usermanager/usermanageroperations.def"
#include "operationtable/declareoperations.inc"
};
