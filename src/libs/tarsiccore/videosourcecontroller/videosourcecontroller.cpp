#include "videosourcecontroller/videosourcecontroller.h"

#include "records/display/displayrecords.h"
#include "records/videosource/videosourcerecords.h"
#include "tcp/encswhat.h"

VideoSourceController::VideoSourceController(ITarsicRequester& requester, IDataManager& dataManager)
    : QObject()
    , IModule(requester, dataManager)
{
}

VideoSourceController::~VideoSourceController() = default;

#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(VideoSourceController, __VA_ARGS__)
#define TERMINAL_OPERATION_BUILT(...)                                                              \
    TARSIC_DEFINE_BUILT_OPERATION(VideoSourceController, __VA_ARGS__)
#include "videosourcecontroller/videosourcecontrolleroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
