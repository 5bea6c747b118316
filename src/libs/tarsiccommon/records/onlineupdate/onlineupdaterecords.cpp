/*
 * Binds the online update records to JSON. The file description has its two product types and its
 * size picked out by separate steps, while its other seven keys go through the field list, which
 * serves the writer for all ten. The two downloadable-update records have no special cases and
 * take both directions from their field lists.
 */
#include "records/onlineupdate/onlineupdaterecords.h"

#include "records/engine/recordengine.h"

namespace {

using ns::rec::Family;
using ns::rec::Read;

// A present product type that is no text reads as "null"; it never fails the read.
void readProductType(const nlohmann::json& j, std::string_view key, std::string& member)
{
    // With the key absent there is no value and the member stays as it was, so a preset "T1"
    // survives an empty object. A JSON null counts as present and stores "null".
    if (const auto* value = ns::rec::lookup<Read::optional, Family::absentFails>(j, key))
        member = value->is_string() ? *value->get_ptr<const nlohmann::json::string_t*>() : "null";
}

} // namespace

// The two product types and "size" are read by hand; the list writes them as usual.
NS_FIELDS(OnlineFileDescription, NS_FIELD(productTypeUnique, none), NS_FIELD(productType, none),
    NS_FIELD(productUnique, optional), NS_FIELD(productModel, optional),
    NS_FIELD(productVersion, optional), NS_FIELD(upgradeDescription, optional),
    NS_FIELD(md5, optional), NS_FIELD(size, none), NS_FIELD(downloadAddress, optional),
    NS_FIELD(annexesDescription, optional))

void ns::from_json(const nlohmann::json& j, OnlineFileDescription& value)
{
    readProductType(j, keys::productTypeUnique, value.productTypeUnique);
    readProductType(j, keys::productType, value.productType);
    rec::readFields<Family::absentFails>(j, value, NS_FIELDS_OF(OnlineFileDescription));
    // The helper takes 512 and " \t 512 bytes" alike but throws on 2.5 or true. By then the other
    // members have already been read.
    if (const auto* size = rec::lookup<Read::optional, Family::absentFails>(j, keys::size))
        value.size = rec::readPackageSize(*size);
}

void ns::to_json(nlohmann::json& j, const OnlineFileDescription& value)
{
    rec::writeFields(j, value, NS_FIELDS_OF(OnlineFileDescription));
}
NS_APPEND_JSON_FROM_FIELDS(OnlineFileDescription);

NS_RECORD(OnlineUpdatePackageInfo, absentFails, NS_FIELD(type, optional), NS_FIELD(url, optional),
    NS_FIELD(version, optional), NS_FIELD(size, optional), NS_FIELD(md5, optional));

NS_RECORD(OnlineUpdatePackageData, absentFails, NS_FIELD(onlineUpdatePackageInfos, optional));
