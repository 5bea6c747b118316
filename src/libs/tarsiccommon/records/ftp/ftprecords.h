#pragma once

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

// The records of one FTP transfer between the PC and a terminal: its parameters, a folder
// listing and the progress of a running transfer.

// The kind of a transferred file; the update module tells app packages from system packages by
// it. Other transfers keep 0.
enum FtpFileTag : std::int32_t {
    FTP_FILE_APP = 2,
    FTP_FILE_SYSTEM = 3,
};

namespace ns {

// The file of a transfer (name without folder) and its kind.
struct FtpFileInfo {
    std::string fileName;
    FtpFileTag tag = static_cast<FtpFileTag>(0);
};

// The parameters of one transfer. The FTP address is "ftp://" + hostIp + ":" + port +
// remotePath; the log-in password is derived from sn, never passed.
struct FtpParam {
    std::string hostIp;
    std::int32_t port = 0;
    std::string username;
    std::string sn;
    std::string remotePath;
    std::string localPath;
    FtpFileInfo fileInfo;
};

// One plain file of a terminal folder listing (64-bit size: media files can pass 2 GiB).
struct FileInfo {
    std::string name;
    std::int64_t size = 0;
};

// The plain files of one terminal folder, in listing order.
struct FileInfos {
    std::vector<FileInfo> fileInfos;
};

// Bytes moved so far and the expected total of a transfer (0 while unknown).
struct Progress {
    std::int64_t m_curBytes = 0;
    std::int64_t m_totalBytes = 0;
};

// tag is read from any JSON number (a fraction truncated), never from a boolean.
NS_DECLARE_JSON(FtpFileInfo);
// Every key is required: the text put reports on success always reads back.
NS_DECLARE_JSON(FtpParam);
NS_DECLARE_JSON(FileInfo);
NS_DECLARE_JSON(FileInfos);
// Written only (progress snapshots in logs and replies).
NS_DECLARE_WRITER(Progress);

} // namespace ns
