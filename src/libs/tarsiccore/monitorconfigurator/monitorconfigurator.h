#pragma once

#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// Monitoring of a terminal: CPU, memory, storage, sending and receiving cards.
class TARSIC_EXPORT MonitorConfigurator : public IModule {
public:
    MonitorConfigurator(ITarsicRequester& requester, IDataManager& dataManager);
    ~MonitorConfigurator() override;
    MonitorConfigurator(const MonitorConfigurator&) = delete;
    MonitorConfigurator& operator=(const MonitorConfigurator&) = delete;

    // The terminal operations of monitorconfigurator/monitorconfiguratoroperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "monitorconfigurator/monitorconfiguratoroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
};
