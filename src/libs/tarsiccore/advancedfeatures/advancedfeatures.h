#pragma once

#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// A terminal's advanced settings: resolution, HDMI output, OTG USB mode, reboot and reboot tasks,
// synchronous play and the clearing of its media.
class TARSIC_EXPORT AdvancedFeatures : public IModule {
public:
    AdvancedFeatures(ITarsicRequester& requester, IDataManager& dataManager);
    ~AdvancedFeatures() override;
    AdvancedFeatures(const AdvancedFeatures&) = delete;
    AdvancedFeatures& operator=(const AdvancedFeatures&) = delete;

    // The terminal operations of advancedfeatures/advancedfeaturesoperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "advancedfeatures/advancedfeaturesoperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
};
