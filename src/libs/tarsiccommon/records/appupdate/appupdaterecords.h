#pragma once

// Fonts, apps and update packages: the terminal's font upload folder, the app to stop or run,
// the online update query and download, the annex of an online update description, the
// program entry confirmed at the end of a transfer and the schedule file of a program.

#include "records/audiolist/audiolistrecords.h"
#include "records/engine/recorddecl.h"
#include "records/onlinepackage/onlinepackagerecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// The terminal's folder for font uploads; an empty folder ends the font update.
struct FontPath {
    std::string fontPath;
};
NS_DECLARE_READER(FontPath);

// The app to stop or to run, by package name.
struct ForceStopAppRequestInfo {
    std::string packageName;
};
NS_DECLARE_JSON(ForceStopAppRequestInfo);

// The host's request to stop or run an app on a terminal.
struct ForceStopAppInfo {
    std::string sn;
    ForceStopAppRequestInfo requestInfo;
};
NS_DECLARE_JSON(ForceStopAppInfo);

// The product whose online update description is fetched.
struct GetOnlineUpdatePackage {
    std::string productName;
};
NS_DECLARE_JSON(GetOnlineUpdatePackage);

// An update package to download: where from, the local ".tupak" path and its expected MD5.
struct DownloadOnlineFileData {
    std::string url;
    std::string address;
    std::string md5;
};
NS_DECLARE_JSON(DownloadOnlineFileData);

// The annex of an online update description. totalSize is a text; packages is one package.
struct AnnexesDescription {
    std::vector<std::string> commonSupportedProducts;
    std::string description;
    std::string totalSize;
    std::string executionType;
    std::string version;
    std::string createdDate;
    std::string packetType;
    OnlinePackage packages;
};
NS_DECLARE_JSON(AnnexesDescription);

// The program entry of the request that ends a program transfer.
struct ConfirmedInfos {
    std::string identifier;
    std::string name;
    std::string planListUrl;
    std::string thumbnailUrl;
    bool isSupportMd5Checkout = false;
    std::int32_t source = 0;
};
NS_DECLARE_JSON(ConfirmedInfos);

// The schedule file of a program: its time constraints.
struct ConstraintFileInfo {
    std::vector<ConstraintInfo> constraints;
};
NS_DECLARE_JSON(ConstraintFileInfo);

} // namespace ns
