/*
 * Declares a module whose operations come from the same table its source file uses, with the
 * constructors inherited from HttpFeatureModule.
 */
#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// The settings of a terminal's remote-care service.
class TARSIC_EXPORT TendraConfigurator : public HttpFeatureModule {
public:
    using HttpFeatureModule::HttpFeatureModule;

#define TARSIC_OPERATIONS "tendraconfigurator/tendraconfiguratoroperations.def"
#include "operationtable/declareoperations.inc"
};
