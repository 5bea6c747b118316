#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <QObject>

#include <string>

// The apps and services of a terminal: the installed, running and third package lists,
// running, force-stopping and removing an app, the terminal's services, and the install
// command of app packages. Every operation is one command on the terminal's second channel
// whose reply reaches the host unchanged; the module keeps no state.
class TARSIC_EXPORT AppManager : public QObject, public FeatureModule {
public:
    AppManager(ITarsicRequester& requester, IDataManager& dataManager);

#define TARSIC_OPERATIONS "appmanager/appmanageroperations.def"
#include "operationtable/declareoperations.inc"
};
