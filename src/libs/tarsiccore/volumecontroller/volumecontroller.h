#pragma once

#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// The terminal's volume, set by hand or by a timed policy.
class TARSIC_EXPORT VolumeController : public IModule {
public:
    VolumeController(ITarsicRequester& requester, IDataManager& dataManager);
    ~VolumeController() override;
    VolumeController(const VolumeController&) = delete;
    VolumeController& operator=(const VolumeController&) = delete;

    // The terminal operations of volumecontroller/volumecontrolleroperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "volumecontroller/volumecontrolleroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
};
