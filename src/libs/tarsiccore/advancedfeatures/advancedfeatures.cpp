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

#define TARSIC_OPERATIONS_MODULE AdvancedFeatures
#define TARSIC_OPERATIONS "advancedfeatures/advancedfeaturesoperations.def"
#include "operationtable/defineoperations.inc"
