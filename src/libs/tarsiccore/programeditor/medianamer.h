#pragma once

#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccore_global.h"

#include <string>
#include <unordered_map>

// Names media files as a terminal stores them: the MD5 of the content, ".", and the local
// file's extension. Digests come from the store's path-to-MD5 cache (TarsicCommon::getFileMD5
// hashes a file only when the cache lacks its path) and are kept for the life of the object,
// so one program write hashes and looks up each file once however many widgets use it.
class TARSIC_EXPORT MediaNamer {
public:
    explicit MediaNamer(TarsicCommon& common);

    // "" for an empty path or a file that cannot be read.
    const std::string& md5(const std::string& path);
    // md5(path) + "." + the text after the last "." of the file name (the whole file name when
    // it has no "."; the file name is the text after the last "/").
    std::string mediaName(const std::string& path);
    // Size in bytes, 0 for an empty path or a missing file.
    long size(const std::string& path);

private:
    TarsicCommon& m_common;
    std::unordered_map<std::string, std::string> m_digests;
    std::unordered_map<std::string, long> m_sizes;
};
