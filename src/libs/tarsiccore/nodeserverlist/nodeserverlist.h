#pragma once

#include "featuremodule/featuremodule.h"
#include "tarsiccore_global.h"

#include <string>

// The cloud node servers: the cloud's list by language and the host's own entries, kept in the
// local store (ModuleAssist). Its operations ask no terminal.
class TARSIC_EXPORT NodeServerList : public HttpFeatureModule {
public:
    using HttpFeatureModule::HttpFeatureModule;

    void addNodeServerList(const std::string& json, ResultCallback callback);
    void addNodeServerInfoList(const std::string& json, ResultCallback callback);
    void deleteNodeServerList(const std::string& json, ResultCallback callback);
    void changeNodeServerList(const std::string& json, ResultCallback callback);
    void getNodeServerList(const std::string& json, ResultCallback callback);
    // Kept for hosts that hold the module: it releases the callback without calling it.
    void getcumoraNodeList(const std::string& json, ResultCallback callback);
};
