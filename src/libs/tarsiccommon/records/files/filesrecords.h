#pragma once

// Files and folders of a terminal and of the PC: a file name, a list of paths, the file
// operations of the file manager, the result of a search by file type, a log download and the
// download of several terminal files at once.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ns {

// Names one file (the receiving-card file to apply).
struct FileName {
    std::string fileName;
};
NS_DECLARE_JSON(FileName);

// A list of file paths.
struct FilePath {
    std::vector<std::string> filePath;
};
NS_DECLARE_JSON(FilePath);

// The host's request of a file operation: the terminal and the file's location.
struct FileManagerData {
    std::string sn;
    HostData data;
};
NS_DECLARE_JSON(FileManagerData);

// Every file found by a search by file type.
struct AllFiles {
    std::vector<std::string> files;
};
NS_DECLARE_JSON(AllFiles);

// One file of a terminal's log download.
struct DownloadFileInfo {
    std::string path;
    std::string fileName;
    std::int32_t size = 0;
    std::string localPath;
};
NS_DECLARE_JSON(DownloadFileInfo);

// The files of a terminal's log download.
struct DownloadFileInfos {
    std::vector<DownloadFileInfo> data;
};
NS_DECLARE_JSON(DownloadFileInfos);

// The host's request to fetch several terminal files: terminal path -> local file name.
struct DownLoadFiles {
    std::string sn;
    std::string downLoadDirectoryPath;
    std::map<std::string, std::string> remotePathsAndFileNames;
    std::string fileType;
};
NS_DECLARE_JSON(DownLoadFiles);

// The outcome of one file of that download.
struct DownLoadFilesResult {
    std::string path;
    bool isDownloadSuccess = false;
};
NS_DECLARE_JSON(DownLoadFilesResult);

// The outcomes of that download, in download order.
struct DownLoadFilesResultData {
    std::vector<DownLoadFilesResult> data;
};
NS_DECLARE_JSON(DownLoadFilesResultData);

// A serial number, for the available-storage query.
struct GetAvailableStorageDataInfo {
    std::string sn;
};
NS_DECLARE_JSON(GetAvailableStorageDataInfo);

// A play-log path reply: the log files and their address.
struct GetPlaylogPathResponse {
    std::vector<std::string> logList;
    std::string url;
};
NS_DECLARE_JSON(GetPlaylogPathResponse);

} // namespace ns
