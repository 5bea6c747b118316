#pragma once

// Online updates: the description of an update file as the update service gives it, and the
// list of downloadable updates with which the host is answered.

#include "records/appupdate/appupdaterecords.h"
#include "records/engine/recorddecl.h"
#include "records/updatepackage/updatepackagerecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// The description of an online update file. Every key is optional on reading. A product type
// ("productType", "productTypeUnique") that is not a text reads as the text "null"; "size" is
// taken as a JSON integer or as a text holding a number.
struct OnlineFileDescription {
    std::string productTypeUnique;
    std::string productType;
    std::string productUnique;
    std::string productModel;
    std::string productVersion;
    UpgradeDescription upgradeDescription;
    std::string md5;
    std::int64_t size = 0;
    std::string downloadAddress;
    AnnexesDescription annexesDescription;
};
NS_DECLARE_JSON(OnlineFileDescription);

// One downloadable update. Every key is optional on reading; "size" takes numbers only.
struct OnlineUpdatePackageInfo {
    std::string type;
    std::string url;
    std::string version;
    std::int64_t size = 0;
    std::string md5;
};
NS_DECLARE_JSON(OnlineUpdatePackageInfo);

struct OnlineUpdatePackageData {
    std::vector<OnlineUpdatePackageInfo> onlineUpdatePackageInfos;
};
NS_DECLARE_JSON(OnlineUpdatePackageData);

} // namespace ns
