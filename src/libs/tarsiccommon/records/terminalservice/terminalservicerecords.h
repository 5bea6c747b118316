#pragma once

// Terminal services and files: starting and stopping a service, removing an app, USB
// authentication, reading entries of zip archives, uploading a terminal log, and a user's
// feedback.

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// The service to start or stop.
struct ServiceName {
    std::string serviceName;
};
NS_DECLARE_JSON(ServiceName);

// The host's request of startService and stopService; every key is read only when present.
struct SerciveData {
    std::string sn;
    ServiceName taskInfo;
};
NS_DECLARE_JSON(SerciveData);

// The host's app-removal request.
struct UninstalllAppInfo {
    std::string sn;
    std::string packageName;
};
NS_DECLARE_JSON(UninstalllAppInfo);

// A single switch.
struct Enable {
    bool enable = false;
};
NS_DECLARE_JSON(Enable);

// The host's USB-authentication request.
struct USBAuthenticData {
    std::string sn;
    Enable taskInfo;
};
NS_DECLARE_JSON(USBAuthenticData);

// A USB-authentication state with its order number.
struct USBAuthenticInfo {
    bool enable = false;
    std::int32_t orderId = 0;
};
NS_DECLARE_JSON(USBAuthenticInfo);

// The zip archives to open and the names of the entries to read from them.
struct UnzipJsonContentData {
    std::vector<std::string> zipFilePaths;
    std::vector<std::string> dFileNames;
};
NS_DECLARE_JSON(UnzipJsonContentData);

// A user's feedback ("emailOrphone", so spelled).
struct UpLoadUserInfo {
    std::string platform;
    std::string title;
    std::string content;
    std::string file;
    std::string emailOrphone;
};
NS_DECLARE_JSON(UpLoadUserInfo);

// The host's request of uploadTerminalLog.
struct UploadTerminalLogData {
    std::string sn;
    std::string fileName;
    std::string filePath;
};
NS_DECLARE_JSON(UploadTerminalLogData);

} // namespace ns
