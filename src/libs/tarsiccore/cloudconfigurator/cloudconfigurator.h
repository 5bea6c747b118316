#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// A terminal's binding to the cloud service and the cloud's player queries.
class TARSIC_EXPORT CloudConfigurator : public HttpFeatureModule {
public:
    using HttpFeatureModule::HttpFeatureModule;

#define TARSIC_OPERATIONS "cloudconfigurator/cloudconfiguratoroperations.def"
#include "operationtable/declareoperations.inc"
};
