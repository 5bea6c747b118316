#include "monitorconfigurator/monitorconfigurator.h"

#include "records/screen/screenrecords.h"
#include "tcp/encswhat.h"

MonitorConfigurator::MonitorConfigurator(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

MonitorConfigurator::~MonitorConfigurator() = default;

#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(MonitorConfigurator, __VA_ARGS__)
#define TERMINAL_OPERATION_BUILT(...)                                                              \
    TARSIC_DEFINE_BUILT_OPERATION(MonitorConfigurator, __VA_ARGS__)
#include "monitorconfigurator/monitorconfiguratoroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
