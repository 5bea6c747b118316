#include "runninglogger/runninglogger.h"

#include "tcp/encswhat.h"

RunningLogger::RunningLogger(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

RunningLogger::~RunningLogger() = default;

#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(RunningLogger, __VA_ARGS__)
#define TERMINAL_OPERATION_BUILT(...) TARSIC_DEFINE_BUILT_OPERATION(RunningLogger, __VA_ARGS__)
#include "runninglogger/runningloggeroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
