#pragma once

#include "zlcommon_global.h"

#include <spdlog/formatter.h>

#include <ctime>
#include <memory>

// Lays a message out as "[%Y-%m-%d %H:%M:%S.%f] %l %v" in local time followed by the line end,
// what spdlog's pattern formatter makes of SpdLogger::pattern, in one pass: the date and time up
// to the second are kept between lines, so a line costs little more than copying its text. One
// record is one line whatever its text holds: the message is written as Utf8Text::appendEscaped
// escapes it ("\n", "\x1b", ...), so no text a peer sent can start a line of its own or an
// escape sequence on the terminal that shows the log. A message longer than messageCap bytes
// once escaped is cut there, as LogText cuts a peer's text, with " ... (N bytes)": a host's
// request or serial number of many megabytes, quoted whole, would fill the log's files (and
// push out the ones before) and the terminal. Each sink owns its copy and calls it under its own
// lock.
class ZLCOMMON_EXPORT LineFormatter final : public spdlog::formatter {
public:
    explicit LineFormatter(const char* lineEnd = "\r\n");

    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
    std::unique_ptr<spdlog::formatter> clone() const override;

    static constexpr std::size_t messageCap = 16384;

private:
    const char* m_lineEnd;
    std::size_t m_lineEndSize;
    std::time_t m_cachedSecond = -1;
    char m_prefix[32] {}; // "[YYYY-MM-DD HH:MM:SS."
    std::size_t m_prefixSize = 0;
};
