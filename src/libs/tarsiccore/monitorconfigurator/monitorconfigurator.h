#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// Monitoring of a terminal: CPU, memory, storage, sending and receiving cards.
class TARSIC_EXPORT MonitorConfigurator : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

#define TARSIC_OPERATIONS "monitorconfigurator/monitorconfiguratoroperations.def"
#include "operationtable/declareoperations.inc"
};
