#pragma once

#include "zlcommon_global.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// File, folder, digest and zip helpers. Paths are UTF-8; where a folder and a name are
// joined, the caller passes the folder with its trailing "/". Failures come back in the
// result (false, "" or "error"), never as an exception.
class ZLCOMMON_EXPORT FileHelper {
public:
    // Packs the folder and all its subfolders into a new zip archive.
    static bool compressFile(const std::string& folder, const std::string& zipFile);
    // Removes every entry of the folder (which ends in "/") as a file; a subfolder cannot be
    // removed that way and makes the result false.
    static bool deleteAllFiles(const std::string& folder);
    // True when nothing is left at the path.
    static bool deleteFile(const std::string& path);
    static bool dirExist(const std::string& path);
    // A file or a folder.
    static bool fileExist(const std::string& path);
    // Outcome not reported; an existing target makes the rename fail.
    static void fileRename(const std::string& oldPath, const std::string& newPath);
    // Absolute paths of the folder's entries whose text after the last "." equals suffix.
    static std::vector<std::string> getFilesBySuffix(
        const std::string& folder, const std::string& suffix);
    // 32 lowercase hex digits, or "" when the file cannot be opened.
    static std::string getFileMD5Code(const std::string& path);
    // The same digest; a file that cannot be opened gives the digest of no data.
    static QString getFileMD5(const QString& path);
    static std::string getFileNameFromPath(const std::string& path);
    // Text before the last "/" and a "/" (C:/a/b.txt -> C:/a/, b.txt -> b.txt/).
    static std::string getFileParentPath(const std::string& path);
    // Size of the file at the path, 0 when there is none.
    static int64_t getFileSize(const std::string& path);
    // Every occurrence of oldText replaced by newText (case-sensitive).
    static std::string getNewPathRenameSuffix(
        const std::string& path, const std::string& oldText, const std::string& newText);
    // Creates the folder with its parents; true when the folder exists afterwards.
    static bool mkPath(const std::string& path);
    // The content in text mode (CR LF read as LF); "" when missing or unreadable.
    static std::string readFile(const std::string& path);
    // The content of one entry of a zip archive, or "error".
    static std::string readZipFile(const std::string& archive, const std::string& entry);
    // The path without the terminal's log root "/sdcard/quil/tarsic_terminal/" (only its
    // length is used); "" for a path that is not longer.
    static std::string spliteChildLogName(const std::string& remotePath);
    // Extracts the whole archive into folder. Entries that would land outside the folder
    // (a ".." name, an absolute name, a link leading out, a folder or file behind such a link)
    // are refused and logged. Each file is written aside and renamed onto its name, so a name
    // holds a whole entry or what it held before. True only when every entry was extracted;
    // otherwise errorText names the first entry that was refused or failed (a full disk, a
    // damaged entry), and what came out whole stays.
    static bool unzipFile(const std::string& archive, const std::string& folder,
        std::string& firstPath, std::string& errorText);
    // Creates or truncates the file and writes the text in the local 8-bit encoding.
    static bool writeFile(const QString& path, const QString& text);

    // Length of "/sdcard/quil/tarsic_terminal/".
    static constexpr size_t terminalLogRootLength = 29;
};
