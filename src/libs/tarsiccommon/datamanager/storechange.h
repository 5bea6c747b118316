#pragma once

#include "datamanager/storeread.h"
#include "datamanager/tarsicfieldname.h"
#include "tarsiccommon_global.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>

// The reads (StoreRead) and writes of one change of the local store (IDataManager::change), all
// inside the change's transaction. A read gives "" (or false, 0) for what is not stored; a
// statement that fails, read or write, makes the whole change fail with nothing of it stored, so a
// step need not check each call. Writes answer false when they did not run (an unknown field, a
// statement refused).
//
// Terminal and program records are changed only where they are stored: changeTerminal and
// changeProgram write nothing to a record that is gone (a deletion that came first stays).
// Only the operations that make a record (a search answer, a log-in, the host's own store of a
// terminal's values, a program's creation) use storeTerminal or createProgram.
// The media file a cached digest was made from: a digest answers only while the file has the
// same size and modification time.
struct MediaFile {
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0; // nanoseconds since the epoch
};

class TARSICCOMMON_EXPORT StoreChange : public StoreRead {
public:
    ~StoreChange() override;

    // commonconfig
    virtual bool setSetting(TarsicFieldName field, const std::string& value) = 0;

    // RegistrationLoginForm: the cloud account. clearCloud empties its five fields at once.
    virtual bool setCloud(TarsicFieldName field, const std::string& value) = 0;
    virtual bool clearCloud() = 0;

    // terminalinfo, by serial number (never empty).
    // Writes the fields into the terminal's row; false, with nothing written, when it has none.
    virtual bool changeTerminal(
        const std::string& sn, const std::map<TarsicFieldName, std::string>& fields)
        = 0;
    // Writes the fields into the terminal's row, making the row when it has none.
    virtual bool storeTerminal(
        const std::string& sn, const std::map<TarsicFieldName, std::string>& fields)
        = 0;
    // Deletes the terminal's row; true when no row of it is left.
    virtual bool deleteTerminal(const std::string& sn) = 0;

    // programinfo, by ID.
    // Writes the fields into the program's row; false, with nothing written, when it has none.
    virtual bool changeProgram(
        std::int64_t id, const std::map<TarsicFieldName, std::string>& fields)
        = 0;
    // Writes the fields of a program, making its row when it has none.
    virtual bool createProgram(
        std::int64_t id, const std::map<TarsicFieldName, std::string>& fields)
        = 0;
    virtual bool deleteProgram(std::int64_t id) = 0;

    // mediainfo: the MD5 digest of a media file by its path. setMD5 stores a digest that no
    // file vouches for (the cache does not answer with it); setMD5Of one made from file.
    virtual bool setMD5(const std::string& path, const std::string& md5) = 0;
    virtual bool setMD5Of(const std::string& path, const MediaFile& file, const std::string& md5)
        = 0;
    virtual bool deleteMD5(const std::string& path) = 0;
};
