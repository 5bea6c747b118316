#include "volumecontroller/volumecontroller.h"

#include "records/volume/volumerecords.h"
#include "spdlogger/spdlogger.h"
#include "tcp/encswhat.h"

namespace {

constexpr unsigned short kValueRangeError = 65288;

// NaN is outside the range too.
bool inVolumeRange(float value)
{
    return value >= 0.0f && value <= 100.0f;
}

unsigned short checkVolume(const ns::Volume& request)
{
    if (inVolumeRange(request.volumeInfo.ratio))
        return 0;
    TLOG_ERROR("VolumeController::setVolume value range error!");
    return kValueRangeError;
}

unsigned short checkTimingVolume(const ns::TimingVolume& request)
{
    for (const ns::TimingVolumeConditions& condition : request.data.conditions) {
        if (!inVolumeRange(condition.value)) {
            TLOG_ERROR("VolumeController::setTimingVolume value range error!");
            return kValueRangeError;
        }
    }
    return 0;
}

} // namespace

VolumeController::VolumeController(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

VolumeController::~VolumeController() = default;

#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(VolumeController, __VA_ARGS__)
#define TERMINAL_OPERATION_BUILT(...) TARSIC_DEFINE_BUILT_OPERATION(VolumeController, __VA_ARGS__)
#include "volumecontroller/volumecontrolleroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
