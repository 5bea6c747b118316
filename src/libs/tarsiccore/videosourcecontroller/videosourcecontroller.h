/*
 * Declares a controller that is both a QObject and a FeatureModule, with its operations taken from
 * a .def table.
 */
#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <QObject>

#include <string>

// The video source: control settings, EDID and source switching.
class TARSIC_EXPORT VideoSourceController : public QObject, public FeatureModule {
public:
    // Both arguments are references, so a controller cannot be created without them.
    VideoSourceController(ITarsicRequester& requester, IDataManager& dataManager);

#define TARSIC_OPERATIONS "videosourcecontroller/videosourcecontrolleroperations.def"
#include "operationtable/declareoperations.inc"
};
