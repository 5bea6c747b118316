#pragma once

#include "imodule/imodule.h"
#include "tarsiccore_global.h"

#include <string>

// The sensors a terminal supports and their settings.
class TARSIC_EXPORT Sensor : public IModule {
public:
    Sensor(ITarsicRequester& requester, IDataManager& dataManager);
    ~Sensor() override;
    Sensor(const Sensor&) = delete;
    Sensor& operator=(const Sensor&) = delete;
};
