#pragma once

#include "zlcommon_global.h"

#include <spdlog/details/console_globals.h>
#include <spdlog/formatter.h>
#include <spdlog/sinks/sink.h>

#include <cstddef>
#include <memory>
#include <string>

// The log's copy on standard output, guarded by spdlog's process-wide console mutex like
// spdlog's own plain standard-output sink. No record is ever split between two writes: in a pipe
// or a file shared with another writer (a host's own prints, a service manager's log) no other
// text lands inside a record. On a terminal each record goes out at once in a write of its own.
// Elsewhere records wait in the sink's own buffer, whole, and go out together in one write of at
// most PIPE_BUF bytes (a pipe takes that at once, whatever another writer does) when the next
// would not fit, with the logger's flushes (warn and above, and once a second) and at exit, so
// none waits longer than a second; a system call per line
// would cost more than the rest of a line. A record longer than that goes out alone. Its lines
// are the log file's lines (LineFormatter, the file's line end), escaped alike.
class ZLCOMMON_EXPORT console_sink final : public spdlog::sinks::sink {
public:
    console_sink();
    ~console_sink() override;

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
    void writePending();

    spdlog::details::console_mutex::mutex_t& m_mutex;
    std::unique_ptr<spdlog::formatter> m_formatter;
    const bool m_terminal;
    std::string m_pending; // whole records not yet written
};
