#include "temperaturecontroller/temperaturecontroller.h"

#include "records/deviceinfo/deviceinforecords.h"
#include "tcp/encswhat.h"

TemperatureController::TemperatureController(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

TemperatureController::~TemperatureController() = default;

#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(TemperatureController, __VA_ARGS__)
#define TERMINAL_OPERATION_BUILT(...)                                                              \
    TARSIC_DEFINE_BUILT_OPERATION(TemperatureController, __VA_ARGS__)
#include "temperaturecontroller/temperaturecontrolleroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
