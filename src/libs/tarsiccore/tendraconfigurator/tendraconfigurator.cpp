#include "tendraconfigurator/tendraconfigurator.h"

#include "records/cloudbinding/cloudbindingrecords.h"
#include "records/cloudcare/cloudcarerecords.h"
#include "tcp/encswhat.h"

TendraConfigurator::TendraConfigurator(
    ITarsicRequester& requester, IDataManager& dataManager, IHttpHelper& httpHelper)
    : IModule(requester, dataManager)
    , m_httpHelper(httpHelper)
{
}

TendraConfigurator::~TendraConfigurator() = default;

#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(TendraConfigurator, __VA_ARGS__)
#define TERMINAL_OPERATION_BUILT(...) TARSIC_DEFINE_BUILT_OPERATION(TendraConfigurator, __VA_ARGS__)
#include "tendraconfigurator/tendraconfiguratoroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
