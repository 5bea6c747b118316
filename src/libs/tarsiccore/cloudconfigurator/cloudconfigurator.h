#pragma once

#include "http/ihttphelper.h"
#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// A terminal's binding to the cloud service and the cloud's player queries.
class TARSIC_EXPORT CloudConfigurator : public IModule {
public:
    CloudConfigurator(
        ITarsicRequester& requester, IDataManager& dataManager, IHttpHelper& httpHelper);
    ~CloudConfigurator() override;
    CloudConfigurator(const CloudConfigurator&) = delete;
    CloudConfigurator& operator=(const CloudConfigurator&) = delete;

    // The terminal operations of cloudconfigurator/cloudconfiguratoroperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "cloudconfigurator/cloudconfiguratoroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT

private:
    IHttpHelper& m_httpHelper;
};
