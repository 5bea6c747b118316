#include "switchcontroller/switchcontroller.h"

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

SwitchController::SwitchController(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

SwitchController::~SwitchController() = default;

#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(SwitchController, __VA_ARGS__)
#define TERMINAL_OPERATION_BUILT(...) TARSIC_DEFINE_BUILT_OPERATION(SwitchController, __VA_ARGS__)
#include "switchcontroller/switchcontrolleroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
