#pragma once

#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// The power switches of a terminal's function cards: by hand, by a timed policy, and their
// current state.
class TARSIC_EXPORT PowerManager : public IModule {
public:
    PowerManager(ITarsicRequester& requester, IDataManager& dataManager);
    ~PowerManager() override;
    PowerManager(const PowerManager&) = delete;
    PowerManager& operator=(const PowerManager&) = delete;

    // The terminal operations of powermanager/powermanageroperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "powermanager/powermanageroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
};
