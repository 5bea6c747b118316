#pragma once

#include "imodule/imodule.h"
#include "tarsiccore_global.h"

#include <string>

// Batch operations over several terminals, answered with one result list.
class TARSIC_EXPORT BatchSetAPI : public IModule {
public:
    BatchSetAPI(ITarsicRequester& requester, IDataManager& dataManager);
    ~BatchSetAPI() override;
    BatchSetAPI(const BatchSetAPI&) = delete;
    BatchSetAPI& operator=(const BatchSetAPI&) = delete;
};
