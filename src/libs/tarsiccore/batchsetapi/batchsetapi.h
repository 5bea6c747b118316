#pragma once

#include "featuremodule/featuremodule.h"
#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"

#include <string>

// Batch operations over several terminals, answered with one result list.
//
// A batch request is the single-terminal request with "sns", the list of serial numbers, in
// place of "sn". The single-terminal operation runs once per serial number (with that number as
// "sn"), all at once; the answer comes once, after the last terminal answered, with code 0 and
// {"data":[{"sn", "errorCode"}]} in the order in which the terminals answered.
class TARSIC_EXPORT BatchSetAPI : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

    // Login::loginTerminal per terminal; its first answer counts.
    void batchLogin(const std::string& json, ResultCallback callback);
    // ScreenConfiguration::setScreenAttributeSDK per terminal.
    void batchSetScreenAttribute(const std::string& json, ResultCallback callback);
    // ScreenConfiguration::SetRecvCardFile per terminal.
    void batchSetRecvCardFile(const std::string& json, ResultCallback callback);
};
