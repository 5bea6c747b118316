#include "advancedfeatures/advancedfeatures.h"

#include "records/videopolicy/videopolicyrecords.h"
#include "tarsiccorecommon/tarsiccorecommon.h"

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

namespace {

// The source-output mode task carries the SDK's source beside the host's mode.
ns::SetPolicySourceOutModeTaskArrayData sourceOutMode(const ns::SetPolicySourceOutModeData& request)
{
    ns::SetPolicySourceOutModeTaskArrayData data;
    data.source = TarsicCoreCommon::getSource();
    data.currentSourceOutMode = request.currentSourceOutMode;
    return data;
}

} // namespace

#define TARSIC_OPERATIONS_MODULE AdvancedFeatures
#define TARSIC_OPERATIONS "advancedfeatures/advancedfeaturesoperations.def"
#include "operationtable/defineoperations.inc"
