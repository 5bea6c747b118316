#pragma once

// Feedback as the SDK sends it to the feedback service, the replies of the feedback and log
// services, the switch that stops a running feedback upload, and the host's request for a
// terminal's logs.

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One attachment as the feedback service stores it: file type and cloud path. Written only.
struct AttachedsInfo {
    std::string type;
    std::string dir;
};
NS_DECLARE_WRITER(AttachedsInfo);

// The feedback sent to the feedback service. Written only.
struct FeedBackUploadInfo {
    std::string description;
    std::string contact;
    std::vector<AttachedsInfo> attacheds;
};
NS_DECLARE_WRITER(FeedBackUploadInfo);

// A reply of the feedback and log services; data is a text (the log link).
struct FeedBackResult {
    std::string logid;
    std::int32_t status = 0;
    std::string data;
};
NS_DECLARE_JSON(FeedBackResult);

// Stops (true) the running feedback file upload.
struct FeedBackState {
    bool state = false;
};
NS_DECLARE_JSON(FeedBackState);

// The host's request for a terminal's logs, packed into filePath + "/" + fileName + ".zip".
struct DownloadTerminalLogData {
    std::string sn;
    std::string fileName;
    std::string filePath;
};
NS_DECLARE_JSON(DownloadTerminalLogData);

} // namespace ns
