#pragma once

#include "datamanager/idatamanager.h"
#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"

// Base of every feature module: the requester through which it reaches terminals and the local
// store. Both belong to the core and outlive every module; a module never deletes them.
class TARSIC_EXPORT IModule {
public:
    IModule(ITarsicRequester& requester, IDataManager& dataManager)
        : m_requester(requester)
        , m_dataManager(dataManager)
    {
    }
    IModule(const IModule&) = default;
    virtual ~IModule();

protected:
    ITarsicRequester& m_requester;
    IDataManager& m_dataManager;
};
