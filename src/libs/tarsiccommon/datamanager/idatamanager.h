#pragma once

#include "datamanager/tarsicfieldname.h"
#include "tarsiccommon_global.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The local store as the feature modules see it. Values are UTF-8 text; booleans are stored as
// "1"/"0" (only "1" reads as true), integers as decimal text (unparsable text reads as 0).
// Every write answers true only when its value is stored (committed); false when the store is
// closed, refused the write (a full disk, a read-only file, a lock held past the busy bound) or
// the field is unknown, and nothing of it is stored then. Getters give "", false, 0 or an empty
// list when nothing could be read (tryGetString tells a failed read from an absent value);
// failures go to the log. Every operation is safe from any thread.
class TARSICCOMMON_EXPORT IDataManager {
public:
    virtual ~IDataManager();

    // commonconfig: one row of settings.
    virtual bool setString(TarsicFieldName field, const std::string& value) = 0;
    virtual const std::string getString(TarsicFieldName field) = 0;
    // The setting, "" when none is stored, nothing when the store could not be read. This
    // default cannot tell and answers getString.
    virtual std::optional<std::string> tryGetString(TarsicFieldName field);

    // terminalinfo: one row per terminal serial number.
    virtual bool setBoolWithSN(const std::string& sn, TarsicFieldName field, bool value) = 0;
    virtual bool setIntWithSN(const std::string& sn, TarsicFieldName field, int value) = 0;
    virtual bool setStringWithSN(
        const std::string& sn, TarsicFieldName field, const std::string& value)
        = 0;
    // Several fields of one terminal at once; put TarsicFieldName::sn with the same serial
    // number into the map, the row is inserted from the map when the terminal has none.
    virtual bool setMapValueFromSN(
        const std::string& sn, const std::map<TarsicFieldName, std::string>& fields)
        = 0;
    // One map per terminal row, from column name (see DataManager::getField) to text.
    virtual std::list<std::map<std::string, std::string>> getAllDataFromSNTable() = 0;
    virtual bool getBoolFromSN(const std::string& sn, TarsicFieldName field) = 0;
    virtual std::int64_t getIntFromSN(const std::string& sn, TarsicFieldName field) = 0;
    virtual const std::string getStringFromSN(const std::string& sn, TarsicFieldName field) = 0;
    // The empty serial number deletes every terminal row. True when no such row is left.
    virtual bool deleteDataFromSN(const std::string& sn) = 0;

    // programinfo: one row per program, keyed by the ID in decimal.
    virtual bool setStringWithProgramID(
        std::int64_t id, TarsicFieldName field, const std::string& value)
        = 0;
    virtual const std::string getStringFromProgramID(std::int64_t id, TarsicFieldName field) = 0;
    // True when the program has no row any more.
    virtual bool deleteDataFromProgramID(std::int64_t id) = 0;
    // The largest stored program ID, 0 when there is none.
    virtual std::int64_t getMaxProgramID() = 0;

    // mediainfo: the MD5 digest of a media file, keyed by its path as the caller passes it.
    virtual bool setMD5WithMediaPath(const std::string& path, const std::string& md5) = 0;
    virtual const std::string getMD5FromMediaPath(const std::string& path) = 0;
    virtual bool deleteDataFromMediaPath(const std::string& path) = 0;

    // RegistrationLoginForm: the cloud account, one row (fields CloudUserName .. CloudToken).
    // Deleting empties the five fields; the row stays.
    virtual bool deleteRegistrationLoginForm() = 0;
    virtual const std::string clouldGetString(TarsicFieldName field) = 0;
    virtual bool clouldSetString(TarsicFieldName field, const std::string& value) = 0;

    // One cell of a batch: a field of the program row programId, or a common setting when
    // programId is commonSetting.
    struct StoreWrite {
        static constexpr std::int64_t commonSetting = -1;
        std::int64_t programId = commonSetting;
        TarsicFieldName field = TarsicFieldName::PLAYLIST;
        std::string value;
    };
    // Writes every cell or none: true when all were stored. The store's own version runs them in
    // one transaction and reads each cell back before it commits, so a locked or damaged file
    // leaves the rows as they were. This default writes them one by one and cannot tell.
    virtual bool writeBatch(const std::vector<StoreWrite>& writes);

    enum class StoreResult { stored, missing, failed };
    // Changes fields of a program that is stored, in one transaction: missing (nothing written)
    // when the program has no row, so that a change racing a deletion never brings the program
    // back. This default cannot tell and writes the fields one by one.
    virtual StoreResult updateProgram(
        std::int64_t id, const std::map<TarsicFieldName, std::string>& fields);
    // Stores a new program under the ID after the largest stored one, choosing the ID and writing
    // the cells (cellsOf(id), every cell of that program) in one transaction that holds the
    // file's write lock: two processes on one file never get the same ID. The new ID; 0 when the
    // store did not take it, -1 when the largest stored ID is largestId already.
    virtual std::int64_t createProgram(
        const std::function<std::vector<StoreWrite>(std::int64_t id)>& cellsOf,
        std::int64_t largestId);
};
