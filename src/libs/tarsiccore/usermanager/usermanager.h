#pragma once

#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// A terminal's user information: its alias name and registered address.
class TARSIC_EXPORT UserManager : public IModule {
public:
    UserManager(ITarsicRequester& requester, IDataManager& dataManager);
    ~UserManager() override;
    UserManager(const UserManager&) = delete;
    UserManager& operator=(const UserManager&) = delete;

    // The terminal operations of usermanager/usermanageroperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "usermanager/usermanageroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
};
