#pragma once

#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// One-off status reads and the end of a collection.
class TARSIC_EXPORT StatusCollector : public IModule {
public:
    StatusCollector(ITarsicRequester& requester, IDataManager& dataManager);
    ~StatusCollector() override;
    StatusCollector(const StatusCollector&) = delete;
    StatusCollector& operator=(const StatusCollector&) = delete;

    // The terminal operations of statuscollector/statuscollectoroperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "statuscollector/statuscollectoroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
};
