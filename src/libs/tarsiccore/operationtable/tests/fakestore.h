/*
 * Stands in for the data store in module tests, with one mutex guarding a set of terminals, a map
 * of texts keyed by serial number and field, and a write counter. Modules write through change(),
 * which runs their step on a Change working directly on these maps; tests read the results back
 * with getStringFromSN and writes(). Settings, cloud values, programs and MD5 entries are accepted
 * or refused with fixed answers and never kept.
 */
#pragma once

// An in-memory store for module tests: keeps the per-terminal texts that modules write and
// answers every other read with its empty value. A terminal has a row once a text of it is
// written (or has been made with addTerminal).

#include "datamanager/idatamanager.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace opcases {

class FakeStore : public IDataManager {
public:
    const std::string getString(TarsicFieldName) override { return {}; }
    std::list<std::map<std::string, std::string>> getAllDataFromSNTable() override { return {}; }
    // The bool and integer reads do not look at the stored texts: they give false and 0 even for a
    // field that has been written.
    bool getBoolFromSN(const std::string&, TarsicFieldName) override { return false; }
    std::int64_t getIntFromSN(const std::string&, TarsicFieldName) override { return 0; }
    const std::string getStringFromSN(const std::string& sn, TarsicFieldName field) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_texts.find({sn, field});
        return it == m_texts.end() ? std::string() : it->second;
    }
    const std::string getStringFromProgramID(std::int64_t, TarsicFieldName) override { return {}; }
    std::int64_t getMaxProgramID() override { return 0; }
    const std::string getMD5FromMediaPath(const std::string&) override { return {}; }
    const std::string clouldGetString(TarsicFieldName) override { return {}; }

    // Changes run one at a time, each over the store's own texts.
    StoreResult change(const char*, const ChangeStep& step) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The mutex is held for the whole step and is not recursive, so the step must work through
        // the Change and never call the store's own locking methods.
        Change change(*this);
        // The step's writes go straight into the maps; its result only picks between stored and
        // missing.
        return step(change) ? StoreResult::stored : StoreResult::missing;
    }

    // Makes a terminal known without writing a text, so changeTerminal can succeed on it while
    // writes() is still 0.
    void addTerminal(const std::string& sn)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_terminals.insert(sn);
    }
    int writes() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_writes;
    }

private:
    // Takes no lock itself, because it lives only inside change(), which already holds the mutex.
    class Change : public StoreChange {
    public:
        explicit Change(FakeStore& store)
            : m_store(store)
        {
        }
        std::string setting(TarsicFieldName) override { return {}; }
        bool setSetting(TarsicFieldName, const std::string&) override { return true; }
        std::string cloud(TarsicFieldName) override { return {}; }
        bool setCloud(TarsicFieldName, const std::string&) override { return true; }
        bool clearCloud() override { return true; }
        bool hasTerminal(const std::string& sn) override
        {
            return m_store.m_terminals.count(sn) != 0;
        }
        std::string terminal(const std::string& sn, TarsicFieldName field) override
        {
            auto it = m_store.m_texts.find({sn, field});
            return it == m_store.m_texts.end() ? std::string() : it->second;
        }
        bool changeTerminal(
            const std::string& sn, const std::map<TarsicFieldName, std::string>& fields) override
        {
            // An unknown terminal gives false and nothing is written; storeTerminal, by contrast,
            // creates the row.
            return hasTerminal(sn) && storeTerminal(sn, fields);
        }
        bool storeTerminal(
            const std::string& sn, const std::map<TarsicFieldName, std::string>& fields) override
        {
            m_store.m_terminals.insert(sn);
            for (const auto& [field, value] : fields) {
                m_store.m_texts[{sn, field}] = value;
                // Counts fields, not calls: storing three fields adds 3, rewriting the same value
                // counts again, and an empty map adds nothing though the terminal becomes known.
                ++m_store.m_writes;
            }
            return true;
        }
        bool deleteTerminal(const std::string& sn) override
        {
            m_store.m_terminals.erase(sn);
            return true;
        }
        bool hasProgram(std::int64_t) override { return false; }
        std::string program(std::int64_t, TarsicFieldName) override { return {}; }
        std::int64_t largestProgramID() override { return 0; }
        bool changeProgram(std::int64_t, const std::map<TarsicFieldName, std::string>&) override
        {
            // No program is ever kept, so there is none to change, even after createProgram has
            // returned true.
            return false;
        }
        bool createProgram(std::int64_t, const std::map<TarsicFieldName, std::string>&) override
        {
            return true;
        }
        bool deleteProgram(std::int64_t) override { return true; }
        bool setMD5(const std::string&, const std::string&) override { return true; }
        bool setMD5Of(const std::string&, const MediaFile&, const std::string&) override
        {
            return true;
        }
        bool deleteMD5(const std::string&) override { return true; }

    private:
        FakeStore& m_store;
    };

    // Mutable so that the const writes() can lock it.
    mutable std::mutex m_mutex;
    std::set<std::string> m_terminals;
    std::map<std::pair<std::string, TarsicFieldName>, std::string> m_texts;
    int m_writes = 0;
};

} // namespace opcases
