#include "powermanager/powermanager.h"

#include "records/functionpower/functionpowerrecords.h"
#include "records/manualpower/manualpowerrecords.h"
#include "tcp/encswhat.h"

PowerManager::PowerManager(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

PowerManager::~PowerManager() = default;

#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(PowerManager, __VA_ARGS__)
#define TERMINAL_OPERATION_BUILT(...) TARSIC_DEFINE_BUILT_OPERATION(PowerManager, __VA_ARGS__)
#include "powermanager/powermanageroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
