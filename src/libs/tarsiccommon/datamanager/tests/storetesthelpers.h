#pragma once

#include "spdlogger/spdlogger.h"
#include "tempdir.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace storetest {

// Collects the formatted text of every line the process-wide logger writes.
class LineSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> lock(this->mutex_);
        std::vector<std::string> lines;
        lines.swap(m_lines);
        return lines;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        // "<level> <text>", so that tests can look for "error ..." as well as the text.
        const auto level = spdlog::level::to_string_view(msg.level);
        m_lines.push_back(std::string(level.data(), level.size()) + " "
            + std::string(msg.payload.data(), msg.payload.size()));
    }
    void flush_() override { }

private:
    std::vector<std::string> m_lines;
};

// Starts the logger once per test program (file in its own temporary folder, debug level) and
// hands out the line collector.
inline LineSink& logLines()
{
    static testsupport::TempDir logDir;
    static std::shared_ptr<LineSink> sink = [] {
        SpdLogger::init(logDir.file("test.log"), 10, 2, LogLevel::Debug, {}, false);
        auto lines = std::make_shared<LineSink>();
        SpdLogger::getSpdLog()->sinks().push_back(lines);
        return lines;
    }();
    return *sink;
}

inline std::size_t countContaining(const std::vector<std::string>& lines, const std::string& part)
{
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(),
        [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

// The file as another reader sees it, through a read-only connection of its own.
inline std::vector<std::string> tableNames(const std::string& file)
{
    SQLite::Database db(file, SQLite::OPEN_READONLY);
    SQLite::Statement query(db,
        "select name from sqlite_master where type='table' and "
        "name <> 'sqlite_sequence' order by name");
    std::vector<std::string> names;
    while (query.executeStep())
        names.push_back(query.getColumn(0).getString());
    return names;
}

inline std::vector<std::string> columnsOf(const std::string& file, const std::string& table)
{
    SQLite::Database db(file, SQLite::OPEN_READONLY);
    SQLite::Statement query(db, "PRAGMA table_info(" + table + ")");
    std::vector<std::string> names;
    while (query.executeStep())
        names.push_back(query.getColumn(1).getString());
    return names;
}

inline int rowCount(const std::string& file, const std::string& table)
{
    SQLite::Database db(file, SQLite::OPEN_READONLY);
    return db.execAndGet("select count(*) from " + table).getInt();
}

} // namespace storetest
