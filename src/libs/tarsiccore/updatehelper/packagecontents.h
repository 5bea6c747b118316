#pragma once

#include "tarsiccore_global.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// The digests and archive entries of the update packages on the PC. A package's MD5 is
// computed once per (path, size, modification time), so repeated updates of a large package
// hash it once; an entry read from an archive is kept by the archive's digest and the entry's
// name. Failed reads are not kept: an archive that is fixed, or appears, is read again.
// Safe from any thread.
class TARSIC_EXPORT PackageContents {
public:
    // How reading one entry ended; the update operations answer 65314, 65315 and 65316 for
    // the three failures.
    enum ReadError {
        READ_OK = 0,
        READ_NO_FILE = 1, // the archive does not exist
        READ_BAD_ARCHIVE = 2, // no archive, or the entry cannot be read
        READ_EMPTY_ENTRY = 3,
    };
    struct Entry {
        ReadError error = READ_OK;
        std::string text;
    };

    // 32 lower-case hex digits; "" for a path that is no readable file.
    std::string digest(const std::string& path);
    Entry entry(const std::string& archive, const std::string& entryName);

    // How many times an archive was opened and a digest computed (tests and benchmarks).
    std::size_t archiveReads() const;
    std::size_t digestsComputed() const;

private:
    struct Digest {
        std::int64_t size = 0;
        std::int64_t modified = 0; // nanoseconds
        std::string md5;
    };
    mutable std::mutex m_mutex;
    std::map<std::string, Digest> m_digests; // by path
    std::map<std::string, std::string> m_entries; // by digest + "\n" + entry name
    std::size_t m_archiveReads = 0;
    std::size_t m_digestsComputed = 0;
};
