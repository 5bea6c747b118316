#include "radiofrequency/radiofrequency.h"

#include "tcp/encswhat.h"

RadioFrequency::RadioFrequency(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

RadioFrequency::~RadioFrequency() = default;

#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(RadioFrequency, __VA_ARGS__)
#define TERMINAL_OPERATION_BUILT(...) TARSIC_DEFINE_BUILT_OPERATION(RadioFrequency, __VA_ARGS__)
#include "radiofrequency/radiofrequencyoperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
