#include "datamanager/sqloperation.h"

#include "datamanager/finetimerslack.h"
#include "datamanager/storeschema.h"
#include "logmask/logtext.h"
#include "playerpath/playerpath.h"
#include "settings/settings.h"
#include "spdlogger/spdlogger.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

// Also for a link planted between the checks below and the opening.
#ifdef SQLITE_OPEN_NOFOLLOW
constexpr int noFollow = SQLITE_OPEN_NOFOLLOW;
#else
constexpr int noFollow = 0;
#endif

// Why the file under the store's name (or a side file's) may not be used: a link, or no plain
// file of this user; "" when it is fine or absent. A file of this user with a wider mode, left
// by an earlier run, is set to 0600.
std::string refusedFile(const std::string& path)
{
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? std::string() : std::strerror(errno);
    if (S_ISLNK(st.st_mode))
        return "it is a link";
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return "it is no plain file of this user";
    if ((st.st_mode & 07777) != 0600 && ::chmod(path.c_str(), 0600) != 0)
        return std::strerror(errno);
    return {};
}

// The file's name with its folder's links resolved, so that SQLite, told to follow no link,
// still opens a store whose root the host reaches through one; as given when the folder
// cannot be resolved (the opening then fails on its own).
std::string resolvedFolder(const std::string& file)
{
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real)
        return file;
    std::string resolved = real;
    std::free(real);
    if (resolved.back() != '/')
        resolved += '/';
    return resolved + (slash == std::string::npos ? file : file.substr(slash + 1));
}

// A file in the log's mode that lies in a folder nobody may write (a read-only medium, a copy
// burnt to disc) with no log beside it: SQLite could make no index for the log there and would
// refuse every read, though the file alone holds every value. Such a file is opened as one that
// nothing changes.
bool onReadOnlyMedium(const std::string& file)
{
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
    if (::access(folder.c_str(), W_OK) == 0 || (errno != EROFS && errno != EACCES))
        return false;
    struct stat st { };
    for (const char* side : {"-wal", "-shm"})
        if (::lstat((file + side).c_str(), &st) == 0 || errno != ENOENT)
            return false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char header[20] = {};
    const bool read = ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
    ::close(fd);
    return read && header[18] == 2 && header[19] == 2;
}

// The file's name as an URI that opens it as nothing changes it.
std::string immutableUri(const std::string& file)
{
    std::string uri = "file:";
    for (const unsigned char c : file) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri + "?immutable=1";
}

// Identifiers are formatted into statements, so only the store's own names may pass.
void requireTable(const std::string& table)
{
    if (!storeschema::isStoreTable(table))
        throw std::invalid_argument("not a table of the store: " + table);
}

void requireColumn(const std::string& column)
{
    if (!storeschema::isStoreColumn(column))
        throw std::invalid_argument("not a column of the store: " + column);
}

void requireColumns(const std::list<std::string>& columns)
{
    for (const auto& column : columns)
        requireColumn(column);
}

std::string joined(const std::list<std::string>& parts, const std::string& separator,
    const std::string& suffix = std::string())
{
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty())
            text += separator;
        text += part + suffix;
    }
    return text;
}

// Rows of an update: the key's rows, or the row with ID 1 when there is no key.
std::string updateCondition(const std::string& key)
{
    return key.empty() ? " WHERE ID = 1" : " WHERE sn = ?";
}

std::string columnText(SQLite::Statement& query, int index)
{
    const SQLite::Column column = query.getColumn(index);
    return column.isNull() ? std::string() : column.getString();
}

// Runs one operation of the store. A failure is logged in the operation's own words (the text
// before the reason, the text before the statement) and answered with the empty result: false,
// or what was read until then, which the body keeps in its own variables.
// Each failure is counted in failures, so that a write made of several operations can tell.
template <typename Body>
auto guarded(std::uint64_t& failures, const char* head, const char* beforeSql,
    const std::string& sql, Body&& body) -> decltype(body())
{
    try {
        return body();
    } catch (const std::exception& e) {
        TLOG_ERROR("{}{}{}{}", head, LogText::thrown(e.what()), beforeSql, sql);
    } catch (...) {
        TLOG_ERROR("{} unknown failure{}{}", head, beforeSql, sql);
    }
    ++failures;
    return decltype(body())();
}

// The statement with the texts bound to its markers in order; it is finalized when it goes.
SQLite::Statement prepared(
    SQLite::Database& db, const std::string& sql, const std::vector<std::string>& values)
{
    SQLite::Statement statement(db, sql);
    int index = 1;
    for (const auto& value : values)
        statement.bind(index++, value);
    return statement;
}

// Runs a writing statement with its bound texts; false when it stops before its end.
bool runToEnd(SQLite::Database& db, const std::string& sql, const std::vector<std::string>& values)
{
    SQLite::Statement command = prepared(db, sql, values);
    command.executeStep();
    return command.isDone();
}

// Hands every value of the statement's first column that is not NULL, in row order.
template <typename Take>
void forEachValue(SQLite::Database& db, const std::string& sql, Take&& take)
{
    SQLite::Statement query(db, sql);
    while (query.executeStep()) {
        const SQLite::Column value = query.getColumn(0);
        if (!value.isNull())
            take(value.getString());
    }
}

// The values of an update followed by the key its condition binds (none for row 1).
std::vector<std::string> withKey(std::vector<std::string> values, const std::string& key)
{
    if (!key.empty())
        values.push_back(key);
    return values;
}

} // namespace

sqloperation& sqloperation::getInstance()
{
    static sqloperation instance;
    return instance;
}

sqloperation::sqloperation() = default;

sqloperation::~sqloperation()
{
    release();
}

SQLite::Database& sqloperation::database()
{
    if (!m_db)
        throw std::runtime_error("database is not open");
    return *m_db;
}

bool sqloperation::open(const QString& path, const QString&)
{
    return openWith(path, true);
}

bool sqloperation::openBeside(const QString& path)
{
    return openWith(path, false);
}

bool sqloperation::openWith(const QString& path, bool waitForTheLog)
{
    const std::string file = path.toUtf8().toStdString();
    release();
    // The store is the user's alone whatever the umask, and it is opened like the log: a link
    // under its name or a side file's is not followed, and another user's file is not used (it
    // holds the cloud token). SQLite gives its side files (-wal, -shm) the mode of the file, so
    // making the file first covers them.
    std::string opened = file;
    const bool plainPath = !file.empty() && file.front() != ':' && file.rfind("file:", 0) != 0;
    if (plainPath) {
        for (const char* side : {"", "-wal", "-shm"}) {
            const std::string why = refusedFile(file + side);
            if (!why.empty()) {
                TLOG_ERROR("open : the store file is refused: {}, path = {}", why, file + side);
                return false;
            }
        }
        // Only while this process has no connection to the file: closing any descriptor of a
        // file lets go of every lock this process holds on it, and without the lock its
        // connections hold, another program's last close would take the log from under them.
        const int fd = waitForTheLog ? PlayerPath::openPrivateFile(file, O_RDWR) : -2;
        if (fd == -1) {
            if (errno == ELOOP || errno == EPERM) {
                TLOG_ERROR("open : the store file is refused, errno {}, path = {}", errno, file);
                return false;
            }
            TLOG_WARN(
                "open : the store file is not made private, errno {}, path = {}", errno, file);
        } else if (fd >= 0) {
            ::close(fd);
        }
        opened = resolvedFolder(file);
    }
    try {
        // Another program (or the host) reading the file holds it for a moment: a write waits
        // that long for it instead of failing at once and losing its value.
        const long long busyMs = Settings::number(busyTimeoutKey, busyTimeoutDefaultMs);
        m_busyLimit = std::chrono::milliseconds(std::clamp<long long>(busyMs, 0, 600000));
        if (plainPath && onReadOnlyMedium(opened)) {
            TLOG_INFO(
                "open : the store is read from a folder that takes no write, path = {}", file);
            m_db = std::make_unique<SQLite::Database>(immutableUri(opened),
                SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLite::OPEN_FULLMUTEX | noFollow);
            return true;
        }
        m_db = std::make_unique<SQLite::Database>(opened,
            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_FULLMUTEX | noFollow);
        sqlite3_busy_handler(m_db->getHandle(), &sqloperation::waitWhileBusy, this);
        useWriteAheadLog(waitForTheLog);
        return true;
    } catch (const std::exception& e) {
        TLOG_ERROR("open :{},path = {}", LogText::thrown(e.what()), file);
    } catch (...) {
        TLOG_ERROR("open : unknown failure,path = {}", file);
    }
    m_db.reset();
    return false;
}

std::chrono::steady_clock::time_point sqloperation::lastPass(
    std::chrono::steady_clock::time_point at)
{
    const auto sinceStart = at.time_since_epoch();
    return at - sinceStart % passSlot;
}

namespace {

// Sleeps with the thread's timer slack at its least meanwhile (FineTimerSlack says why).
void sleepPrecisely(std::chrono::steady_clock::duration span)
{
    FineTimerSlack fine;
    std::this_thread::sleep_for(span);
}

} // namespace

int sqloperation::waitWhileBusy(void* self, int attempt)
{
    // SQLite's own wait looks again only every 100 ms after its first few tries. A program
    // writing one transaction after another leaves the lock free only for moments between
    // them, which such a wait keeps missing until it gives up.
    auto* op = static_cast<sqloperation*>(self);
    if (!op->m_waitWhenBusy)
        return 0;
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0 && !op->m_deadlineSet)
        op->m_busyDeadline = now + op->m_busyLimit;
    if (now >= op->m_busyDeadline)
        return 0;
    if (attempt == 0) {
        op->m_waited = true;
        op->m_waitingSince = now;
    }
    const auto left = op->m_busyDeadline - now;
    if (op->m_waitingForTheWriteLock) {
        // Looks while another program passes the lock on; sleeps through its slot. (From the
        // first look: the wait for this process's turn before it is no sign of a foreign holder.)
        const auto waited = now - op->m_waitingSince;
        const auto sincePass = now - lastPass(now);
        std::chrono::steady_clock::duration step = passSlot - sincePass;
        if (sincePass < lookWindow)
            step = lookStep;
        else if (waited > foreignHolderAfter)
            step = std::min<std::chrono::steady_clock::duration>(
                step, std::chrono::microseconds(250));
        sleepPrecisely(std::min(step, left));
        return 1;
    }
    // Other waits (a reader of the log's copy-back, a file held by a tool): 50 us apart at
    // first, then up to 250 us; a lock held for long is looked for every millisecond after
    // 50 ms.
    const auto waited = now - (op->m_busyDeadline - op->m_busyLimit);
    const int stepUs = waited > std::chrono::milliseconds(50)
        ? 1000
        : std::min(250, 50 << std::min(attempt / 4, 3));
    sleepPrecisely(
        std::min<std::chrono::steady_clock::duration>(std::chrono::microseconds(stepUs), left));
    return 1;
}

int sqloperation::afterCommit(void* self, sqlite3* db, const char* name, int pages)
{
    if (pages < walCheckpointPages)
        return SQLITE_OK;
    if (pages < walEmptyPages) {
        // As SQLite's own checkpoint: what no reader still needs is copied back, holding up no
        // writer; the next writer starts the log over when nobody reads an older value.
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }
    // Readers of older values kept the log from starting over (two busy programs do that for
    // as long as they write): TRUNCATE waits for them (briefly) and leaves the log empty; when
    // they outlast the wait it copies what it can, and a later commit tries again.
    auto* op = static_cast<sqloperation*>(self);
    op->m_busyDeadline = std::chrono::steady_clock::now() + checkpointWait;
    op->m_deadlineSet = true;
    const int rc
        = sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    op->m_deadlineSet = false;
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        TLOG_WARN("checkpoint : the log is not copied back: {}", sqlite3_errstr(rc));
    // The commit itself stands whatever the checkpoint did.
    return SQLITE_OK;
}

void sqloperation::useWriteAheadLog(bool wait)
{
    // A commit then costs a write into the log, not a wait for the disk; the log is synced when
    // it is copied back into the file. A file that cannot take the log (a read-only medium, or
    // not a database at all: the statements report that) keeps its journal and its full syncs.
    std::string mode;
    std::string refusal;
    try {
        m_waitWhenBusy = wait;
        mode = m_db->execAndGet("PRAGMA journal_mode=WAL").getString();
        m_waitWhenBusy = true;
    } catch (const std::exception& e) {
        m_waitWhenBusy = true;
        // Another program opening the file at the same moment may have put it in the log's
        // mode first and now holds it open, so this switch cannot be made: the connection
        // follows the file's mode, and it must then take the log's syncs too. Were it to keep
        // the full syncs, every commit of its own would hold the write lock for a disk sync and
        // the other program's writes would wait behind them until they fail.
        refusal = e.what();
        mode = currentJournalMode();
    }
    if (mode == "wal") {
        if (m_db->tryExec("PRAGMA synchronous=NORMAL") != SQLITE_OK)
            TLOG_WARN("open : the log's syncs are not taken: {}", m_db->getErrorMsg());
        const std::string limit = "PRAGMA journal_size_limit=" + std::to_string(journalSizeLimit);
        if (m_db->tryExec(limit.c_str()) != SQLITE_OK)
            TLOG_WARN("open : the log's size limit is not taken: {}", m_db->getErrorMsg());
        sqlite3_wal_hook(m_db->getHandle(), &sqloperation::afterCommit, this);
        return;
    }
    TLOG_WARN("open : the file keeps its journal mode {} {}", mode, refusal);
}

std::string sqloperation::currentJournalMode()
{
    // Reading the schema makes the connection read the file's header, which says whether the
    // file is in the log's mode; before that the connection reports its own default.
    try {
        m_db->execAndGet("SELECT count(*) FROM sqlite_master");
        return m_db->execAndGet("PRAGMA journal_mode").getString();
    } catch (const std::exception& e) {
        TLOG_WARN("open : the journal mode is not read: {}", LogText::thrown(e.what()));
    }
    return {};
}

void sqloperation::release()
{
    // Every statement is finalized inside its operation, so closing cannot be refused.
    m_db.reset();
    m_indexedTables.clear();
}

void sqloperation::close()
{
    release();
}

bool sqloperation::isOpen() const
{
    return m_db != nullptr;
}

bool sqloperation::isTableExist(const std::string& table)
{
    const std::string sql = "select name from sqlite_master where type = 'table' and name = ?";
    return guarded(m_failures, "isTableExist :", ",strSql=", sql, [&] {
        SQLite::Statement query = prepared(database(), sql, {table});
        bool found = false;
        while (query.executeStep())
            for (int i = 0; i < query.getColumnCount(); ++i)
                if (columnText(query, i) == table)
                    found = true;
        return found;
    });
}

bool sqloperation::creatTable(
    const std::string& table, const std::list<std::string>& columns, const std::list<int>& sizes)
{
    std::string sql = "CREATE TABLE " + table + " ( ID INTEGER PRIMARY KEY AUTOINCREMENT";
    auto size = sizes.begin();
    for (const auto& column : columns) {
        const int width = size != sizes.end() ? *size++ : 1000;
        sql += ", " + column + " VARCHAR(" + std::to_string(width) + ")";
    }
    sql += ")";
    return guarded(m_failures, "creatTable error :", ",str =", sql, [&] {
        requireTable(table);
        requireColumns(columns);
        // SQLite's refusal is answered by the result (and counted), not logged.
        return counted(database().tryExec(sql) == SQLITE_OK);
    });
}

bool sqloperation::creatTable(const std::string& table, const std::list<std::string>& columns)
{
    return creatTable(table, columns, std::list<int>(columns.size(), 1000));
}

std::list<std::string> sqloperation::getFieldList(const std::string& table)
{
    std::list<std::string> names;
    const std::string sql = "PRAGMA table_info(" + table + ")";
    guarded(m_failures, "getFieldList :", ",strSql = ", sql, [&] {
        requireTable(table);
        SQLite::Statement query(database(), sql);
        bool first = true;
        while (query.executeStep()) {
            if (first) {
                first = false;
                continue;
            }
            const SQLite::Column name = query.getColumn(1);
            if (!name.isNull())
                names.push_back(name.getString());
        }
    });
    return names;
}

bool sqloperation::insertNewField(const std::string& table, const std::string& column)
{
    const std::string sql = "ALTER TABLE " + table + " ADD " + column + " varchar(1000)";
    return guarded(m_failures, "insertNewField :", ",strSql=", sql, [&] {
        requireTable(table);
        requireColumn(column);
        return counted(database().tryExec(sql) == SQLITE_OK);
    });
}

bool sqloperation::insertNewFields(const std::string& table, const std::list<std::string>& columns)
{
    for (const auto& column : columns)
        insertNewField(table, column);
    return true;
}

std::list<std::string> sqloperation::getNewFields(
    const std::list<std::string>& existing, const std::list<std::string>& wanted) const
{
    std::list<std::string> missing;
    for (const auto& name : wanted)
        if (std::find(existing.begin(), existing.end(), name) == existing.end())
            missing.push_back(name);
    return missing;
}

bool sqloperation::deleteTable(const QString& table)
{
    return deleteTable(table.toStdString());
}

bool sqloperation::deleteTable(const std::string& table)
{
    const std::string sql = "drop table " + table;
    return guarded(m_failures, "deleteTable :", ",strSql = ", sql, [&] {
        requireTable(table);
        return database().tryExec(sql) == SQLITE_OK;
    });
}

bool sqloperation::Insert(
    const QString& table, const QStringList& columns, const QVariantList& values)
{
    std::list<std::string> names;
    for (const auto& column : columns)
        names.push_back(column.toStdString());
    std::vector<std::string> texts;
    for (const auto& value : values)
        texts.push_back(value.toString().toStdString());
    return Insert(table.toStdString(), names, texts);
}

bool sqloperation::Insert(const std::string& table, const std::list<std::string>& columns,
    const std::vector<std::string>& values, const std::string&)
{
    if (columns.empty() || values.empty() || columns.size() != values.size())
        return false;
    std::list<std::string> markers(values.size(), "?");
    const std::string sql = "INSERT INTO " + table + "(" + joined(columns, ",") + ") VALUES("
        + joined(markers, ",") + ")";
    return guarded(m_failures, "Insert :", ",strSql = ", sql, [&] {
        requireTable(table);
        requireColumns(columns);
        return runToEnd(database(), sql, values);
    });
}

void sqloperation::insertWithKey(const std::string& table, const std::string& column,
    const std::string& value, const std::string& key)
{
    if (key.empty())
        Insert(table, {column}, {value});
    else
        Insert(table, {storeschema::keyColumn, column}, {key, value});
}

void sqloperation::addFieldAndSet(const std::string& table, const std::string& column,
    const std::string& value, const std::string& key)
{
    insertNewField(table, column); // fails harmlessly when the column is there already
    if (!key.empty() && !isFieldValueExist(table, storeschema::keyColumn, key)) {
        insertWithKey(table, column, value, key);
        return;
    }
    updateData(table, column, value, key);
}

bool sqloperation::changeRows(const std::string& sql, const std::vector<std::string>& values)
{
    if (!runToEnd(database(), sql, values))
        return false;
    m_changes = database().getChanges();
    return true;
}

bool sqloperation::updateData(const std::string& table, const std::string& column,
    const std::string& value, const std::string& key)
{
    m_changes = 0;
    const std::string sql = "UPDATE " + table + " SET " + column + " = ?" + updateCondition(key);
    return guarded(m_failures, "updateData :", ",strSql = ", sql, [&] {
        requireTable(table);
        requireColumn(column);
        return changeRows(sql, withKey({value}, key));
    });
}

bool sqloperation::updateDataList(const std::string& table, const std::list<std::string>& columns,
    const std::vector<std::string>& values, const std::string& key)
{
    m_changes = 0;
    if (values.empty() || values.size() != columns.size())
        return false;
    const std::string sql
        = "UPDATE " + table + " SET " + joined(columns, ",", "=?") + updateCondition(key);
    return guarded(m_failures, "updateDataList :", ",str = ", sql, [&] {
        requireTable(table);
        requireColumns(columns);
        return changeRows(sql, withKey(values, key));
    });
}

bool sqloperation::deleteRowData(const std::string& table, const std::string& key)
{
    const std::string sql = key.empty() ? "delete from " + table + " where 1 = 1"
                                        : "DELETE FROM " + table + " WHERE sn = ?";
    return guarded(m_failures, "deleteRowData :", "，str = ", sql, [&] {
        requireTable(table);
        if (key.empty())
            return counted(database().tryExec(sql) == SQLITE_OK);
        return runToEnd(database(), sql, {key});
    });
}

bool sqloperation::isFieldExist(const QString& table, const QString& column)
{
    return isFieldExist(table.toStdString(), column.toStdString());
}

bool sqloperation::isFieldExist(const std::string& table, const std::string& column)
{
    const std::string sql = "SELECT " + column + " FROM " + table;
    return guarded(m_failures, "isFieldExist :", ",strSql=", sql, [&] {
        requireTable(table);
        requireColumn(column);
        SQLite::Statement query(database(), sql);
        while (query.executeStep())
            if (!query.getColumn(0).isNull())
                return true; // one value answers the question
        return false;
    });
}

bool sqloperation::isFieldValueExist(
    const std::string& table, const std::string& column, const std::string& key)
{
    const std::string sql = "SELECT " + column + " FROM " + table + " WHERE sn = ?";
    return guarded(m_failures, "isFieldValueExist :", ",strSql=", sql, [&] {
        requireTable(table);
        requireColumn(column);
        return prepared(database(), sql, {key}).executeStep();
    });
}

const std::string& sqloperation::getFiledDataFromValue(
    const std::string& table, const std::string& column, const std::string& key)
{
    m_result.clear();
    const std::string sql = "SELECT " + column + " FROM " + table + " WHERE sn = ?";
    guarded(m_failures, "getFiledDataFromValue :", ",strSql=", sql, [&] {
        requireTable(table);
        requireColumn(column);
        SQLite::Statement query = prepared(database(), sql, {key});
        while (query.executeStep())
            m_result = columnText(query, 0); // the last matching row wins
    });
    return m_result;
}

const std::string& sqloperation::getLastRowData(const std::string& table, const std::string& column)
{
    m_result.clear();
    const std::string sql = "select " + column + " from " + table;
    guarded(m_failures, "getLastRowData :", ",strSql=", sql, [&] {
        requireTable(table);
        requireColumn(column);
        forEachValue(database(), sql, [this](std::string value) { m_result = std::move(value); });
    });
    return m_result;
}

std::list<std::string> sqloperation::getValueFromField(
    const std::string& table, const std::string& column)
{
    std::list<std::string> values;
    const std::string sql = "select " + column + " from " + table;
    guarded(m_failures, "getFiledDataFromValue :", ",strSql=", sql, [&] {
        requireTable(table);
        requireColumn(column);
        forEachValue(
            database(), sql, [&values](std::string value) { values.push_back(std::move(value)); });
    });
    return values;
}

std::list<std::map<std::string, std::string>> sqloperation::getAllDataFromTable(
    const std::string& table)
{
    std::list<std::map<std::string, std::string>> rows;
    const std::string sql = "select * from " + table;
    guarded(m_failures, "getFiledDataFromValue :", ",strSql=", sql, [&] {
        requireTable(table);
        const std::list<std::string> listed = getFieldList(table);
        const std::vector<std::string> names(listed.begin(), listed.end());
        SQLite::Statement query(database(), sql);
        const int count = std::min(static_cast<int>(names.size()) + 1, query.getColumnCount());
        while (query.executeStep()) {
            std::map<std::string, std::string> row;
            for (int j = 1; j < count; ++j) // position 0 is ID
                row[names[static_cast<std::size_t>(j - 1)]] = columnText(query, j);
            rows.push_back(std::move(row));
        }
    });
    return rows;
}

bool sqloperation::hasColumn(const std::string& table, const std::string& column)
{
    const std::list<std::string> names = getFieldList(table);
    return std::find(names.begin(), names.end(), column) != names.end();
}

void sqloperation::ensureKeyIndex(const std::string& table)
{
    if (!m_db || m_indexedTables.count(table) || !hasColumn(table, storeschema::keyColumn))
        return;
    // Same name in every file; an index leaves the tables readable as before.
    const std::string sql
        = "CREATE INDEX IF NOT EXISTS " + table + "_sn_index ON " + table + "(sn)";
    guarded(m_failures, "ensureKeyIndex :", ",strSql=", sql, [&] {
        requireTable(table);
        if (database().tryExec(sql) != SQLITE_OK)
            TLOG_WARN("ensureKeyIndex :{},strSql={}", database().getErrorMsg(), sql);
    });
    // Tried once per connection: a read-only file would refuse it on every write.
    m_indexedTables.insert(table);
}

namespace {

bool runStep(SQLite::Database* db, const char* statement)
{
    if (!db)
        return false;
    try {
        if (db->tryExec(statement) == SQLITE_OK)
            return true;
        TLOG_ERROR("transaction step :{},strSql={}", db->getErrorMsg(), statement);
    } catch (const std::exception& e) {
        TLOG_ERROR("transaction step :{},strSql={}", LogText::thrown(e.what()), statement);
    } catch (...) {
        TLOG_ERROR("transaction step : unknown failure,strSql={}", statement);
    }
    return false;
}

} // namespace

bool sqloperation::beginReading()
{
    return counted(runStep(m_db.get(), "BEGIN"));
}

bool sqloperation::beginTransaction()
{
    // IMMEDIATE takes the write lock at once, so a held file fails here and not half-way.
    return counted(runStep(m_db.get(), "BEGIN IMMEDIATE"));
}

sqloperation::Begin sqloperation::beginTransactionBy(std::chrono::steady_clock::time_point deadline)
{
    if (!m_db) {
        counted(false);
        return Begin::refused;
    }
    m_busyDeadline = deadline;
    m_deadlineSet = true;
    m_waited = false;
    m_waitingForTheWriteLock = true;
    const int rc = m_db->tryExec("BEGIN IMMEDIATE");
    m_waitingForTheWriteLock = false;
    m_deadlineSet = false;
    if (rc == SQLITE_OK)
        return Begin::begun;
    if ((rc & 0xff) == SQLITE_BUSY)
        return Begin::busy;
    TLOG_ERROR("transaction step :{},strSql=BEGIN IMMEDIATE", m_db->getErrorMsg());
    counted(false);
    return Begin::refused;
}

bool sqloperation::commitTransaction()
{
    return counted(runStep(m_db.get(), "COMMIT"));
}

bool sqloperation::rollbackTransaction()
{
    // A failed commit may have ended the transaction already; nothing is left to undo then.
    if (!inTransaction())
        return true;
    return counted(runStep(m_db.get(), "ROLLBACK"));
}

bool sqloperation::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db->getHandle());
}

bool sqloperation::counted(bool done)
{
    if (!done)
        ++m_failures;
    return done;
}
