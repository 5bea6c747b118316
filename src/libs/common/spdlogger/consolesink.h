#pragma once

#include "zlcommon_global.h"

#include <spdlog/details/console_globals.h>
#include <spdlog/formatter.h>
#include <spdlog/sinks/sink.h>

#include <memory>
#include <string>

// The log's copy on standard output, guarded by spdlog's process-wide console mutex like
// spdlog's own plain standard-output sink. Unlike that sink it leaves each line in standard
// output's buffer: a terminal still sees every line at once (the C library buffers it by line),
// while output into a pipe or file goes out with the logger's flushes (warn and above) and at
// exit, instead of costing a system call per line. Its lines are the log file's lines
// (LineFormatter, the file's line end), escaped alike.
class ZLCOMMON_EXPORT console_sink final : public spdlog::sinks::sink {
public:
    console_sink();

    void log(const spdlog::details::log_msg& msg) override;
    void flush() override;
    void set_pattern(const std::string& pattern) override;
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override;

private:
    spdlog::details::console_mutex::mutex_t& m_mutex;
    std::unique_ptr<spdlog::formatter> m_formatter;
};
