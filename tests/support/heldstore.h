#pragma once

// Another program's connection that holds the store file's write lock while it lives: every
// change of this process fails once the store's busy bound ("storeBusyTimeoutMs", set short by
// the test) has passed; reads go on. Header only: the test programs link SQLiteCpp, this
// support library does not.

#include <SQLiteCpp/Database.h>

#include <string>

namespace testsupport {

class HeldStore {
public:
    // file: the store's database file (root + "/tarsiccore.db").
    explicit HeldStore(const std::string& file)
        : m_db(file, SQLite::OPEN_READWRITE)
    {
        m_db.exec("BEGIN IMMEDIATE");
    }
    ~HeldStore() { m_db.exec("ROLLBACK"); }
    HeldStore(const HeldStore&) = delete;
    HeldStore& operator=(const HeldStore&) = delete;

private:
    SQLite::Database m_db;
};

} // namespace testsupport
