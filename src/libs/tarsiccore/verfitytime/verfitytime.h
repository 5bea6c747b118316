#pragma once

#include "featuremodule/featuremodule.h"
#include "tarsiccore_global.h"

#include <string>

// The time servers a terminal may synchronise with: the cloud's list by language and the
// host's own entries, kept in the local store (ModuleAssist). Its operations ask no terminal.
class TARSIC_EXPORT VerfityTime : public FeatureModule {
public:
    using FeatureModule::FeatureModule;

    void addNetTimingInfo(const std::string& json, ResultCallback callback);
    void addNetTimingInfoList(const std::string& json, ResultCallback callback);
    void deleteNetTimingInfo(const std::string& json, ResultCallback callback);
    void updateNetTimingInfo(const std::string& json, ResultCallback callback);
    void getNetTimingListInfo(const std::string& json, ResultCallback callback);
};
