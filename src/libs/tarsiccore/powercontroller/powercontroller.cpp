#include "powercontroller/powercontroller.h"

PowerController::PowerController(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

PowerController::~PowerController() = default;
