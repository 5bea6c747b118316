#include "verfitytime/verfitytime.h"

VerfityTime::VerfityTime(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

VerfityTime::~VerfityTime() = default;
