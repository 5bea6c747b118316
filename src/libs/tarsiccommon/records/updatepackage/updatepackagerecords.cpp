/*
 * Binds the update-package records to JSON. Records whose keys match their member types are one
 * NS_RECORD table. Where a key may arrive in another form, the table marks the field none, so the
 * table-driven read passes it over, and a hand-written from_json fetches it with one of the three
 * helpers below; writing still goes through the full table. The helpers share one rule: an absent
 * key leaves the member as it was, and a value of the wrong kind throws before the member is
 * changed.
 */
#include "records/updatepackage/updatepackagerecords.h"

#include "records/engine/recordengine.h"

#include <sstream>
#include <string_view>

namespace {

using json = nlohmann::json;

// Gives a pointer into j, not a copy, so it holds only while j lives and is not changed. A j that
// is no object counts as one without the key. A key whose value is null is present and gives a
// pointer to that null, which the callers then refuse.
const json* present(const json& j, std::string_view key)
{
    if (!j.is_object())
        return nullptr;
    const auto& object = *j.get_ptr<const json::object_t*>();
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &it->second;
}

// A package size: an integer as it is, otherwise a text whose leading number is taken by
// stream extraction (blanks skipped, sign and digits up to the first other character). A text
// without a number gives 0; one beyond the 64-bit range gives the nearest limit.
void readPackageSize(const json& j, std::string_view key, std::int64_t& member)
{
    const json* value = present(j, key);
    if (!value)
        return;
    // True for unsigned numbers as well; one above the signed range wraps, as 18446744073709551615
    // becomes -1.
    if (value->is_number_integer()) {
        ns::rec::readValue(*value, member);
        return;
    }
    std::string text;
    // Fractions, booleans and null end here with the "must be string" error, before member is
    // assigned.
    ns::rec::readValue(*value, text);
    std::istringstream stream(text);
    std::int64_t number = 0;
    // Since C++11 a failed extraction stores the 0 or the nearest limit itself, so the stream's
    // state need not be asked.
    stream >> number;
    member = number;
}

// The start flag: a boolean as it is, otherwise a text that is true exactly when it is "true".
void readStartFlag(const json& j, std::string_view key, bool& member)
{
    const json* value = present(j, key);
    if (!value)
        return;
    if (value->is_boolean()) {
        member = value->get<bool>();
        return;
    }
    // Any other text, such as "True" or "1", turns the flag off without an error, while a number
    // fails in the text read.
    std::string text;
    ns::rec::readValue(*value, text);
    member = text == "true";
}

// An upload status: any number by the int32 rule, but not a boolean.
void readStatus(const json& j, std::string_view key, ns::UpdatePackageStatus& member)
{
    const json* value = present(j, key);
    if (!value)
        return;
    // Checked first because nlohmann converts a boolean to an int without complaint, which would
    // turn true into status 1.
    if (value->is_boolean())
        ns::rec::throwNotNumber(*value);
    ns::rec::readValue(*value, member);
}

} // namespace

// size and startupAfterInstalled are none because a read by member type would refuse "500" or
// "true" as text.
NS_FIELDS(TarsicPackage, NS_FIELD(type, optional), NS_FIELD(version, optional),
    NS_FIELD(name, optional), NS_FIELD(identifier, optional), NS_FIELD(size, none),
    NS_FIELD(startupAfterInstalled, none), NS_FIELD(isUpgradeAppAfterOS, optional),
    NS_FIELD(supportedProducts, optional), NS_FIELD(supportedPlatforms, optional));

void ns::from_json(const nlohmann::json& j, ns::TarsicPackage& value)
{
    ns::rec::readFields<ns::rec::Family::absentFails>(j, value, NS_FIELDS_OF(TarsicPackage));
    // Members are set step by step: {"size": 5, "startupAfterInstalled": 1} throws at the flag
    // with size already 5.
    readPackageSize(j, ns::keys::size, value.size);
    readStartFlag(j, ns::keys::startupAfterInstalled, value.startupAfterInstalled);
}

void ns::to_json(nlohmann::json& j, const ns::TarsicPackage& value)
{
    // Size and flag go out by their member types, so a size read from "500" is written as the
    // number 500.
    ns::rec::writeFields(j, value, NS_FIELDS_OF(TarsicPackage));
}
NS_APPEND_JSON_FROM_FIELDS(TarsicPackage);

// totalSize follows the same rule as a package's size and is therefore left to from_json.
NS_FIELDS(VerifyInfo, NS_FIELD(version, optional), NS_FIELD(totalSize, none),
    NS_FIELD(description, optional), NS_FIELD(packetType, optional),
    NS_FIELD(executionType, optional), NS_FIELD(createdDate, optional),
    NS_FIELD(packages, optional));

void ns::from_json(const nlohmann::json& j, ns::VerifyInfo& value)
{
    ns::rec::readFields<ns::rec::Family::absentFails>(j, value, NS_FIELDS_OF(VerifyInfo));
    readPackageSize(j, ns::keys::totalSize, value.totalSize);
}

void ns::to_json(nlohmann::json& j, const ns::VerifyInfo& value)
{
    ns::rec::writeFields(j, value, NS_FIELDS_OF(VerifyInfo));
}
NS_APPEND_JSON_FROM_FIELDS(VerifyInfo);

NS_RECORD(UpdateVerifyData, absentFails, NS_FIELD(sn, optional), NS_FIELD(verifyInfo, optional));

// The fields of TarsicPackage without isUpgradeAppAfterOS. The two tables are separate, so a new
// common field has to be added to both.
NS_FIELDS(KaplorTarsicPackage, NS_FIELD(type, optional), NS_FIELD(version, optional),
    NS_FIELD(name, optional), NS_FIELD(identifier, optional), NS_FIELD(size, none),
    NS_FIELD(startupAfterInstalled, none), NS_FIELD(supportedProducts, optional),
    NS_FIELD(supportedPlatforms, optional));

void ns::from_json(const nlohmann::json& j, ns::KaplorTarsicPackage& value)
{
    ns::rec::readFields<ns::rec::Family::absentFails>(j, value, NS_FIELDS_OF(KaplorTarsicPackage));
    readPackageSize(j, ns::keys::size, value.size);
    readStartFlag(j, ns::keys::startupAfterInstalled, value.startupAfterInstalled);
}

void ns::to_json(nlohmann::json& j, const ns::KaplorTarsicPackage& value)
{
    ns::rec::writeFields(j, value, NS_FIELDS_OF(KaplorTarsicPackage));
}
NS_APPEND_JSON_FROM_FIELDS(KaplorTarsicPackage);

NS_FIELDS(KaplorVerifyInfo, NS_FIELD(version, optional), NS_FIELD(totalSize, none),
    NS_FIELD(description, optional), NS_FIELD(packetType, optional),
    NS_FIELD(executionType, optional), NS_FIELD(createdDate, optional),
    NS_FIELD(packages, optional));

void ns::from_json(const nlohmann::json& j, ns::KaplorVerifyInfo& value)
{
    // Each entry of "packages" passes through the reader of KaplorTarsicPackage, so text sizes and
    // flags are accepted inside the list too.
    ns::rec::readFields<ns::rec::Family::absentFails>(j, value, NS_FIELDS_OF(KaplorVerifyInfo));
    readPackageSize(j, ns::keys::totalSize, value.totalSize);
}

void ns::to_json(nlohmann::json& j, const ns::KaplorVerifyInfo& value)
{
    ns::rec::writeFields(j, value, NS_FIELDS_OF(KaplorVerifyInfo));
}
NS_APPEND_JSON_FROM_FIELDS(KaplorVerifyInfo);

NS_RECORD(
    KaplorUpdateVerifyData, absentFails, NS_FIELD(sn, optional), NS_FIELD(verifyInfo, optional));

NS_RECORD(UpdatePackageDescription, absentFails, NS_FIELD(description, optional),
    NS_FIELD(version, optional), NS_FIELD(versionCode, optional));

NS_FIELDS(UpdatePackageUploadProgress, NS_FIELD(status, none), NS_FIELD(bytesSent, optional),
    NS_FIELD(bytesTotal, optional));

void ns::from_json(const nlohmann::json& j, ns::UpdatePackageUploadProgress& value)
{
    // The status is read before the table, so {"status": true, "bytesSent": 5} throws with the
    // byte counts still untouched.
    readStatus(j, ns::keys::status, value.status);
    ns::rec::readFields<ns::rec::Family::absentFails>(
        j, value, NS_FIELDS_OF(UpdatePackageUploadProgress));
}

void ns::to_json(nlohmann::json& j, const ns::UpdatePackageUploadProgress& value)
{
    ns::rec::writeFields(j, value, NS_FIELDS_OF(UpdatePackageUploadProgress));
}
NS_APPEND_JSON_FROM_FIELDS(UpdatePackageUploadProgress);

NS_FIELDS(UpdateStatus, NS_FIELD(status, none), NS_FIELD(version, optional),
    NS_FIELD(packageType, optional), NS_FIELD(packageName, optional), NS_FIELD(time, optional));

void ns::from_json(const nlohmann::json& j, ns::UpdateStatus& value)
{
    // Read first for the same reason as in UpdatePackageUploadProgress: a refused status leaves
    // the whole record as it was.
    readStatus(j, ns::keys::status, value.status);
    ns::rec::readFields<ns::rec::Family::absentFails>(j, value, NS_FIELDS_OF(UpdateStatus));
}

void ns::to_json(nlohmann::json& j, const ns::UpdateStatus& value)
{
    ns::rec::writeFields(j, value, NS_FIELDS_OF(UpdateStatus));
}
NS_APPEND_JSON_FROM_FIELDS(UpdateStatus);

// The key constant zhCn stands for "zh-cn", which could not be a C++ name because of its hyphen.
NS_RECORD(UpgradeDescription, absentFails, NS_FIELD_KEY(zhCn, zhCn, optional),
    NS_FIELD(jp, optional), NS_FIELD(es, optional), NS_FIELD(kp, optional), NS_FIELD(fr, optional));

NS_RECORD(TarsicUpdateConditions, absentFails, NS_FIELD(start, optional), NS_FIELD(corn, optional),
    NS_FIELD(end, optional));

// Unlike in a package, size and the start flags are read by the table itself, so a flag sent as
// the text "true" is refused here.
NS_RECORD(TarsicUpdateTask, absentFails, NS_FIELD(packageType, optional),
    NS_FIELD(version, optional), NS_FIELD(executionType, optional), NS_FIELD(size, optional),
    NS_FIELD(md5, optional), NS_FIELD(updateType, optional),
    NS_FIELD(startupAfterInstalled, optional), NS_FIELD(startupAfterBoot, optional),
    NS_FIELD(source, optional), NS_FIELD(checkFeasibility, optional));

NS_RECORD(TarsicUpdateData, absentFails, NS_FIELD(type, optional), NS_FIELD(isLocal, optional),
    NS_FIELD(source, optional), NS_FIELD(tasks, optional));

// The one record here with required keys; without "sn" or "taskInfo" the read fails.
NS_RECORD(TarsicUpdateDataInfo, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(TarsicUpdateInfo, absentFails, NS_FIELD(sn, optional), NS_FIELD(filePath, optional));

NS_RECORD(VersionInfo, absentFails, NS_FIELD(packageName, optional));
