#include "statuscollector/statuscollector.h"

#include "records/collector/collectorrecords.h"
#include "tcp/encswhat.h"

namespace {

std::string pickerKinds(const ns::FinishPickRawRequest& request, const std::string&)
{
    ns::FinishPickRequest finish;
    finish.type.push_back(request.type);
    return oprow::compactJson(finish);
}

} // namespace

StatusCollector::StatusCollector(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

StatusCollector::~StatusCollector() = default;

#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(StatusCollector, __VA_ARGS__)
#define TERMINAL_OPERATION_BUILT(...) TARSIC_DEFINE_BUILT_OPERATION(StatusCollector, __VA_ARGS__)
#include "statuscollector/statuscollectoroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
