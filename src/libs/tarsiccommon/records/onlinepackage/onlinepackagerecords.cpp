#include "records/onlinepackage/onlinepackagerecords.h"

#include "records/engine/recordengine.h"

#include <sstream>

std::int64_t ns::rec::readPackageSize(const nlohmann::json& value)
{
    if (value.is_number_integer()) // signed or unsigned
        return value.get<std::int64_t>();
    if (!value.is_string())
        throwNotString(value);
    std::istringstream stream(*value.get_ptr<const json::string_t*>());
    // Extraction stores 0 when no number starts the text, and the limit on overflow.
    std::int64_t size = 0;
    stream >> size;
    return size;
}

// "size" is read by hand below; the list only writes it.
NS_FIELDS(OnlinePackage, NS_FIELD(supportedPlatforms, optional), NS_FIELD(name, optional),
    NS_FIELD(supportedProducts, optional), NS_FIELD(isUpgradeAppAfterOS, optional),
    NS_FIELD(version, optional), NS_FIELD(identifier, optional), NS_FIELD(type, optional),
    NS_FIELD(startupAfterInstalled, optional), NS_FIELD(size, none))

void ns::from_json(const nlohmann::json& j, OnlinePackage& value)
{
    rec::readFields<rec::Family::absentFails>(j, value, NS_FIELDS_OF(OnlinePackage));
    if (const auto* size
        = rec::lookup<rec::Read::optional, rec::Family::absentFails>(j, keys::size))
        value.size = rec::readPackageSize(*size);
}

void ns::to_json(nlohmann::json& j, const OnlinePackage& value)
{
    rec::writeFields(j, value, NS_FIELDS_OF(OnlinePackage));
}
NS_APPEND_JSON_FROM_FIELDS(OnlinePackage);
