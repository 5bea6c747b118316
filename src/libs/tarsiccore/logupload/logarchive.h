#pragma once

#include "errortext/errortext.h"
#include "tarsiccore_global.h"

#include <cstdint>
#include <functional>
#include <string>

// Packs a folder with its subfolders into one zip archive. The archive is written under a side
// name (archive + ".part") and renamed to its final name only when it is complete and the
// caller still wants it, so a failed or stopped packing never leaves a partial archive under
// the final name (an older archive of that name is replaced only by a complete one).
class TARSIC_EXPORT LogArchive {
public:
    // 0 and the archive's size; ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED when keep() said no after
    // packing (nothing left behind); ERR_COMPRESS_LOG_FAILED with the reason in error when the
    // archive could not be written or put in place.
    static TarsicError pack(const std::string& folder, const std::string& archive,
        const std::function<bool()>& keep, std::int64_t& size, std::string& error);

    static std::string sidePath(const std::string& archive) { return archive + ".part"; }
};
