#pragma once

#include "zlcommon_global.h"

#include <cstddef>
#include <string>

// A file written under a side name of its own, in the folder of its final name, and renamed onto
// that name only once every write and the close have succeeded: the final name holds either the
// whole new content or what it held before, never a part (a full disk, a short close). Two runs
// writing to one final name never share a side file. The side file is removed unless committed.
class ZLCOMMON_EXPORT SideFile {
public:
    explicit SideFile(std::string finalPath);
    ~SideFile();
    SideFile(const SideFile&) = delete;
    SideFile& operator=(const SideFile&) = delete;

    // Creates the side file (a new file, no link followed, mode 0666 less the umask).
    bool open();
    // Writes all of data; false on any failure (the file stays unusable until discarded).
    bool write(const char* data, std::size_t size);
    // Closes the side file and renames it onto the final name; false when either step fails,
    // in which case the side file is gone and the final name is as it was.
    bool commit();
    // Removes the side file; the final name is not touched.
    void discard();

    const std::string& finalPath() const { return m_finalPath; }
    const std::string& sidePath() const { return m_sidePath; }
    // What failed, with the system's text ("" while nothing failed).
    const std::string& error() const { return m_error; }

private:
    bool fail(const char* what, int error);

    std::string m_finalPath;
    std::string m_sidePath;
    std::string m_error;
    int m_fd = -1;
};
