#include "sensor/sensor.h"

Sensor::Sensor(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

Sensor::~Sensor() = default;
