#pragma once

#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// The terminal's LoRa radio.
class TARSIC_EXPORT RadioFrequency : public IModule {
public:
    RadioFrequency(ITarsicRequester& requester, IDataManager& dataManager);
    ~RadioFrequency() override;
    RadioFrequency(const RadioFrequency&) = delete;
    RadioFrequency& operator=(const RadioFrequency&) = delete;

    // The terminal operations of radiofrequency/radiofrequencyoperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "radiofrequency/radiofrequencyoperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
};
