#pragma once

#include "imodule/imodule.h"
#include "tarsiccore_global.h"

#include <string>

// The stored list of time servers: the lists kept in the local store, merged with the cloud's
// list by language. Its operations ask no terminal.
class TARSIC_EXPORT VerfityTime : public IModule {
public:
    VerfityTime(ITarsicRequester& requester, IDataManager& dataManager);
    ~VerfityTime() override;
    VerfityTime(const VerfityTime&) = delete;
    VerfityTime& operator=(const VerfityTime&) = delete;
};
