#include "switchcontroller/switchcontroller.h"

#include "records/screenswitch/screenswitchrecords.h"

#include "records/keys/recordkeys.h"
#include "records/screenpower/screenpowerrecords.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"

namespace {

// The task as the host gave it, marked as a screen-power task from this SDK.
template <class Request> std::string screenPowerTask(const Request& request, const std::string&)
{
    auto task = request.taskInfo;
    task.type = ns::keys::SCREENPOWER;
    task.source = TarsicCoreCommon::getSource();
    return oprow::compactJson(task);
}

} // namespace

#define TARSIC_OPERATIONS_MODULE SwitchController
#define TARSIC_OPERATIONS "switchcontroller/switchcontrolleroperations.def"
#include "operationtable/defineoperations.inc"
