#include "batchsetapi/batchsetapi.h"

BatchSetAPI::BatchSetAPI(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

BatchSetAPI::~BatchSetAPI() = default;
