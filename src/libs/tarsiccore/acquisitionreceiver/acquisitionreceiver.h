#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// Collectors of periodic or one-off status reports. A collector's reports all reach the
// callback of the operation that added it, until a removal ends the collection.
class TARSIC_EXPORT AcquisitionReceiver : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

#define TARSIC_OPERATIONS "acquisitionreceiver/acquisitionreceiveroperations.def"
#include "operationtable/declareoperations.inc"
};
