#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// A terminal's network: Wi-Fi, its own hotspot, Ethernet, the mobile network with its APN list,
// flight mode and the 4G status.
class TARSIC_EXPORT NetworkConfigurator : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

#define TARSIC_OPERATIONS "networkconfigurator/networkconfiguratoroperations.def"
#include "operationtable/declareoperations.inc"
};
