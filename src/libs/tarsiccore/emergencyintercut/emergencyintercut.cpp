/*
 * Passes both references on to IModule; copying and destruction are defaulted, with nothing added.
 */
#include "emergencyintercut/emergencyintercut.h"

EmergencyIntercut::EmergencyIntercut(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

EmergencyIntercut::EmergencyIntercut(const EmergencyIntercut& other) = default;

EmergencyIntercut::~EmergencyIntercut() = default;
