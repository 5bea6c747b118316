#pragma once

#include "datamanager/idatamanager.h"
#include "tarsiccommon_global.h"

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The SDK's local store over the SQLite file "tarsiccore.db". All state (the connections, the
// write turn) is process-wide: every DataManager object is the same store, and getInstance()
// reaches it without an IDataManager reference. Tables and columns are created on first write.
//
// Each operation runs on the caller's thread over a connection of its own, lent from the
// store's few connections for that operation. The file is in the write-ahead log's mode, so
// reads never wait for a writer. A change takes this process's turn to write and then the
// file's write lock (BEGIN IMMEDIATE), so that this process's changes follow one another without
// polling; while another program holds the lock, the turn's holder is the one thread of this
// process that asks SQLite for it, and the others wait for the turn (woken when it is let go).
// Programs writing at once pass the lock to one another at shared instants (every 3 ms of the
// monotonic clock), so that each holds it for a slot. Reads take no turn and go on meanwhile. A
// change waits up to the busy bound ("storeBusyTimeoutMs") for both, then fails. read() runs a step
// of reads on one snapshot.
class TARSICCOMMON_EXPORT DataManager : public IDataManager {
public:
    ~DataManager() override;

    static DataManager& getInstance();

    // Opens dir + file (dir ends with a slash; nothing is inserted between them). False when
    // SQLite cannot open or create the file; the store then stays closed.
    bool init(const std::string& dir, const std::string& file);
    // Waits for the operations under way, then lets every connection go.
    void close();

    // The column name of a field; empty for a value outside 0..57.
    static std::string getField(TarsicFieldName field);
    static const std::string bool2string(bool flag);
    // Drops one of the store's tables.
    bool removeTable(const std::string& name);

    // One-shot writes, each one change of its own, answering true when stored (the operations
    // of the same names the store has always had, for the start-up's own records and for
    // tests). The feature modules reach the store through IDataManager, which has none of them:
    // they write through change().
    bool setString(TarsicFieldName field, const std::string& value);
    bool setBoolWithSN(const std::string& sn, TarsicFieldName field, bool value);
    bool setIntWithSN(const std::string& sn, TarsicFieldName field, int value);
    // These two make the terminal's row when it has none.
    bool setStringWithSN(const std::string& sn, TarsicFieldName field, const std::string& value);
    bool setMapValueFromSN(
        const std::string& sn, const std::map<TarsicFieldName, std::string>& fields);
    // The empty serial number deletes every terminal row. True when no such row is left.
    bool deleteDataFromSN(const std::string& sn);
    bool setStringWithProgramID(std::int64_t id, TarsicFieldName field, const std::string& value);
    bool deleteDataFromProgramID(std::int64_t id);
    bool setMD5WithMediaPath(const std::string& path, const std::string& md5);
    bool deleteDataFromMediaPath(const std::string& path);
    // Empties the cloud account's five fields; the row stays.
    bool deleteRegistrationLoginForm();
    bool clouldSetString(TarsicFieldName field, const std::string& value);
    // Writes every cell or none, reading each back before the commit: true when all were
    // stored.
    bool writeBatch(const std::vector<StoreWrite>& writes);

    const std::string getString(TarsicFieldName field) override;
    std::optional<std::string> tryGetString(TarsicFieldName field) override;
    std::list<std::map<std::string, std::string>> getAllDataFromSNTable() override;
    bool getBoolFromSN(const std::string& sn, TarsicFieldName field) override;
    std::int64_t getIntFromSN(const std::string& sn, TarsicFieldName field) override;
    const std::string getStringFromSN(const std::string& sn, TarsicFieldName field) override;
    const std::string getStringFromProgramID(std::int64_t id, TarsicFieldName field) override;
    std::int64_t getMaxProgramID() override;
    const std::string getMD5FromMediaPath(const std::string& path) override;
    std::string getMD5Of(const std::string& path, const MediaFile& file) override;
    // The text of the media file column: what the digest was made from, and the digest.
    static std::string mediaFileText(const MediaFile& file, const std::string& md5);
    const std::string clouldGetString(TarsicFieldName field) override;
    StoreResult change(const char* what, const ChangeStep& step) override;
    bool read(const char* what, const ReadStep& step) override;

    // Decimal text as the store reads it: base 10, signed 64-bit, 0 when empty or not a number.
    static std::int64_t parseInteger(const std::string& text);
};
