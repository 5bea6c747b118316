#include "screenconfiguration/screenconfiguration.h"

#include "records/screenattribute/screenattributerecords.h"
#include "tcp/encswhat.h"

ScreenConfiguration::ScreenConfiguration(
    ITarsicRequester& requester, IDataManager& dataManager, IFtpClient& ftpClient)
    : IModule(requester, dataManager)
    , m_ftpClient(ftpClient)
{
}

ScreenConfiguration::~ScreenConfiguration() = default;

#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(ScreenConfiguration, __VA_ARGS__)
#define TERMINAL_OPERATION_BUILT(...)                                                              \
    TARSIC_DEFINE_BUILT_OPERATION(ScreenConfiguration, __VA_ARGS__)
#include "screenconfiguration/screenconfigurationoperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
