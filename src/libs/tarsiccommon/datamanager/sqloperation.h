#pragma once

#include "tarsiccommon_global.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace SQLite {
class Database;
}

// The one SQLite connection of the local store and the statements it runs. Table and column
// names are written into the statement text only after they are found in the store's fixed
// lists (storeschema); every value and every key is a bound text parameter. No failure leaves
// this class as an exception: it is logged, counted (failures()) and answered with false or with
// what was read.
// Keyed rows are those whose "sn" equals the key exactly; for updates the empty key means the
// row with ID 1, for deletions every row. One object is one connection, used by one thread at a
// time: DataManager lends each of its connections to one operation at a time.
class TARSICCOMMON_EXPORT sqloperation {
public:
    static sqloperation& getInstance();

    sqloperation();
    ~sqloperation();
    sqloperation(const sqloperation&) = delete;
    sqloperation& operator=(const sqloperation&) = delete;

    // Opens (creating when missing) the file read-write in serialized mode; the new connection
    // replaces the one held. The second text is not used: the file is not encrypted. A statement
    // that finds the file locked by another connection waits up to the setting
    // "storeBusyTimeoutMs" (read at opening) before it fails. While open, commits go to the
    // write-ahead log beside the file ("-wal", with its index "-shm"), synced only when the log
    // is copied back: a killed process loses no committed write, a power cut leaves the file
    // consistent, and other programs keep reading the committed values meanwhile. Once the log
    // holds walCheckpointPages pages after a commit, what no reader needs is copied back (as
    // SQLite does by itself); once it holds walEmptyPages, readers that kept it from starting
    // over are waited for (at most checkpointWait) and it is emptied. A log that starts over is
    // cut to journalSizeLimit bytes. So the log stays near 8 MB (2000 pages of 4 KiB) however
    // long programs write (beyond it only by what commits while the wait lasts).
    bool open(const QString& path, const QString& ignored = QString());
    // Another connection to a file that one of this process's connections has open already: the
    // switch to the write-ahead log is not waited for (the file is in its mode already, or
    // another program holds it, and then the file's own mode is taken), so that opening never
    // waits for another program. It leaves the file to SQLite alone: a descriptor of the file
    // opened and closed by this process would let go of the locks its connections hold.
    bool openBeside(const QString& path);

    static constexpr const char* busyTimeoutKey = "storeBusyTimeoutMs";
    static constexpr long long busyTimeoutDefaultMs = 2000;
    static constexpr int walCheckpointPages = 1000;
    static constexpr int walEmptyPages = 2000;
    static constexpr long long journalSizeLimit = 4 * 1024 * 1024;
    static constexpr std::chrono::milliseconds checkpointWait {100};
    // While writers of several programs share the file, the write lock passes between them at
    // instants every program knows: the start of every passSlot of the system's monotonic clock.
    // A program that has held the lock across such an instant lets it go for passRest (the
    // store's turn does that); a waiter for the lock looks every lookStep during the lookWindow
    // after each instant and sleeps in between, so that it finds the lock passed at once and
    // does not take it in the middle of another program's slot (every pass costs the new
    // holder a new read of the pages the other program changed). A waiter that has not found
    // it so for foreignHolderAfter looks between the windows too (every 250 us): the holder
    // passes at no instant then (another tool, one long transaction). (A 2 ms slot passed the
    // lock half again as often for no shorter tail: two programs of 8 writing threads each wrote
    // about 4% slower with it.)
    static constexpr std::chrono::microseconds passSlot {3000};
    static constexpr std::chrono::microseconds passRest {60};
    static constexpr std::chrono::microseconds lookWindow {400};
    static constexpr std::chrono::microseconds lookStep {20};
    static constexpr std::chrono::milliseconds foreignHolderAfter {10};
    // The last instant of passing at or before the time.
    static std::chrono::steady_clock::time_point lastPass(std::chrono::steady_clock::time_point at);
    // The connection goes; the file's mode stays what it is. The log is copied back into the
    // file and removed by SQLite itself when the last connection of any program closes it, so
    // that the file alone holds every value then. (Switching the mode here would pull the log
    // from under another program's open connections.)
    void close();
    bool isOpen() const;

    // Schema.
    bool isTableExist(const std::string& table);
    bool creatTable(const std::string& table, const std::list<std::string>& columns,
        const std::list<int>& sizes);
    bool creatTable(const std::string& table, const std::list<std::string>& columns);
    // The column names after the first (ID), in table order.
    std::list<std::string> getFieldList(const std::string& table);
    bool insertNewField(const std::string& table, const std::string& column);
    bool insertNewFields(const std::string& table, const std::list<std::string>& columns);
    // The wanted names that the existing list lacks, in the wanted order.
    std::list<std::string> getNewFields(
        const std::list<std::string>& existing, const std::list<std::string>& wanted) const;
    bool deleteTable(const QString& table);
    bool deleteTable(const std::string& table);

    // Row writes.
    bool Insert(const QString& table, const QStringList& columns, const QVariantList& values);
    bool Insert(const std::string& table, const std::list<std::string>& columns,
        const std::vector<std::string>& values, const std::string& ignored = std::string());
    void insertWithKey(const std::string& table, const std::string& column,
        const std::string& value, const std::string& key);
    void addFieldAndSet(const std::string& table, const std::string& column,
        const std::string& value, const std::string& key);
    bool updateData(const std::string& table, const std::string& column, const std::string& value,
        const std::string& key);
    bool updateDataList(const std::string& table, const std::list<std::string>& columns,
        const std::vector<std::string>& values, const std::string& key);
    bool deleteRowData(const std::string& table, const std::string& key);

    // Reads.
    bool isFieldExist(const QString& table, const QString& column);
    bool isFieldExist(const std::string& table, const std::string& column);
    bool isFieldValueExist(
        const std::string& table, const std::string& column, const std::string& key);
    // The single-value readers return one shared text, valid until the next reader call.
    const std::string& getFiledDataFromValue(
        const std::string& table, const std::string& column, const std::string& key);
    const std::string& getLastRowData(const std::string& table, const std::string& column);
    std::list<std::string> getValueFromField(const std::string& table, const std::string& column);
    std::list<std::map<std::string, std::string>> getAllDataFromTable(const std::string& table);

    // Whether the table has the column in its schema (exact name), whatever the rows hold.
    bool hasColumn(const std::string& table, const std::string& column);
    // Rows changed by the last successful updateData or updateDataList; 0 after a failed one.
    int changes() const { return m_changes; }
    // Gives a keyed table an index on "sn" once per connection, so that finding a key's row
    // does not read the whole table. Does nothing while the table or its "sn" column is missing.
    void ensureKeyIndex(const std::string& table);
    // Transaction steps of a batch of writes; false (logged) when SQLite refuses the step, for
    // example BEGIN IMMEDIATE on a file another connection holds locked past the busy time-out.
    bool beginTransaction();
    // BEGIN IMMEDIATE, waiting for another connection's write lock until the deadline (looking
    // at the instants of passing): busy when it is still held then (not logged, not counted),
    // refused (logged) when the file takes no write at all.
    enum class Begin { begun, busy, refused };
    Begin beginTransactionBy(std::chrono::steady_clock::time_point deadline);
    // Whether the last beginTransactionBy found the lock held by another connection.
    bool waitedForTheLock() const { return m_waited; }
    // A transaction that only reads (one snapshot, no lock taken until a write).
    bool beginReading();
    // How long a statement waits for a lock another connection holds ("storeBusyTimeoutMs").
    std::chrono::milliseconds busyLimit() const { return m_busyLimit; }
    bool commitTransaction();
    // Does nothing when no transaction is open (a failed commit may have ended it); false when
    // the ROLLBACK was refused.
    bool rollbackTransaction();
    // Whether a transaction is open on the connection (a refused ROLLBACK leaves it open).
    bool inTransaction() const;
    // How many operations have failed on this object so far (logged each time): a write made
    // of several operations compares the count before and after to know whether all of them ran.
    std::uint64_t failures() const { return m_failures; }

private:
    SQLite::Database& database();
    // Runs an update with its bound texts and keeps the count of rows it changed.
    bool changeRows(const std::string& sql, const std::vector<std::string>& values);
    // SQLite's busy handler: true (wait and try again) until the busy time-out, or the deadline
    // of the wait under way, has passed.
    static int waitWhileBusy(void* self, int attempt);
    // SQLite's hook after each commit into the log: copies a long log back and empties it.
    static int afterCommit(void* self, sqlite3* db, const char* name, int pages);
    bool openWith(const QString& path, bool waitForTheLog);
    void useWriteAheadLog(bool wait);
    // The journal mode the file is in, as this connection reads it; empty when unread.
    std::string currentJournalMode();
    // Counts a failed step.
    bool counted(bool done);
    void release();

    std::unique_ptr<SQLite::Database> m_db;
    std::string m_result;
    int m_changes = 0;
    std::uint64_t m_failures = 0;
    std::set<std::string> m_indexedTables;
    std::chrono::milliseconds m_busyLimit {busyTimeoutDefaultMs};
    // The end of the wait under way: set by the busy handler's first call (the busy time-out
    // from then) unless the step that may wait has set it (m_deadlineSet).
    std::chrono::steady_clock::time_point m_busyDeadline;
    bool m_deadlineSet = false;
    bool m_waited = false;
    bool m_waitWhenBusy = true;
    bool m_waitingForTheWriteLock = false;
    std::chrono::steady_clock::time_point m_waitingSince; // the first look of the wait under way
};
