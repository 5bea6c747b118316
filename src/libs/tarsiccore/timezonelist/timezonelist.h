#pragma once

#include "featuremodule/featuremodule.h"
#include "tarsiccore_global.h"

#include <string>

// The fixed list of time-zone identifiers. Its operation asks no terminal.
class TARSIC_EXPORT TimeZoneList : public FtpFeatureModule {
public:
    using FtpFeatureModule::FtpFeatureModule;

    // Ignores the request; answers (0, the list's JSON text) before it returns.
    void getTimeZone(const std::string& json, ResultCallback callback);
};
