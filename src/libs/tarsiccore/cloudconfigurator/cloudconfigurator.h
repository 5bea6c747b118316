#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"

#include <string>

// A terminal's binding to the cloud service and the cloud's player queries.
class TARSIC_EXPORT CloudConfigurator : public HttpFeatureModule {
public:
    using HttpFeatureModule::HttpFeatureModule;

#define TARSIC_OPERATIONS "cloudconfigurator/cloudconfiguratoroperations.def"
#include "operationtable/declareoperations.inc"

    // The cloud calls: each answers once, from the cloud client's transfer thread, with (0, the
    // service's reply as it came) or (ERR_HOST_NOT_FOUND, "request error") for a failed transfer.
    // getCloudPlayerList reads its request before the request guard; the others inside it.
    void getCloudPlayerList(const std::string& json, ResultCallback callback);
    void newSetBindPlayer(const std::string& json, ResultCallback callback);
    void getPlayerIdentifer(const std::string& json, ResultCallback callback);
    void getToken(const std::string& json, ResultCallback callback);
    void isCommonCloud(const std::string& json, ResultCallback callback);
    void isExistPlayerName(const std::string& json, ResultCallback callback);
};
