/*
 * Range checks for volume requests, placed ahead of the operation table so that its expansion can
 * use them. A check returns 0 to accept and ERR_VALUE_RANGE, after logging, to refuse.
 */
#include "volumecontroller/volumecontroller.h"

#include "errortext/errortext.h"
#include "records/volume/volumerecords.h"
#include "spdlogger/spdlogger.h"
#include "tcp/encswhat.h"

namespace {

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
    return ERR_VALUE_RANGE;
}

unsigned short checkTimingVolume(const ns::TimingVolume& request)
{
    // The first bad value refuses the whole request; a request without conditions passes.
    for (const ns::TimingVolumeConditions& condition : request.data.conditions) {
        if (!inVolumeRange(condition.value)) {
            TLOG_ERROR("VolumeController::setTimingVolume value range error!");
            return ERR_VALUE_RANGE;
        }
    }
    return 0;
}

} // namespace

#define TARSIC_OPERATIONS_MODULE VolumeController
#define TARSIC_OPERATIONS "volumecontroller/volumecontrolleroperations.def"
#include "operationtable/defineoperations.inc"
