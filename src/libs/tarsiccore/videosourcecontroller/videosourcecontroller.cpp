/*
 * Builds the controller's operations from its .def table and passes the requester and data manager
 * on to FeatureModule.
 */
#include "videosourcecontroller/videosourcecontroller.h"

#include "records/videopolicy/videopolicyrecords.h"

#include "records/display/displayrecords.h"
#include "records/videosource/videosourcerecords.h"
#include "tcp/encswhat.h"

// QObject gets no parent, so Qt's object tree will not delete the controller; its creator has to.
VideoSourceController::VideoSourceController(ITarsicRequester& requester, IDataManager& dataManager)
    : QObject()
    , FeatureModule(requester, dataManager)
{
}

#define TARSIC_OPERATIONS_MODULE VideoSourceController
#define TARSIC_OPERATIONS "videosourcecontroller/videosourcecontrolleroperations.def"
#include "operationtable/defineoperations.inc"
