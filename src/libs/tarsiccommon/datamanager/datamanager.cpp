#include "datamanager/datamanager.h"

#include "datamanager/sqloperation.h"
#include "datamanager/storeschema.h"
#include "spdlogger/spdlogger.h"

#include <QString>

#include <algorithm>

namespace {

std::map<TarsicFieldName, std::string> buildFieldNameMap()
{
    std::map<TarsicFieldName, std::string> names;
    for (int value = 0; value < storeschema::fieldCount; ++value)
        names.emplace(static_cast<TarsicFieldName>(value),
            storeschema::columnNames()[static_cast<std::size_t>(value)]);
    return names;
}

sqloperation& sql()
{
    return sqloperation::getInstance();
}

} // namespace

const std::map<TarsicFieldName, std::string> DataManager::m_fieldNameMap = buildFieldNameMap();
std::mutex DataManager::m_mutex;

DataManager::~DataManager() = default;

DataManager& DataManager::getInstance()
{
    static DataManager instance;
    return instance;
}

std::string DataManager::nameOf(TarsicFieldName field)
{
    const auto it = m_fieldNameMap.find(field);
    return it == m_fieldNameMap.end() ? std::string() : it->second;
}

std::int64_t DataManager::parseInteger(const std::string& text)
{
    bool ok = false;
    const qlonglong value
        = QString::fromUtf8(text.data(), static_cast<int>(text.size())).toLongLong(&ok, 10);
    return ok ? static_cast<std::int64_t>(value) : 0;
}

bool DataManager::init(const std::string& dir, const std::string& file)
{
    TLOG_INFO("DataManager::init begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    sql().open(QString::fromStdString(dir + file));
    // Files written before the key index existed get it now.
    for (const char* table :
        {storeschema::terminalinfo, storeschema::programinfo, storeschema::mediainfo})
        sql().ensureKeyIndex(table);
    TLOG_INFO("DataManager::init end");
    return sql().isOpen();
}

void DataManager::close()
{
    TLOG_INFO("DataManager::close begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    sql().close();
    TLOG_INFO("DataManager::close end");
}

std::string DataManager::getField(TarsicFieldName field)
{
    TLOG_INFO("DataManager::getField begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    return nameOf(field);
}

const std::string DataManager::bool2string(bool flag)
{
    return flag ? "1" : "0";
}

bool DataManager::removeTable(const std::string& name)
{
    // Under the lock like every other use of the connection, so that a concurrent close()
    // cannot pull the connection away.
    return stored("removeTable", [&] { return sql().deleteTable(name); });
}

// ---- the write and read frames (m_mutex taken here) ----

template <class Steps> bool DataManager::stored(const char* what, Steps&& steps)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!sql().isOpen()) {
        TLOG_ERROR("DataManager::{} database is not open", what);
        return false;
    }
    // The table steps log their own failures and go on; the count says whether any failed.
    const std::uint64_t failuresBefore = sql().failures();
    if (!sql().beginTransaction()) {
        TLOG_ERROR("DataManager::{} not stored: the store refused the transaction", what);
        return false;
    }
    bool ran = false;
    try {
        ran = steps() && sql().failures() == failuresBefore;
    } catch (...) {
        sql().rollbackTransaction(); // what the caller's step threw goes on to the caller
        throw;
    }
    if (!ran || !sql().commitTransaction()) {
        sql().rollbackTransaction();
        TLOG_ERROR("DataManager::{} not stored, rolled back", what);
        return false;
    }
    return true;
}

template <class Steps> std::optional<std::string> DataManager::readStored(Steps&& steps)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!sql().isOpen())
        return std::nullopt;
    const std::uint64_t failuresBefore = sql().failures();
    std::string text = steps();
    if (sql().failures() != failuresBefore)
        return std::nullopt;
    return text;
}

// ---- table steps (m_mutex held) ----

bool DataManager::writeSingleRow(
    const char* table, const std::string& name, const std::string& value)
{
    if (!sql().isTableExist(table))
        // The insert becomes the row with ID 1.
        return sql().creatTable(table, {name}) && sql().Insert(table, {name}, {value});
    // Without a key, addFieldAndSet is: add the column, then update the row with ID 1.
    if (!sql().hasColumn(table, name) && !sql().insertNewField(table, name))
        return false;
    if (!sql().updateData(table, name, value, std::string()))
        return false;
    // A table left without its row (its first insert failed) would otherwise swallow every
    // later value: the update of row 1 finds nothing.
    return sql().changes() != 0 || sql().Insert(table, {name}, {value});
}

std::string DataManager::readSingleRow(const char* table, const std::string& name)
{
    if (sql().isTableExist(table) && sql().hasColumn(table, name))
        return sql().getLastRowData(table, name);
    return std::string();
}

bool DataManager::writeKeyed(
    const char* table, const std::string& name, const std::string& value, const std::string& key)
{
    bool written = true;
    if (!sql().isTableExist(table)) {
        written = sql().creatTable(table, {storeschema::keyColumn, name})
            && sql().Insert(table, {storeschema::keyColumn, name}, {key, value});
    } else if (!sql().hasColumn(table, name)) {
        // A table made from an empty field map has no key column yet; without it the row
        // could be neither found nor inserted.
        if (!sql().hasColumn(table, storeschema::keyColumn))
            sql().insertNewField(table, storeschema::keyColumn);
        sql().addFieldAndSet(table, name, value, key);
    } else if (sql().isFieldValueExist(table, name, key)) {
        written = sql().updateData(table, name, value, key);
    } else {
        sql().insertWithKey(table, name, value, key);
    }
    sql().ensureKeyIndex(table);
    return written;
}

std::string DataManager::readKeyed(
    const char* table, const std::string& name, const std::string& key)
{
    if (sql().isTableExist(table) && sql().hasColumn(table, name))
        return sql().getFiledDataFromValue(table, name, key);
    return std::string();
}

// ---- commonconfig ----

bool DataManager::setString(TarsicFieldName field, const std::string& value)
{
    TLOG_INFO("DataManager::setString begin");
    const std::string name = nameOf(field);
    if (name.empty()) {
        TLOG_INFO("DataManager::setString strFieldname is empty");
        return false;
    }
    const bool done = stored(
        "setString", [&] { return writeSingleRow(storeschema::commonconfig, name, value); });
    TLOG_INFO("DataManager::setString end");
    return done;
}

const std::string DataManager::getString(TarsicFieldName field)
{
    TLOG_INFO("DataManager::getString begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!sql().isOpen()) {
        TLOG_ERROR("DataManager::getStringdatabase is not open");
        return std::string();
    }
    const std::string name = nameOf(field);
    if (name.empty()) {
        TLOG_DEBUG("DataManager::getStringstrFieldname is empty");
        return std::string();
    }
    std::string result = readSingleRow(storeschema::commonconfig, name);
    TLOG_INFO("DataManager::getString end");
    return result;
}

std::optional<std::string> DataManager::tryGetString(TarsicFieldName field)
{
    const std::string name = nameOf(field);
    if (name.empty())
        return std::nullopt;
    return readStored([&] { return readSingleRow(storeschema::commonconfig, name); });
}

// ---- terminalinfo ----

bool DataManager::setBoolWithSN(const std::string& sn, TarsicFieldName field, bool value)
{
    return setStringWithSN(sn, field, bool2string(value));
}

bool DataManager::setIntWithSN(const std::string& sn, TarsicFieldName field, int value)
{
    return setStringWithSN(sn, field, std::to_string(value));
}

bool DataManager::setStringWithSN(
    const std::string& sn, TarsicFieldName field, const std::string& value)
{
    TLOG_INFO("DataManager::setStringWithSN begin");
    const std::string name = nameOf(field);
    if (name.empty()) {
        TLOG_DEBUG("DataManager::setStringWithSN strFieldname is empty");
        return false;
    }
    // Without a key the update would land on the row with ID 1, another terminal's row.
    if (sn.empty()) {
        TLOG_ERROR("DataManager::setStringWithSN sn is empty");
        return false;
    }
    const bool done = stored(
        "setStringWithSN", [&] { return writeKeyed(storeschema::terminalinfo, name, value, sn); });
    TLOG_INFO("DataManager::setStringWithSN end");
    return done;
}

bool DataManager::setMapValueFromSN(
    const std::string& sn, const std::map<TarsicFieldName, std::string>& fields)
{
    TLOG_INFO("DataManager::setMapValueFromSN begin");
    if (sn.empty()) {
        TLOG_ERROR("DataManager::setMapValueFromSN sn is empty");
        return false;
    }
    // In ascending field value (the map's order). A row inserted without its "sn" could
    // never be found again, so the serial number goes in when the caller left it out.
    std::map<TarsicFieldName, std::string> values = fields;
    if (!values.empty())
        values.emplace(TarsicFieldName::sn, sn);
    std::list<std::string> columns;
    std::vector<std::string> texts;
    bool known = true;
    for (const auto& [field, text] : values) {
        const std::string name = nameOf(field);
        if (name.empty()) {
            TLOG_ERROR("DataManager::setMapValueFromSN unknown field {}", static_cast<int>(field));
            known = false;
            continue;
        }
        columns.push_back(name);
        texts.push_back(text);
    }
    const char* table = storeschema::terminalinfo;
    const bool done = stored("setMapValueFromSN", [&] {
        // An empty map only makes the table.
        bool written = false;
        if (sql().isTableExist(table)) {
            sql().insertNewFields(table, sql().getNewFields(sql().getFieldList(table), columns));
            written = columns.empty()
                || (sql().isFieldValueExist(table, storeschema::keyColumn, sn)
                        ? sql().updateDataList(table, columns, texts, sn)
                        : sql().Insert(table, columns, texts));
        } else {
            written = sql().creatTable(table, columns)
                && (columns.empty() || sql().Insert(table, columns, texts));
        }
        sql().ensureKeyIndex(table);
        return written;
    });
    TLOG_INFO("DataManager::setMapValueFromSN end");
    return done && known;
}

std::list<std::map<std::string, std::string>> DataManager::getAllDataFromSNTable()
{
    TLOG_INFO("DataManager::getAllDataFromSNTable begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    auto rows = sql().getAllDataFromTable(storeschema::terminalinfo);
    TLOG_INFO("DataManager::getAllDataFromSNTable end");
    return rows;
}

bool DataManager::getBoolFromSN(const std::string& sn, TarsicFieldName field)
{
    return getStringFromSN(sn, field) == "1";
}

std::int64_t DataManager::getIntFromSN(const std::string& sn, TarsicFieldName field)
{
    return parseInteger(getStringFromSN(sn, field));
}

const std::string DataManager::getStringFromSN(const std::string& sn, TarsicFieldName field)
{
    TLOG_INFO("DataManager::getStringFromSN begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!sql().isOpen()) {
        TLOG_ERROR("DataManager::getStringFromSN database is not open");
        return std::string();
    }
    const std::string name = nameOf(field);
    if (name.empty()) {
        TLOG_DEBUG("DataManager::getStringFromSN strFieldname is empty");
        return std::string();
    }
    std::string result = readKeyed(storeschema::terminalinfo, name, sn);
    TLOG_INFO("DataManager::getStringFromSN end");
    return result;
}

namespace {

// A table that was never made holds no row to delete.
bool deleteKeyedRows(const char* table, const std::string& key)
{
    return !sql().isTableExist(table) || sql().deleteRowData(table, key);
}

} // namespace

bool DataManager::deleteDataFromSN(const std::string& sn)
{
    TLOG_INFO("DataManager::deleteDataFromSN begin");
    const bool done = stored(
        "deleteDataFromSN", [&] { return deleteKeyedRows(storeschema::terminalinfo, sn); });
    TLOG_INFO("DataManager::deleteDataFromSN end");
    return done;
}

// ---- programinfo ----

bool DataManager::setStringWithProgramID(
    std::int64_t id, TarsicFieldName field, const std::string& value)
{
    TLOG_INFO("DataManager::setStringWithProgramID begin");
    const std::string name = nameOf(field);
    if (name.empty()) {
        TLOG_DEBUG("DataManager::setStringWithProgramID strFieldname is empty");
        return false;
    }
    const bool done = stored("setStringWithProgramID",
        [&] { return writeKeyed(storeschema::programinfo, name, value, std::to_string(id)); });
    TLOG_INFO("DataManager::setStringWithProgramID end");
    return done;
}

const std::string DataManager::getStringFromProgramID(std::int64_t id, TarsicFieldName field)
{
    TLOG_INFO("DataManager::getStringFromProgramID begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!sql().isOpen()) {
        TLOG_ERROR("DataManager::getStringFromProgramID database is not open");
        return std::string();
    }
    const std::string name = nameOf(field);
    if (name.empty()) {
        TLOG_DEBUG("DataManager::getStringFromProgramID strFieldname is empty");
        return std::string();
    }
    std::string result = readKeyed(storeschema::programinfo, name, std::to_string(id));
    TLOG_INFO("DataManager::getStringFromProgramID end");
    return result;
}

bool DataManager::deleteDataFromProgramID(std::int64_t id)
{
    TLOG_INFO("DataManager::deleteDataFromProgramID begin");
    const bool done = stored("deleteDataFromProgramID",
        [&] { return deleteKeyedRows(storeschema::programinfo, std::to_string(id)); });
    TLOG_INFO("DataManager::deleteDataFromProgramID end");
    return done;
}

std::int64_t DataManager::largestProgramID()
{
    std::int64_t largest = 0;
    for (const auto& text :
        sql().getValueFromField(storeschema::programinfo, storeschema::keyColumn))
        largest = std::max(largest, parseInteger(text));
    return largest;
}

std::int64_t DataManager::getMaxProgramID()
{
    TLOG_INFO("DataManager::getMaxProgramID begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::int64_t largest = largestProgramID();
    TLOG_INFO("DataManager::getMaxProgramID end");
    return largest;
}

// ---- mediainfo ----

bool DataManager::setMD5WithMediaPath(const std::string& path, const std::string& md5)
{
    TLOG_INFO("DataManager::setMD5WithMediaPath begin");
    const std::string name = nameOf(TarsicFieldName::MEDIA_MD5);
    if (path.empty()) {
        TLOG_ERROR("DataManager::setMD5WithMediaPath path is empty");
        return false;
    }
    const bool done = stored(
        "setMD5WithMediaPath", [&] { return writeKeyed(storeschema::mediainfo, name, md5, path); });
    TLOG_INFO("DataManager::setMD5WithMediaPath end");
    return done;
}

const std::string DataManager::getMD5FromMediaPath(const std::string& path)
{
    TLOG_INFO("DataManager::getMD5FromMediaPath begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!sql().isOpen()) {
        TLOG_ERROR("DataManager::getMD5FromMediaPath database is not open");
        return std::string();
    }
    std::string result
        = readKeyed(storeschema::mediainfo, nameOf(TarsicFieldName::MEDIA_MD5), path);
    TLOG_INFO("DataManager::getMD5FromMediaPath end");
    return result;
}

bool DataManager::deleteDataFromMediaPath(const std::string& path)
{
    TLOG_INFO("DataManager::deleteDataFromMediaPath begin");
    const bool done = stored(
        "deleteDataFromMediaPath", [&] { return deleteKeyedRows(storeschema::mediainfo, path); });
    TLOG_INFO("DataManager::deleteDataFromMediaPath end");
    return done;
}

// ---- RegistrationLoginForm ----

bool DataManager::deleteRegistrationLoginForm()
{
    // The five fields at once: a sign-in is never left half forgotten.
    return stored("deleteRegistrationLoginForm", [&] {
        for (TarsicFieldName field : {TarsicFieldName::CloudUserName,
                 TarsicFieldName::CloudPassWord, TarsicFieldName::CloudPhone,
                 TarsicFieldName::CloudEmail, TarsicFieldName::CloudToken})
            if (!writeSingleRow(storeschema::registrationLoginForm, nameOf(field), std::string()))
                return false;
        return true;
    });
}

const std::string DataManager::clouldGetString(TarsicFieldName field)
{
    TLOG_INFO("DataManager::clouldGetString begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!sql().isOpen()) {
        TLOG_ERROR("DataManager::clouldGetString database is not open");
        return std::string();
    }
    const std::string name = nameOf(field);
    if (name.empty()) {
        TLOG_DEBUG("DataManager::clouldGetString strFieldname is empty");
        return std::string();
    }
    std::string result = readSingleRow(storeschema::registrationLoginForm, name);
    TLOG_INFO("DataManager::clouldGetString end");
    return result;
}

bool DataManager::clouldSetString(TarsicFieldName field, const std::string& value)
{
    TLOG_INFO("DataManager::clouldSetString begin");
    const std::string name = nameOf(field);
    if (name.empty()) {
        TLOG_DEBUG("DataManager::clouldSetString strFieldname is empty");
        return false;
    }
    const bool done = stored("clouldSetString",
        [&] { return writeSingleRow(storeschema::registrationLoginForm, name, value); });
    TLOG_INFO("DataManager::clouldSetString end");
    return done;
}

// ---- batches and programs ----

bool DataManager::writeCells(const std::vector<StoreWrite>& writes)
{
    // Every cell is read back inside the transaction as well, before it is committed.
    for (const StoreWrite& w : writes) {
        const std::string name = nameOf(w.field);
        const bool common = w.programId == StoreWrite::commonSetting;
        const std::string key = std::to_string(w.programId);
        const bool written = common ? writeSingleRow(storeschema::commonconfig, name, w.value)
                                    : writeKeyed(storeschema::programinfo, name, w.value, key);
        if (!written
            || (common ? readSingleRow(storeschema::commonconfig, name)
                       : readKeyed(storeschema::programinfo, name, key))
                != w.value)
            return false;
    }
    return true;
}

bool DataManager::writeBatch(const std::vector<StoreWrite>& writes)
{
    TLOG_INFO("DataManager::writeBatch begin");
    for (const StoreWrite& w : writes) {
        if (nameOf(w.field).empty()) {
            TLOG_ERROR("DataManager::writeBatch strFieldname is empty");
            return false;
        }
    }
    const bool done = stored("writeBatch", [&] { return writeCells(writes); });
    TLOG_INFO("DataManager::writeBatch end");
    return done;
}

IDataManager::StoreResult DataManager::updateProgram(
    std::int64_t id, const std::map<TarsicFieldName, std::string>& fields)
{
    TLOG_INFO("DataManager::updateProgram begin");
    std::vector<StoreWrite> writes;
    for (const auto& [field, value] : fields) {
        if (nameOf(field).empty()) {
            TLOG_ERROR("DataManager::updateProgram strFieldname is empty");
            return StoreResult::failed;
        }
        writes.push_back({id, field, value});
    }
    const std::string key = std::to_string(id);
    bool missing = false;
    const bool done = stored("updateProgram", [&] {
        // Checked under the write lock: a program deleted meanwhile stays deleted.
        missing = !sql().isTableExist(storeschema::programinfo)
            || !sql().isFieldValueExist(storeschema::programinfo, storeschema::keyColumn, key);
        return !missing && writeCells(writes);
    });
    TLOG_INFO("DataManager::updateProgram end");
    if (done)
        return StoreResult::stored;
    return missing ? StoreResult::missing : StoreResult::failed;
}

std::int64_t DataManager::createProgram(
    const std::function<std::vector<StoreWrite>(std::int64_t id)>& cellsOf, std::int64_t largestId)
{
    TLOG_INFO("DataManager::createProgram begin");
    std::int64_t id = 0;
    bool exhausted = false;
    const bool done = stored("createProgram", [&] {
        // Read inside the transaction, which holds the file's write lock: a second process
        // creating a program waits here and then sees this one's row.
        const std::int64_t greatest
            = sql().isTableExist(storeschema::programinfo) ? largestProgramID() : 0;
        exhausted = greatest < 0 || greatest >= largestId;
        if (exhausted)
            return false;
        id = greatest + 1;
        const std::vector<StoreWrite> cells = cellsOf(id);
        for (const StoreWrite& w : cells)
            if (w.programId != id || nameOf(w.field).empty())
                return false;
        return writeCells(cells);
    });
    TLOG_INFO("DataManager::createProgram end");
    if (done)
        return id;
    return exhausted ? -1 : 0;
}
