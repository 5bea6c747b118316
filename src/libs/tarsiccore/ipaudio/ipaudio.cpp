#include "ipaudio/ipaudio.h"

IPAudio::IPAudio(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

IPAudio::~IPAudio() = default;
