#pragma once

// One package of an online update, as the update description's annex lists it.

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// Every key is optional on reading; "size" is taken as a JSON integer or as a text that holds
// a number (see readPackageSize).
struct OnlinePackage {
    std::vector<std::string> supportedPlatforms;
    std::string name;
    std::vector<std::string> supportedProducts;
    std::string isUpgradeAppAfterOS;
    std::string version;
    std::string identifier;
    std::string type;
    bool startupAfterInstalled = false;
    std::int64_t size = 0;
};
NS_DECLARE_JSON(OnlinePackage);

namespace rec {

// Reads a package size from the value of a present "size" key: a JSON integer as it is, any
// other value as a text from which a leading decimal number is taken (blanks ahead skipped,
// a sign allowed, reading stops at the first other character). A text without a number gives
// 0 and one beyond the 64-bit range the nearest 64-bit limit; such a text never fails the
// read. A value that is neither an integer nor a text raises type_error 302 "type must be
// string, but is ...".
TARSICCOMMON_EXPORT std::int64_t readPackageSize(const nlohmann::json& value);

} // namespace rec
} // namespace ns
