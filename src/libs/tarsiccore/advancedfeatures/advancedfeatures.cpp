#include "advancedfeatures/advancedfeatures.h"

#include "records/advanced/advancedrecords.h"
#include "records/advancedfeature/advancedfeaturerecords.h"
#include "records/reboot/rebootrecords.h"
#include "records/resolution/resolutionrecords.h"
#include "tcp/encswhat.h"

namespace {

// Only the switch is the host's; "type" and "source" keep their start values.
std::string syncPlaySwitch(const ns::AdvancedOption& request, const std::string&)
{
    ns::SyncPlayInfo info;
    info.enable = request.enable;
    return oprow::compactJson(info);
}

} // namespace

AdvancedFeatures::AdvancedFeatures(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

AdvancedFeatures::~AdvancedFeatures() = default;

#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(AdvancedFeatures, __VA_ARGS__)
#define TERMINAL_OPERATION_BUILT(...) TARSIC_DEFINE_BUILT_OPERATION(AdvancedFeatures, __VA_ARGS__)
#include "advancedfeatures/advancedfeaturesoperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
