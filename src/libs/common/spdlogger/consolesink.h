#pragma once

#include "zlcommon_global.h"

#include <spdlog/details/console_globals.h>
#include <spdlog/formatter.h>
#include <spdlog/sinks/sink.h>

#include <cstddef>
#include <memory>
#include <string>

// The log's copy on standard output, guarded by spdlog's process-wide console mutex like
// spdlog's own plain standard-output sink. Each record goes out whole in one write(2) of its own,
// past the C library's buffer: in a pipe or a file shared with another writer (a host's own
// prints, a service manager's log) no other text lands inside a record, whatever buffering
// standard output has. Its lines are the log file's lines (LineFormatter, the file's line end),
// escaped alike.
class ZLCOMMON_EXPORT console_sink final : public spdlog::sinks::sink {
public:
    console_sink();

    void log(const spdlog::details::log_msg& msg) override;
    void flush() override;
    void set_pattern(const std::string& pattern) override;
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override;

    // Writes the bytes to fd in one write(2) where the system takes them so (into a pipe up to
    // PIPE_BUF bytes at once, whatever another writer does), the rest in further writes; a
    // signal that interrupts it or a descriptor that is full for a moment does not cut it short.
    // False when the descriptor fails.
    static bool writeWhole(int fd, const char* data, std::size_t size);

private:
    spdlog::details::console_mutex::mutex_t& m_mutex;
    std::unique_ptr<spdlog::formatter> m_formatter;
};
