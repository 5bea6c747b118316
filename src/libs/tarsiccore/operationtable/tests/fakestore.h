#pragma once

// An in-memory store for module tests: keeps the per-terminal texts that modules write and
// answers every other read with its empty value.

#include "datamanager/idatamanager.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace opcases {

class FakeStore : public IDataManager {
public:
    bool setString(TarsicFieldName, const std::string&) override { return true; }
    const std::string getString(TarsicFieldName) override { return {}; }
    bool setBoolWithSN(const std::string&, TarsicFieldName, bool) override { return true; }
    bool setIntWithSN(const std::string&, TarsicFieldName, int) override { return true; }
    bool setStringWithSN(
        const std::string& sn, TarsicFieldName field, const std::string& value) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_texts[{sn, field}] = value;
        ++m_writes;
        return true;
    }
    bool setMapValueFromSN(
        const std::string&, const std::map<TarsicFieldName, std::string>&) override
    {
        return true;
    }
    std::list<std::map<std::string, std::string>> getAllDataFromSNTable() override { return {}; }
    bool getBoolFromSN(const std::string&, TarsicFieldName) override { return false; }
    std::int64_t getIntFromSN(const std::string&, TarsicFieldName) override { return 0; }
    const std::string getStringFromSN(const std::string& sn, TarsicFieldName field) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_texts.find({sn, field});
        return it == m_texts.end() ? std::string() : it->second;
    }
    bool deleteDataFromSN(const std::string&) override { return true; }
    bool setStringWithProgramID(std::int64_t, TarsicFieldName, const std::string&) override
    {
        return true;
    }
    const std::string getStringFromProgramID(std::int64_t, TarsicFieldName) override { return {}; }
    bool deleteDataFromProgramID(std::int64_t) override { return true; }
    std::int64_t getMaxProgramID() override { return 0; }
    bool setMD5WithMediaPath(const std::string&, const std::string&) override { return true; }
    const std::string getMD5FromMediaPath(const std::string&) override { return {}; }
    bool deleteDataFromMediaPath(const std::string&) override { return true; }
    bool deleteRegistrationLoginForm() override { return true; }
    const std::string clouldGetString(TarsicFieldName) override { return {}; }
    bool clouldSetString(TarsicFieldName, const std::string&) override { return true; }

    int writes() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_writes;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, TarsicFieldName>, std::string> m_texts;
    int m_writes = 0;
};

} // namespace opcases
