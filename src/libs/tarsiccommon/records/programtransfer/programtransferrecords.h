#pragma once

// Program transfer: the program and media paths, the host's start and stop requests, the
// program description sent to a terminal and the terminal's answer, byte counts, play-solution
// files and items, and a few small request records (a file path, a kind text, a signature).

#include "records/engine/recorddecl.h"
#include "records/font/fontrecords.h"
#include "records/placement/placementrecords.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ns {

// The program file to send and the paths of its media files.
struct SendProgramFilePaths {
    std::string programPath;
    std::map<std::string, std::string> mediasPath;
};
NS_DECLARE_JSON(SendProgramFilePaths);

// The host's request of startTransferProgram; every key is read only when present, the two
// play flags from any number or boolean (true when not 0).
struct StartTransferProgram {
    std::string sn;
    std::string iconPath;
    std::string iconName;
    SendProgramFilePaths sendProgramFilePaths;
    std::string programName;
    std::string deviceIdentifier;
    bool startPlayAfterTransferred = false;
    bool insertPlay = false;
    std::string localFontPath;
    std::vector<UpdateFontInfo> fonts;
};
NS_DECLARE_JSON(StartTransferProgram);

// The host's request to stop a running transfer by its name.
struct StopFunctionData {
    std::string sn;
    std::string type;
};
NS_DECLARE_JSON(StopFunctionData);

// The host's request of stopProgramTransfer.
struct StopProgramTransfer {
    std::string sn;
    std::string programName;
};
NS_DECLARE_JSON(StopProgramTransfer);

// A stop request for an update.
struct StopUpdateInfo {
    std::string sn;
};
NS_DECLARE_JSON(StopUpdateInfo);

// The bytes sent so far and the total bytes of a file transfer.
struct TransferFileInfo {
    std::int64_t bytesSent = 0;
    std::int64_t bytesTotal = 0;
};
NS_DECLARE_JSON(TransferFileInfo);

// The name and identifier of a play solution.
struct Solutions {
    std::string name;
    std::string identifier;
};
NS_DECLARE_JSON(Solutions);

// A program transfer. "source" is the caller's source as a plain number here; "totalSize" (the
// media bytes) is 64-bit, so that programs over 4 GiB keep their size.
struct TransferProgram {
    std::string deviceIdentifier;
    std::int64_t totalSize = 0;
    std::string type;
    std::int32_t source = 0;
    bool local = false;
    Solutions solutions;
};
NS_DECLARE_JSON(TransferProgram);

struct TransferProgramInfo {
    std::string sn;
    TransferProgram transferProgram;
};
NS_DECLARE_JSON(TransferProgramInfo);

// The program entry of a terminal's answer to a transfer request.
struct AppliedInfos {
    std::string name;
    std::string identifier;
    std::string uploadUrl;
    std::int32_t statusCode = 0;
    std::int32_t source = 0;
};
NS_DECLARE_JSON(AppliedInfos);

// One storage folder of a terminal; the sizes are 64-bit.
struct DirectoryInfos {
    std::string type;
    std::int64_t availableSize = 0;
    std::int64_t criticalSize = 0;
    std::string directoryUrl;
    std::int64_t reserveSize = 0;
    std::int64_t totalSize = 0;
};
NS_DECLARE_JSON(DirectoryInfos);

// A terminal's answer to a transfer request ("canTranster", so spelled).
struct TransferProgramResponseData {
    bool canTranster = false;
    std::string uploadMediaUrl;
    AppliedInfos appliedInfos;
    std::vector<DirectoryInfos> directoryInfos;
};
NS_DECLARE_JSON(TransferProgramResponseData);

// A file of a program plan and its MD5 sum.
struct SolutionFileInfo {
    std::string fileName;
    std::string md5;
};
NS_DECLARE_JSON(SolutionFileInfo);

// The kind and platform of the caller that made a program plan.
struct SourceInfo {
    std::int32_t type = 0;
    std::int32_t platform = 0;
};
NS_DECLARE_JSON(SourceInfo);

// One item of a play solution: its number, name, rectangle and stacking order.
struct TaskItem {
    std::int32_t id = 0;
    std::string name;
    DisplayRect layout;
    std::int32_t zOrder = 0;
};
NS_DECLARE_JSON(TaskItem);

// The host's request of getFileMD5.
struct SignalFilePath {
    std::string filePath;
};
NS_DECLARE_JSON(SignalFilePath);

// A kind text alone.
struct Type {
    std::string type;
};
NS_DECLARE_JSON(Type);

// The signature of a signed web request (written only).
struct Sign {
    std::string sign;
    std::string time;
};
NS_DECLARE_WRITER(Sign);

} // namespace ns
