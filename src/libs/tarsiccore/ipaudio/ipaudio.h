#pragma once

#include "imodule/imodule.h"
#include "tarsiccore_global.h"

#include <string>

// IP audio: real-time play and the audio play policy.
class TARSIC_EXPORT IPAudio : public IModule {
public:
    IPAudio(ITarsicRequester& requester, IDataManager& dataManager);
    ~IPAudio() override;
    IPAudio(const IPAudio&) = delete;
    IPAudio& operator=(const IPAudio&) = delete;
};
