#pragma once

#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <QObject>

#include <string>

// The video source: control settings, EDID and source switching.
class TARSIC_EXPORT VideoSourceController : public QObject, public IModule {
public:
    VideoSourceController(ITarsicRequester& requester, IDataManager& dataManager);
    ~VideoSourceController() override;
    VideoSourceController(const VideoSourceController&) = delete;
    VideoSourceController& operator=(const VideoSourceController&) = delete;

    // The terminal operations of videosourcecontroller/videosourcecontrolleroperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "videosourcecontroller/videosourcecontrolleroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
};
