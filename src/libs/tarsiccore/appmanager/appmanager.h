#pragma once

#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <QObject>

#include <string>

// The apps and services of a terminal: the installed, running and third package lists,
// running, force-stopping and removing an app, the terminal's services, and the install
// command of app packages. Every operation is one command on the terminal's second channel
// whose reply reaches the host unchanged; the module keeps no state.
class TARSIC_EXPORT AppManager : public QObject, public IModule {
public:
    AppManager(ITarsicRequester& requester, IDataManager& dataManager);
    ~AppManager() override;
    AppManager(const AppManager&) = delete;
    AppManager& operator=(const AppManager&) = delete;

    // The terminal operations of appmanager/appmanageroperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "appmanager/appmanageroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
};
