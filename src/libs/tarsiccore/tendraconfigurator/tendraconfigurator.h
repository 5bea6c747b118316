#pragma once

#include "http/ihttphelper.h"
#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// The settings of a terminal's remote-care service.
class TARSIC_EXPORT TendraConfigurator : public IModule {
public:
    TendraConfigurator(
        ITarsicRequester& requester, IDataManager& dataManager, IHttpHelper& httpHelper);
    ~TendraConfigurator() override;
    TendraConfigurator(const TendraConfigurator&) = delete;
    TendraConfigurator& operator=(const TendraConfigurator&) = delete;

    // The terminal operations of tendraconfigurator/tendraconfiguratoroperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "tendraconfigurator/tendraconfiguratoroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT

private:
    IHttpHelper& m_httpHelper;
};
