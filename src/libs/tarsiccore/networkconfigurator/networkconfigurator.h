#pragma once

#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// A terminal's network: Wi-Fi, its own hotspot, Ethernet, the mobile network with its APN list,
// flight mode and the 4G status.
class TARSIC_EXPORT NetworkConfigurator : public IModule {
public:
    NetworkConfigurator(ITarsicRequester& requester, IDataManager& dataManager);
    ~NetworkConfigurator() override;
    NetworkConfigurator(const NetworkConfigurator&) = delete;
    NetworkConfigurator& operator=(const NetworkConfigurator&) = delete;

    // The terminal operations of networkconfigurator/networkconfiguratoroperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "networkconfigurator/networkconfiguratoroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
};
