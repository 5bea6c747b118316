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

void DataManager::removeTable(const std::string& name)
{
    // Under the lock like every other use of the connection, so that a concurrent close()
    // cannot pull the connection away.
    std::lock_guard<std::mutex> lock(m_mutex);
    sql().deleteTable(name);
}

// ---- table steps (m_mutex held) ----

bool DataManager::writeSingleRow(
    const char* table, const std::string& name, const std::string& value)
{
    if (!sql().isTableExist(table)) {
        if (!sql().creatTable(table, {name}))
            return false;
        sql().Insert(table, {name}, {value}); // becomes the row with ID 1
        return true;
    }
    // Without a key, addFieldAndSet is: add the column, then update the row with ID 1.
    if (!sql().hasColumn(table, name))
        sql().insertNewField(table, name);
    const bool updated = sql().updateData(table, name, value, std::string());
    // A table left without its row (its first insert failed) would otherwise swallow every
    // later value: the update of row 1 finds nothing.
    if (updated && sql().changes() == 0)
        sql().Insert(table, {name}, {value});
    return true;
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
    if (!sql().isTableExist(table)) {
        if (!sql().creatTable(table, {storeschema::keyColumn, name}))
            return false;
        sql().Insert(table, {storeschema::keyColumn, name}, {key, value});
    } else if (!sql().hasColumn(table, name)) {
        // A table made from an empty field map has no key column yet; without it the row
        // could be neither found nor inserted.
        if (!sql().hasColumn(table, storeschema::keyColumn))
            sql().insertNewField(table, storeschema::keyColumn);
        sql().addFieldAndSet(table, name, value, key);
    } else if (sql().isFieldValueExist(table, name, key)) {
        sql().updateData(table, name, value, key);
    } else {
        sql().insertWithKey(table, name, value, key);
    }
    sql().ensureKeyIndex(table);
    return true;
}

std::string DataManager::readKeyed(
    const char* table, const std::string& name, const std::string& key)
{
    if (sql().isTableExist(table) && sql().hasColumn(table, name))
        return sql().getFiledDataFromValue(table, name, key);
    return std::string();
}

// ---- commonconfig ----

void DataManager::setString(TarsicFieldName field, const std::string& value)
{
    TLOG_INFO("DataManager::setString begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!sql().isOpen()) {
        TLOG_ERROR("DataManager::setString database is not open");
        return;
    }
    const std::string name = nameOf(field);
    if (name.empty()) {
        TLOG_INFO("DataManager::setString strFieldname is empty");
        return;
    }
    if (!writeSingleRow(storeschema::commonconfig, name, value)) {
        TLOG_ERROR("DataManager::setString creat table is failed");
        return;
    }
    TLOG_INFO("DataManager::setString end");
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

// ---- terminalinfo ----

void DataManager::setBoolWithSN(const std::string& sn, TarsicFieldName field, bool value)
{
    setStringWithSN(sn, field, bool2string(value));
}

void DataManager::setIntWithSN(const std::string& sn, TarsicFieldName field, int value)
{
    setStringWithSN(sn, field, std::to_string(value));
}

void DataManager::setStringWithSN(
    const std::string& sn, TarsicFieldName field, const std::string& value)
{
    TLOG_INFO("DataManager::setStringWithSN begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!sql().isOpen()) {
        TLOG_ERROR("DataManager::setStringWithSN database is not open");
        return;
    }
    const std::string name = nameOf(field);
    if (name.empty()) {
        TLOG_DEBUG("DataManager::setStringWithSN strFieldname is empty");
        return;
    }
    // Without a key the update would land on the row with ID 1, another terminal's row.
    if (sn.empty()) {
        TLOG_ERROR("DataManager::setStringWithSN sn is empty");
        return;
    }
    if (!writeKeyed(storeschema::terminalinfo, name, value, sn)) {
        TLOG_ERROR("DataManager::setStringWithSN creat table is failed");
        return;
    }
    TLOG_INFO("DataManager::setStringWithSN end");
}

void DataManager::setMapValueFromSN(
    const std::string& sn, const std::map<TarsicFieldName, std::string>& fields)
{
    TLOG_INFO("DataManager::setMapValueFromSN begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!sql().isOpen()) {
        TLOG_ERROR("DataManager::setMapValueFromSN database is not open");
        return;
    }
    if (sn.empty()) {
        TLOG_ERROR("DataManager::setMapValueFromSN sn is empty");
        return;
    }
    // In ascending field value (the map's order). A row inserted without its "sn" could
    // never be found again, so the serial number goes in when the caller left it out.
    std::map<TarsicFieldName, std::string> values = fields;
    if (!values.empty())
        values.emplace(TarsicFieldName::sn, sn);
    std::list<std::string> columns;
    std::vector<std::string> texts;
    for (const auto& [field, text] : values) {
        const std::string name = nameOf(field);
        if (name.empty()) {
            TLOG_ERROR("DataManager::setMapValueFromSN unknown field {}", static_cast<int>(field));
            continue;
        }
        columns.push_back(name);
        texts.push_back(text);
    }
    const char* table = storeschema::terminalinfo;
    if (sql().isTableExist(table)) {
        sql().insertNewFields(table, sql().getNewFields(sql().getFieldList(table), columns));
        if (sql().isFieldValueExist(table, storeschema::keyColumn, sn))
            sql().updateDataList(table, columns, texts, sn);
        else
            sql().Insert(table, columns, texts);
    } else {
        if (!sql().creatTable(table, columns)) {
            TLOG_ERROR("DataManager::setMapValueFromSN creat table is failed");
            return;
        }
        sql().Insert(table, columns, texts);
    }
    sql().ensureKeyIndex(table);
    TLOG_INFO("DataManager::setMapValueFromSN end");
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

void DataManager::deleteDataFromSN(const std::string& sn)
{
    TLOG_INFO("DataManager::deleteDataFromSN begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    sql().deleteRowData(storeschema::terminalinfo, sn);
    TLOG_INFO("DataManager::deleteDataFromSN end");
}

// ---- programinfo ----

void DataManager::setStringWithProgramID(
    std::int64_t id, TarsicFieldName field, const std::string& value)
{
    TLOG_INFO("DataManager::setStringWithProgramID begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!sql().isOpen()) {
        TLOG_ERROR("DataManager::setStringWithProgramID database is not open");
        return;
    }
    const std::string name = nameOf(field);
    if (name.empty()) {
        TLOG_DEBUG("DataManager::setStringWithProgramID strFieldname is empty");
        return;
    }
    if (!writeKeyed(storeschema::programinfo, name, value, std::to_string(id))) {
        TLOG_ERROR(" DataManager::setStringWithProgramID creat table is failed");
        return;
    }
    TLOG_INFO("DataManager::setStringWithProgramID end");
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

void DataManager::deleteDataFromProgramID(std::int64_t id)
{
    TLOG_INFO("DataManager::deleteDataFromProgramID begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    sql().deleteRowData(storeschema::programinfo, std::to_string(id));
    TLOG_INFO("DataManager::deleteDataFromProgramID end");
}

std::int64_t DataManager::getMaxProgramID()
{
    TLOG_INFO("DataManager::getMaxProgramID begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    std::int64_t largest = 0;
    for (const auto& text :
        sql().getValueFromField(storeschema::programinfo, storeschema::keyColumn))
        largest = std::max(largest, parseInteger(text));
    TLOG_INFO("DataManager::getMaxProgramID end");
    return largest;
}

// ---- mediainfo ----

void DataManager::setMD5WithMediaPath(const std::string& path, const std::string& md5)
{
    TLOG_INFO("DataManager::setMD5WithMediaPath begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!sql().isOpen()) {
        TLOG_ERROR("DataManager::setMD5WithMediaPath database is not open");
        return;
    }
    const std::string name = nameOf(TarsicFieldName::MEDIA_MD5);
    if (path.empty()) {
        TLOG_ERROR("DataManager::setMD5WithMediaPath path is empty");
        return;
    }
    if (!writeKeyed(storeschema::mediainfo, name, md5, path)) {
        TLOG_ERROR("DataManager::setMD5WithMediaPath creat table is failed");
        return;
    }
    TLOG_INFO("DataManager::setMD5WithMediaPath end");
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

void DataManager::deleteDataFromMediaPath(const std::string& path)
{
    TLOG_INFO("DataManager::deleteDataFromMediaPath begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    sql().deleteRowData(storeschema::mediainfo, path);
    TLOG_INFO("DataManager::deleteDataFromMediaPath end");
}

// ---- RegistrationLoginForm ----

void DataManager::deleteRegistrationLoginForm()
{
    for (TarsicFieldName field : {TarsicFieldName::CloudUserName, TarsicFieldName::CloudPassWord,
             TarsicFieldName::CloudPhone, TarsicFieldName::CloudEmail, TarsicFieldName::CloudToken})
        clouldSetString(field, std::string());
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

void DataManager::clouldSetString(TarsicFieldName field, const std::string& value)
{
    TLOG_INFO("DataManager::clouldSetString begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!sql().isOpen()) {
        TLOG_ERROR("DataManager::clouldSetString database is not open");
        return;
    }
    const std::string name = nameOf(field);
    if (name.empty()) {
        TLOG_DEBUG("DataManager::clouldSetString strFieldname is empty");
        return;
    }
    if (!writeSingleRow(storeschema::registrationLoginForm, name, value)) {
        TLOG_ERROR("DataManager::clouldSetString creat table is failed");
        return;
    }
    TLOG_INFO("DataManager::clouldSetString end");
}

// ---- batches ----

bool DataManager::writeBatch(const std::vector<StoreWrite>& writes)
{
    TLOG_INFO("DataManager::writeBatch begin");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!sql().isOpen()) {
        TLOG_ERROR("DataManager::writeBatch database is not open");
        return false;
    }
    for (const StoreWrite& w : writes) {
        if (nameOf(w.field).empty()) {
            TLOG_ERROR("DataManager::writeBatch strFieldname is empty");
            return false;
        }
    }
    if (!sql().beginTransaction())
        return false;
    // The table steps log their failures without reporting them, so every cell is read back
    // inside the transaction before it is committed.
    bool stored = true;
    for (const StoreWrite& w : writes) {
        const std::string name = nameOf(w.field);
        const bool common = w.programId == StoreWrite::commonSetting;
        const std::string key = std::to_string(w.programId);
        stored = common ? writeSingleRow(storeschema::commonconfig, name, w.value)
                        : writeKeyed(storeschema::programinfo, name, w.value, key);
        if (stored)
            stored = (common ? readSingleRow(storeschema::commonconfig, name)
                             : readKeyed(storeschema::programinfo, name, key))
                == w.value;
        if (!stored)
            break;
    }
    if (!stored || !sql().commitTransaction()) {
        sql().rollbackTransaction();
        TLOG_ERROR("DataManager::writeBatch not stored, rolled back");
        return false;
    }
    TLOG_INFO("DataManager::writeBatch end");
    return true;
}
