#pragma once

// Files on the terminal and their transfer: progress with its state, the host's file query,
// entries read from an archive, and the addresses of uploaded and running logs.

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// Bytes moved so far and in total, with the transfer state (an FtpProgressStatus value).
// Written only.
struct ProgressWithStatus {
    std::int64_t m_curBytes = 0;
    std::int64_t m_totalBytes = 0;
    std::int32_t status = 0;
};
NS_DECLARE_WRITER(ProgressWithStatus);

// The host's file query: the folders to search, the file kinds, and the page of the answer.
// Every key is optional on reading.
struct QueryFileByType {
    std::vector<std::string> paths;
    std::vector<std::string> types;
    std::int32_t pageIndex = 0;
    std::int32_t pageSize = 0;
};
NS_DECLARE_JSON(QueryFileByType);

// Archive entries that were read and their contents.
struct ReadZipFileContent {
    std::vector<std::string> zipFilePaths;
    std::vector<std::string> zipFileContents;
};
NS_DECLARE_JSON(ReadZipFileContent);

// The cloud link of an uploaded terminal log and its state.
struct LogLinkData {
    std::string url;
    std::int32_t status = 0;
};
NS_DECLARE_JSON(LogLinkData);

// Two addresses of a running log: a general one and one of a zip archive.
struct RunningLogInfo {
    std::string generalUrl;
    std::string zipUrl;
};
NS_DECLARE_JSON(RunningLogInfo);

} // namespace ns
