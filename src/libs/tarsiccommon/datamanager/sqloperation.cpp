#include "datamanager/sqloperation.h"

#include "datamanager/storeschema.h"
#include "settings/settings.h"
#include "spdlogger/spdlogger.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace {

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

} // namespace

sqloperation& sqloperation::getInstance()
{
    static sqloperation instance;
    return instance;
}

sqloperation::sqloperation() = default;

sqloperation::~sqloperation()
{
    release(false);
}

SQLite::Database& sqloperation::database()
{
    if (!m_db)
        throw std::runtime_error("database is not open");
    return *m_db;
}

bool sqloperation::open(const QString& path, const QString&)
{
    const std::string file = path.toUtf8().toStdString();
    release(true);
    try {
        // Another program (or the host) reading the file holds it for a moment: a write waits
        // that long for it instead of failing at once and losing its value.
        const long long busyMs = Settings::number(busyTimeoutKey, busyTimeoutDefaultMs);
        m_db = std::make_unique<SQLite::Database>(file,
            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_FULLMUTEX,
            static_cast<int>(std::clamp<long long>(busyMs, 0, 600000)));
        useWriteAheadLog();
        return true;
    } catch (const std::exception& e) {
        TLOG_ERROR("open :{},path = {}", e.what(), file);
    } catch (...) {
        TLOG_ERROR("open : unknown failure,path = {}", file);
    }
    m_db.reset();
    return false;
}

void sqloperation::useWriteAheadLog()
{
    // A commit then costs a write into the log, not a wait for the disk; the log is synced when
    // it is copied back into the file. A file that cannot take the log (a read-only medium, or
    // not a database at all: the statements report that) keeps its journal and its full syncs.
    try {
        const std::string mode = m_db->execAndGet("PRAGMA journal_mode=WAL").getString();
        if (mode == "wal") {
            m_db->exec("PRAGMA synchronous=NORMAL");
            return;
        }
        TLOG_WARN("open : the file keeps its journal mode {}", mode);
    } catch (const std::exception& e) {
        TLOG_WARN("open : the file keeps its journal mode: {}", e.what());
    }
}

void sqloperation::release(bool logFailure)
{
    // Back to the plain journal: the log is copied into the file and removed, and the file
    // reads alone again (a copy of it, a read-only medium). Refused while another connection
    // has the file open (its last close copies the log back) or when the file cannot be
    // written; the log then stays beside the file and the next opening reads it.
    if (m_db && m_db->tryExec("PRAGMA journal_mode=DELETE") != SQLITE_OK && logFailure)
        TLOG_WARN("close : the write-ahead log stays beside the file: {}", m_db->getErrorMsg());
    // Every statement is finalized inside its operation, so closing cannot be refused.
    m_db.reset();
    m_indexedTables.clear();
}

void sqloperation::close()
{
    release(true);
}

bool sqloperation::isOpen() const
{
    return m_db != nullptr;
}

bool sqloperation::isTableExist(const std::string& table)
{
    const std::string sql = "select name from sqlite_master where type = 'table' and name = ?";
    try {
        SQLite::Statement query(database(), sql);
        query.bind(1, table);
        bool found = false;
        while (query.executeStep())
            for (int i = 0; i < query.getColumnCount(); ++i)
                if (columnText(query, i) == table)
                    found = true;
        return found;
    } catch (const std::exception& e) {
        TLOG_ERROR("isTableExist :{},strSql={}", e.what(), sql);
    } catch (...) {
        TLOG_ERROR("isTableExist : unknown failure,strSql={}", sql);
    }
    return false;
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
    try {
        requireTable(table);
        requireColumns(columns);
        return database().tryExec(sql) == SQLITE_OK;
    } catch (const std::exception& e) {
        TLOG_ERROR("creatTable error :{},str ={}", e.what(), sql);
    } catch (...) {
        TLOG_ERROR("creatTable error : unknown failure,str ={}", sql);
    }
    return false;
}

bool sqloperation::creatTable(const std::string& table, const std::list<std::string>& columns)
{
    return creatTable(table, columns, std::list<int>(columns.size(), 1000));
}

std::list<std::string> sqloperation::getFieldList(const std::string& table)
{
    std::list<std::string> names;
    const std::string sql = "PRAGMA table_info(" + table + ")";
    try {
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
    } catch (const std::exception& e) {
        TLOG_ERROR("getFieldList :{},strSql = {}", e.what(), sql);
    } catch (...) {
        TLOG_ERROR("getFieldList : unknown failure,strSql = {}", sql);
    }
    return names;
}

bool sqloperation::insertNewField(const std::string& table, const std::string& column)
{
    const std::string sql = "ALTER TABLE " + table + " ADD " + column + " varchar(1000)";
    try {
        requireTable(table);
        requireColumn(column);
        return database().tryExec(sql) == SQLITE_OK;
    } catch (const std::exception& e) {
        TLOG_ERROR("insertNewField :{},strSql={}", e.what(), sql);
    } catch (...) {
        TLOG_ERROR("insertNewField : unknown failure,strSql={}", sql);
    }
    return false;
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
    try {
        requireTable(table);
        return database().tryExec(sql) == SQLITE_OK;
    } catch (const std::exception& e) {
        TLOG_ERROR("deleteTable :{},strSql = {}", e.what(), sql);
    } catch (...) {
        TLOG_ERROR("deleteTable : unknown failure,strSql = {}", sql);
    }
    return false;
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
    try {
        requireTable(table);
        requireColumns(columns);
        SQLite::Statement command(database(), sql);
        int index = 1;
        for (const auto& value : values)
            command.bind(index++, value);
        return !command.executeStep() && command.isDone();
    } catch (const std::exception& e) {
        TLOG_ERROR("Insert :{},strSql = {}", e.what(), sql);
    } catch (...) {
        TLOG_ERROR("Insert : unknown failure,strSql = {}", sql);
    }
    return false;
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

bool sqloperation::updateData(const std::string& table, const std::string& column,
    const std::string& value, const std::string& key)
{
    m_changes = 0;
    const std::string sql = "UPDATE " + table + " SET " + column + " = ?" + updateCondition(key);
    try {
        requireTable(table);
        requireColumn(column);
        SQLite::Statement command(database(), sql);
        command.bind(1, value);
        if (!key.empty())
            command.bind(2, key);
        command.executeStep();
        if (!command.isDone())
            return false;
        m_changes = database().getChanges();
        return true;
    } catch (const std::exception& e) {
        TLOG_ERROR("updateData :{},strSql = {}", e.what(), sql);
    } catch (...) {
        TLOG_ERROR("updateData : unknown failure,strSql = {}", sql);
    }
    return false;
}

bool sqloperation::updateDataList(const std::string& table, const std::list<std::string>& columns,
    const std::vector<std::string>& values, const std::string& key)
{
    m_changes = 0;
    if (values.empty() || values.size() != columns.size())
        return false;
    const std::string sql
        = "UPDATE " + table + " SET " + joined(columns, ",", "=?") + updateCondition(key);
    try {
        requireTable(table);
        requireColumns(columns);
        SQLite::Statement command(database(), sql);
        int index = 1;
        for (const auto& value : values)
            command.bind(index++, value);
        if (!key.empty())
            command.bind(index, key);
        command.executeStep();
        if (!command.isDone())
            return false;
        m_changes = database().getChanges();
        return true;
    } catch (const std::exception& e) {
        TLOG_ERROR("updateDataList :{},str = {}", e.what(), sql);
    } catch (...) {
        TLOG_ERROR("updateDataList : unknown failure,str = {}", sql);
    }
    return false;
}

bool sqloperation::deleteRowData(const std::string& table, const std::string& key)
{
    const std::string sql = key.empty() ? "delete from " + table + " where 1 = 1"
                                        : "DELETE FROM " + table + " WHERE sn = ?";
    try {
        requireTable(table);
        if (key.empty())
            return database().tryExec(sql) == SQLITE_OK;
        SQLite::Statement command(database(), sql);
        command.bind(1, key);
        command.executeStep();
        return command.isDone();
    } catch (const std::exception& e) {
        TLOG_ERROR("deleteRowData :{}，str = {}", e.what(), sql);
    } catch (...) {
        TLOG_ERROR("deleteRowData : unknown failure，str = {}", sql);
    }
    return false;
}

bool sqloperation::isFieldExist(const QString& table, const QString& column)
{
    return isFieldExist(table.toStdString(), column.toStdString());
}

bool sqloperation::isFieldExist(const std::string& table, const std::string& column)
{
    const std::string sql = "SELECT " + column + " FROM " + table;
    try {
        requireTable(table);
        requireColumn(column);
        SQLite::Statement query(database(), sql);
        while (query.executeStep())
            if (!query.getColumn(0).isNull())
                return true; // one value answers the question
    } catch (const std::exception& e) {
        TLOG_ERROR("isFieldExist :{},strSql={}", e.what(), sql);
    } catch (...) {
        TLOG_ERROR("isFieldExist : unknown failure,strSql={}", sql);
    }
    return false;
}

bool sqloperation::isFieldValueExist(
    const std::string& table, const std::string& column, const std::string& key)
{
    const std::string sql = "SELECT " + column + " FROM " + table + " WHERE sn = ?";
    try {
        requireTable(table);
        requireColumn(column);
        SQLite::Statement query(database(), sql);
        query.bind(1, key);
        return query.executeStep();
    } catch (const std::exception& e) {
        TLOG_ERROR("isFieldValueExist :{},strSql={}", e.what(), sql);
    } catch (...) {
        TLOG_ERROR("isFieldValueExist : unknown failure,strSql={}", sql);
    }
    return false;
}

const std::string& sqloperation::getFiledDataFromValue(
    const std::string& table, const std::string& column, const std::string& key)
{
    m_result.clear();
    const std::string sql = "SELECT " + column + " FROM " + table + " WHERE sn = ?";
    try {
        requireTable(table);
        requireColumn(column);
        SQLite::Statement query(database(), sql);
        query.bind(1, key);
        while (query.executeStep())
            m_result = columnText(query, 0); // the last matching row wins
    } catch (const std::exception& e) {
        TLOG_ERROR("getFiledDataFromValue :{},strSql={}", e.what(), sql);
    } catch (...) {
        TLOG_ERROR("getFiledDataFromValue : unknown failure,strSql={}", sql);
    }
    return m_result;
}

const std::string& sqloperation::getLastRowData(const std::string& table, const std::string& column)
{
    m_result.clear();
    const std::string sql = "select " + column + " from " + table;
    try {
        requireTable(table);
        requireColumn(column);
        SQLite::Statement query(database(), sql);
        while (query.executeStep()) {
            const SQLite::Column value = query.getColumn(0);
            if (!value.isNull())
                m_result = value.getString();
        }
    } catch (const std::exception& e) {
        TLOG_ERROR("getLastRowData :{},strSql={}", e.what(), sql);
    } catch (...) {
        TLOG_ERROR("getLastRowData : unknown failure,strSql={}", sql);
    }
    return m_result;
}

std::list<std::string> sqloperation::getValueFromField(
    const std::string& table, const std::string& column)
{
    std::list<std::string> values;
    const std::string sql = "select " + column + " from " + table;
    try {
        requireTable(table);
        requireColumn(column);
        SQLite::Statement query(database(), sql);
        while (query.executeStep()) {
            const SQLite::Column value = query.getColumn(0);
            if (!value.isNull())
                values.push_back(value.getString());
        }
    } catch (const std::exception& e) {
        TLOG_ERROR("getFiledDataFromValue :{},strSql={}", e.what(), sql);
    } catch (...) {
        TLOG_ERROR("getFiledDataFromValue : unknown failure,strSql={}", sql);
    }
    return values;
}

std::list<std::map<std::string, std::string>> sqloperation::getAllDataFromTable(
    const std::string& table)
{
    std::list<std::map<std::string, std::string>> rows;
    const std::string sql = "select * from " + table;
    try {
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
    } catch (const std::exception& e) {
        TLOG_ERROR("getFiledDataFromValue :{},strSql={}", e.what(), sql);
    } catch (...) {
        TLOG_ERROR("getFiledDataFromValue : unknown failure,strSql={}", sql);
    }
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
    try {
        requireTable(table);
        if (database().tryExec(sql) != SQLITE_OK)
            TLOG_WARN("ensureKeyIndex :{},strSql={}", database().getErrorMsg(), sql);
    } catch (const std::exception& e) {
        TLOG_ERROR("ensureKeyIndex :{},strSql={}", e.what(), sql);
    } catch (...) {
        TLOG_ERROR("ensureKeyIndex : unknown failure,strSql={}", sql);
    }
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
        TLOG_ERROR("transaction step :{},strSql={}", e.what(), statement);
    } catch (...) {
        TLOG_ERROR("transaction step : unknown failure,strSql={}", statement);
    }
    return false;
}

} // namespace

bool sqloperation::beginTransaction()
{
    // IMMEDIATE takes the write lock at once, so a held file fails here and not half-way.
    return runStep(m_db.get(), "BEGIN IMMEDIATE");
}

bool sqloperation::commitTransaction()
{
    return runStep(m_db.get(), "COMMIT");
}

void sqloperation::rollbackTransaction()
{
    runStep(m_db.get(), "ROLLBACK");
}
