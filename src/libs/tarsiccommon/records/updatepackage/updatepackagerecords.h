#pragma once

// Update packages: the description of a package and of its player-product form, the host's
// verify requests, upload progress and update state, the per-language upgrade description, and
// the update tasks a terminal is asked to install.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace ns {

// The state of an update-package upload.
enum UpdatePackageStatus : std::int32_t {
    UPDATE_PACKAGE_TRANSFER_STARTED = 0,
    UPDATE_PACKAGE_UPLOADING = 1,
    UPDATE_PACKAGE_UPLOADED = 2,
};

// One package of an update package's description. "size" is read from an integer or from a
// text holding one, "startupAfterInstalled" from a boolean or the text "true"; both are written
// as an integer and a boolean.
struct TarsicPackage {
    std::string type;
    std::string version;
    std::string name;
    std::string identifier;
    std::int64_t size = 0;
    bool startupAfterInstalled = false;
    std::string isUpgradeAppAfterOS;
    std::list<std::string> supportedProducts;
    std::list<std::string> supportedPlatforms;
};
NS_DECLARE_JSON(TarsicPackage);

// The description of an update package; "totalSize" is read as "size" is.
struct VerifyInfo {
    std::string version;
    std::int64_t totalSize = 0;
    std::string description;
    std::string packetType;
    std::string executionType;
    std::string createdDate;
    std::list<TarsicPackage> packages;
};
NS_DECLARE_JSON(VerifyInfo);

struct UpdateVerifyData {
    std::string sn;
    VerifyInfo verifyInfo;
};
NS_DECLARE_JSON(UpdateVerifyData);

// One package of a player-product update; it has no "isUpgradeAppAfterOS".
struct KaplorTarsicPackage {
    std::string type;
    std::string version;
    std::string name;
    std::string identifier;
    std::int64_t size = 0;
    bool startupAfterInstalled = false;
    std::list<std::string> supportedProducts;
    std::list<std::string> supportedPlatforms;
};
NS_DECLARE_JSON(KaplorTarsicPackage);

struct KaplorVerifyInfo {
    std::string version;
    std::int64_t totalSize = 0;
    std::string description;
    std::string packetType;
    std::string executionType;
    std::string createdDate;
    std::list<KaplorTarsicPackage> packages;
};
NS_DECLARE_JSON(KaplorVerifyInfo);

struct KaplorUpdateVerifyData {
    std::string sn;
    KaplorVerifyInfo verifyInfo;
};
NS_DECLARE_JSON(KaplorUpdateVerifyData);

// A package's description, version and version code.
struct UpdatePackageDescription {
    std::string description;
    std::string version;
    std::string versionCode;
};
NS_DECLARE_JSON(UpdatePackageDescription);

// The progress of an update-package upload. "status" is read from a number only.
struct UpdatePackageUploadProgress {
    UpdatePackageStatus status = UPDATE_PACKAGE_TRANSFER_STARTED;
    std::int64_t bytesSent = 0;
    std::int64_t bytesTotal = 0;
};
NS_DECLARE_JSON(UpdatePackageUploadProgress);

// The state of an update; "status" is read from a number only.
struct UpdateStatus {
    UpdatePackageStatus status = UPDATE_PACKAGE_TRANSFER_STARTED;
    std::string version;
    std::string packageType;
    std::string packageName;
    std::string time;
};
NS_DECLARE_JSON(UpdateStatus);

// An upgrade's description in five languages.
struct UpgradeDescription {
    std::string zhCn;
    std::string jp;
    std::string es;
    std::string kp;
    std::string fr;
};
NS_DECLARE_JSON(UpgradeDescription);

// The start and end of an update task's time window and its cron texts (key "corn").
struct TarsicUpdateConditions {
    std::string start;
    std::vector<std::string> corn;
    std::string end;
};
NS_DECLARE_JSON(TarsicUpdateConditions);

// One package to install. "source" is a text here; the conditions are filled by no key.
struct TarsicUpdateTask {
    std::string packageType;
    std::string version;
    std::string executionType;
    std::int64_t size = 0;
    std::string md5;
    std::string updateType;
    bool startupAfterInstalled = false;
    bool startupAfterBoot = false;
    std::vector<TarsicUpdateConditions> conditions;
    std::string source;
    bool checkFeasibility = false;
};
NS_DECLARE_JSON(TarsicUpdateTask);

// The update to run: its kind, whether it is local, the caller's source and the packages.
struct TarsicUpdateData {
    std::string type;
    bool isLocal = false;
    Source source;
    std::vector<TarsicUpdateTask> tasks;
};
NS_DECLARE_JSON(TarsicUpdateData);

// The host's request of startUploadApkCore.
struct TarsicUpdateDataInfo {
    std::string sn;
    TarsicUpdateData taskInfo;
};
NS_DECLARE_JSON(TarsicUpdateDataInfo);

// The host's request of updateApp and updateOS: the terminal and the package's path.
struct TarsicUpdateInfo {
    std::string sn;
    std::string filePath;
};
NS_DECLARE_JSON(TarsicUpdateInfo);

// An app's package name.
struct VersionInfo {
    std::string packageName;
};
NS_DECLARE_JSON(VersionInfo);

} // namespace ns
