#pragma once

#include "imodule/imodule.h"
#include "tarsiccore_global.h"

#include <string>

// Function-card and relay power, by hand, by policy and by mode, over the keyed command.
class TARSIC_EXPORT PowerController : public IModule {
public:
    PowerController(ITarsicRequester& requester, IDataManager& dataManager);
    ~PowerController() override;
    PowerController(const PowerController&) = delete;
    PowerController& operator=(const PowerController&) = delete;
};
