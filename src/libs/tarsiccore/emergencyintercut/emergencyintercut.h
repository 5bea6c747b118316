#pragma once

#include "imodule/imodule.h"
#include "tarsiccore_global.h"

// An exported class without operations yet; start-up does not create it.
class TARSIC_EXPORT EmergencyIntercut : public IModule {
public:
    EmergencyIntercut(ITarsicRequester& requester, IDataManager& dataManager);
    EmergencyIntercut(const EmergencyIntercut& other);
    ~EmergencyIntercut() override;
};
