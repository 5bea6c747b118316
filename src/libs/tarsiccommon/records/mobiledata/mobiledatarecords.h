#pragma once

// The mobile-data settings that the host sends for a terminal and that are sent on to it as
// written.

#include "records/engine/recorddecl.h"
#include "records/mobilenetwork/mobilenetworkrecords.h"
#include "records/programbuild/programbuildrecords.h"

#include <string>

namespace ns {

// The basic switches and the advanced settings (network type and operator).
struct MobileNetworkInfo {
    BasicConfigs basicConfigs;
    Advanced advanced;
};
NS_DECLARE_JSON(MobileNetworkInfo);

// The host's request.
struct MobileNetwork {
    std::string sn;
    MobileNetworkInfo mobileData;
};
NS_DECLARE_JSON(MobileNetwork);

} // namespace ns
