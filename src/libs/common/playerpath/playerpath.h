#pragma once

#include "zlcommon_global.h"

#include <QString>

#include <string>
#include <vector>

// Folder and file helpers of the core's own folders (log, database, usage records).
class ZLCOMMON_EXPORT PlayerPath {
public:
    // True when the folder exists, else the result of creating it with its parents.
    static bool createDir(const std::string& folder);
    static bool createDir(const QString& folder);
    // The result of removing the file (false when there is none).
    static bool deleteFile(const std::string& path);
    // Names of the readable plain "*.json" files (any case) of the folder, which ends in
    // "/", sorted by name.
    static std::vector<std::string> getFileName(const std::string& folder);
    // UTF-8 text in the local 8-bit encoding ("?" for what it cannot hold), cut at the
    // first NUL.
    static std::string toLocal8Bit(const std::string& text);
};
