#pragma once

#include "errortext/errortext.h"
#include "sidefile/sidefile.h"
#include "tarsiccore_global.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QuaZip;

// One zip archive of log files, written entry by entry (so that packing can follow a download
// file by file) into a side file of its own (SideFile), and renamed over its final name only
// when it is complete and the caller still wants it: a failed or stopped packing never leaves a
// partial archive under the final name, and an older archive of that name stays until a
// complete one replaces it in one step. An archive that is not finished is removed when the
// object goes.
class TARSIC_EXPORT LogArchive {
public:
    explicit LogArchive(std::string archive);
    ~LogArchive();
    LogArchive(const LogArchive&) = delete;
    LogArchive& operator=(const LogArchive&) = delete;

    // Creates the side file. False with the reason in error.
    bool open(std::string& error);
    // Adds the file under the entry name ("logs/updatelog/a.log"). False with the reason.
    bool add(const std::string& file, const std::string& entryName, std::string& error);
    // Closes the archive and puts it in place: 0 and its size; ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED
    // when keep() said no (nothing left behind); ERR_COMPRESS_LOG_FAILED with the reason.
    TarsicError finish(const std::function<bool()>& keep, std::int64_t& size, std::string& error);

    // Packs a folder with its subfolders in one go, with the same guarantees.
    static TarsicError pack(const std::string& folder, const std::string& archive,
        const std::function<bool()>& keep, std::int64_t& size, std::string& error);

private:
    void discard();

    std::string m_archive;
    SideFile m_side;
    std::unique_ptr<QuaZip> m_zip;
    bool m_failed = false;
};
