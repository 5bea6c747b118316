/*
 * Declares the VPN module, whose operations come from the .def table that its source file expands
 * as well.
 */
#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// A terminal's VPN connection settings.
class TARSIC_EXPORT VPNConnection : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

#define TARSIC_OPERATIONS "vpnconnection/vpnconnectionoperations.def"
#include "operationtable/declareoperations.inc"
};
