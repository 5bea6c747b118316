#pragma once

#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// A terminal's VPN connection settings.
class TARSIC_EXPORT VPNConnection : public IModule {
public:
    VPNConnection(ITarsicRequester& requester, IDataManager& dataManager);
    ~VPNConnection() override;
    VPNConnection(const VPNConnection&) = delete;
    VPNConnection& operator=(const VPNConnection&) = delete;

    // The terminal operations of vpnconnection/vpnconnectionoperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "vpnconnection/vpnconnectionoperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
};
