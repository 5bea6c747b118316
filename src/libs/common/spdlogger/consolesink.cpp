#include "consolesink.h"

#include "lineformatter.h"

#include <spdlog/pattern_formatter.h>

#include <cstdio>
#include <mutex>

console_sink::console_sink()
    : m_mutex(spdlog::details::console_mutex::mutex())
    , m_formatter(std::make_unique<LineFormatter>())
{
}

void console_sink::log(const spdlog::details::log_msg& msg)
{
    std::lock_guard<spdlog::details::console_mutex::mutex_t> lock(m_mutex);
    spdlog::memory_buf_t formatted;
    m_formatter->format(msg, formatted);
    std::fwrite(formatted.data(), 1, formatted.size(), stdout);
}

void console_sink::flush()
{
    std::lock_guard<spdlog::details::console_mutex::mutex_t> lock(m_mutex);
    std::fflush(stdout);
}

void console_sink::set_pattern(const std::string& pattern)
{
    set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern));
}

void console_sink::set_formatter(std::unique_ptr<spdlog::formatter> formatter)
{
    std::lock_guard<spdlog::details::console_mutex::mutex_t> lock(m_mutex);
    m_formatter = std::move(formatter);
}
