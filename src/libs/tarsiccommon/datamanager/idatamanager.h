#pragma once

#include "datamanager/storechange.h"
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
// Getters give "", false, 0 or an empty list when nothing could be read (tryGetString tells a
// failed read from an absent value); failures go to the log. Every operation is safe from any
// thread.
//
// There is one way to write: change() runs a step that reads and writes through a StoreChange,
// all inside one transaction that holds the file's write lock, so that what the step read is
// still what is stored when its writes land, in this process and in any other on the same file.
// A module never writes a value it read by an earlier call, and builds what it answers from
// several stored values inside one read().
class TARSICCOMMON_EXPORT IDataManager {
public:
    virtual ~IDataManager();

    // commonconfig: one row of settings.
    virtual const std::string getString(TarsicFieldName field) = 0;
    // The setting, "" when none is stored, nothing when the store could not be read. This
    // default cannot tell and answers getString.
    virtual std::optional<std::string> tryGetString(TarsicFieldName field);

    // terminalinfo: one row per terminal serial number.
    // One map per terminal row, from column name (see DataManager::getField) to text.
    virtual std::list<std::map<std::string, std::string>> getAllDataFromSNTable() = 0;
    virtual bool getBoolFromSN(const std::string& sn, TarsicFieldName field) = 0;
    virtual std::int64_t getIntFromSN(const std::string& sn, TarsicFieldName field) = 0;
    virtual const std::string getStringFromSN(const std::string& sn, TarsicFieldName field) = 0;

    // programinfo: one row per program, keyed by the ID in decimal.
    virtual const std::string getStringFromProgramID(std::int64_t id, TarsicFieldName field) = 0;
    // The largest stored program ID, 0 when there is none.
    virtual std::int64_t getMaxProgramID() = 0;

    // mediainfo: the MD5 digest of a media file, keyed by its path as the caller passes it.
    virtual const std::string getMD5FromMediaPath(const std::string& path) = 0;
    // The digest stored by StoreChange::setMD5Of for the file as it is now (same size and
    // modification time); "" for another file, a digest of no file, or none. This default
    // keeps none.
    virtual std::string getMD5Of(const std::string& path, const MediaFile& file);

    // RegistrationLoginForm: the cloud account, one row (fields CloudUserName .. CloudToken).
    virtual const std::string clouldGetString(TarsicFieldName field) = 0;

    // One cell of a batch: a field of the program row programId, or a common setting when
    // programId is commonSetting.
    struct StoreWrite {
        static constexpr std::int64_t commonSetting = -1;
        std::int64_t programId = commonSetting;
        TarsicFieldName field = TarsicFieldName::PLAYLIST;
        std::string value;
    };

    enum class StoreResult {
        stored, // the step ran to its end and everything it wrote is committed
        missing, // the step gave up (answered false): nothing of it is stored
        failed, // the store refused (closed, full, read-only, locked past the busy bound, a
                // statement failed): nothing of it is stored
    };
    using ChangeStep = std::function<bool(StoreChange&)>;
    // Runs step inside one transaction that holds the file's write lock: a second process's
    // change waits for it (up to the busy bound, then this one fails), and no other change of
    // this process runs between the step's reads and its writes. Committed only when the step
    // answers true and none of its statements failed; what the step threw goes on to the caller,
    // with nothing stored. what names the change in the log.
    virtual StoreResult change(const char* what, const ChangeStep& step) = 0;
    using ReadStep = std::function<void(StoreRead&)>;
    // Runs step inside one read transaction: every value it reads is from one version of the
    // store, whatever this process's other threads or another program commit meanwhile, so an
    // answer or a file built from several stored values is never half of one change and half
    // of the next. It takes no lock that a writer waits for. True when every read succeeded;
    // false (logged) when the store is closed or a statement failed, and then what the step
    // read is incomplete. A change cannot be started inside the step. This default runs the
    // step as a change that stores nothing.
    virtual bool read(const char* what, const ReadStep& step);
    // Fields of one terminal read in one read(): all of one version, "" for what is not stored
    // or could not be read.
    std::map<TarsicFieldName, std::string> terminalFields(
        const std::string& sn, const std::vector<TarsicFieldName>& fields);
    // A stored integer as getIntFromSN reads it (0 when empty or not a number).
    static std::int64_t integerOf(const std::string& text);
    // change() for a step that only writes: true when stored.
    bool write(const char* what, const ChangeStep& step)
    {
        return change(what, step) == StoreResult::stored;
    }
};
