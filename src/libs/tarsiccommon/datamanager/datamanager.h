#pragma once

#include "datamanager/idatamanager.h"
#include "tarsiccommon_global.h"

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// The SDK's local store over the SQLite file "tarsiccore.db". All state (field names, lock,
// connection) is process-wide: every DataManager object is the same store, and
// getInstance() reaches it without an IDataManager reference. Each operation runs on the
// caller's thread under one process-wide lock; tables and columns are created on first write.
// Each write is one transaction (BEGIN IMMEDIATE: another process's write waits for it up to
// the busy bound), committed only when all of its statements ran.
class TARSICCOMMON_EXPORT DataManager : public IDataManager {
public:
    ~DataManager() override;

    static DataManager& getInstance();

    // Opens dir + file (dir ends with a slash; nothing is inserted between them). False when
    // SQLite cannot open or create the file; the store then stays closed.
    bool init(const std::string& dir, const std::string& file);
    void close();

    // The column name of a field; empty for a value outside 0..57.
    static std::string getField(TarsicFieldName field);
    static const std::string bool2string(bool flag);
    // Drops one of the store's tables.
    bool removeTable(const std::string& name);

    bool setString(TarsicFieldName field, const std::string& value) override;
    const std::string getString(TarsicFieldName field) override;
    std::optional<std::string> tryGetString(TarsicFieldName field) override;
    bool setBoolWithSN(const std::string& sn, TarsicFieldName field, bool value) override;
    bool setIntWithSN(const std::string& sn, TarsicFieldName field, int value) override;
    bool setStringWithSN(
        const std::string& sn, TarsicFieldName field, const std::string& value) override;
    bool setMapValueFromSN(
        const std::string& sn, const std::map<TarsicFieldName, std::string>& fields) override;
    std::list<std::map<std::string, std::string>> getAllDataFromSNTable() override;
    bool getBoolFromSN(const std::string& sn, TarsicFieldName field) override;
    std::int64_t getIntFromSN(const std::string& sn, TarsicFieldName field) override;
    const std::string getStringFromSN(const std::string& sn, TarsicFieldName field) override;
    bool deleteDataFromSN(const std::string& sn) override;
    bool setStringWithProgramID(
        std::int64_t id, TarsicFieldName field, const std::string& value) override;
    const std::string getStringFromProgramID(std::int64_t id, TarsicFieldName field) override;
    bool deleteDataFromProgramID(std::int64_t id) override;
    std::int64_t getMaxProgramID() override;
    bool setMD5WithMediaPath(const std::string& path, const std::string& md5) override;
    const std::string getMD5FromMediaPath(const std::string& path) override;
    bool deleteDataFromMediaPath(const std::string& path) override;
    bool deleteRegistrationLoginForm() override;
    const std::string clouldGetString(TarsicFieldName field) override;
    bool clouldSetString(TarsicFieldName field, const std::string& value) override;
    bool writeBatch(const std::vector<StoreWrite>& writes) override;
    StoreResult updateProgram(
        std::int64_t id, const std::map<TarsicFieldName, std::string>& fields) override;
    std::int64_t createProgram(
        const std::function<std::vector<StoreWrite>(std::int64_t id)>& cellsOf,
        std::int64_t largestId) override;

    // Decimal text as the store reads it: base 10, signed 64-bit, 0 when empty or not a number.
    static std::int64_t parseInteger(const std::string& text);

private:
    // Every write of the store: runs steps (which answer false to give up) as one transaction
    // under m_mutex, and commits only when the store is open and every operation of the steps
    // ran; otherwise rolls back and logs the failure under what. True when committed.
    template <class Steps> static bool stored(const char* what, Steps&& steps);
    // A read under m_mutex: nothing when the store is closed or an operation of steps failed.
    template <class Steps> static std::optional<std::string> readStored(Steps&& steps);
    static bool writeCells(const std::vector<StoreWrite>& writes);
    static std::int64_t largestProgramID();

    // Table steps shared by the field operations; the caller holds m_mutex and has checked
    // that the store is open and the name is known. False when a step failed.
    static bool writeSingleRow(
        const char* table, const std::string& name, const std::string& value);
    static std::string readSingleRow(const char* table, const std::string& name);
    static bool writeKeyed(const char* table, const std::string& name, const std::string& value,
        const std::string& key);
    static std::string readKeyed(
        const char* table, const std::string& name, const std::string& key);
    static std::string nameOf(TarsicFieldName field);

    static const std::map<TarsicFieldName, std::string> m_fieldNameMap;
    static std::mutex m_mutex;
};
