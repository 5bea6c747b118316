/*
 * Appends one log record to the caller's buffer in output order: prefix, microseconds, level,
 * message, line end. The prefix is rebuilt only when the second changes, so format writes to the
 * object's own members and two threads must not call it on one object at once.
 */
#include "lineformatter.h"

#include "logmask/logtext.h"
#include "utf8text/utf8text.h"

#include <spdlog/common.h>
#include <spdlog/details/log_msg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

// Only the pointer is kept, so the line end's characters must outlive this formatter and its
// clones.
LineFormatter::LineFormatter(const char* lineEnd)
    : m_lineEnd(lineEnd)
    , m_lineEndSize(std::strlen(lineEnd))
{
}

void LineFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest)
{
    using namespace std::chrono;
    const auto sinceEpoch = msg.time.time_since_epoch();
    const std::time_t second = static_cast<std::time_t>(duration_cast<seconds>(sinceEpoch).count());
    if (second != m_cachedSecond) {
        std::tm local {};
        ::localtime_r(&second, &local);
        const int n = std::snprintf(m_prefix, sizeof m_prefix, "[%04d-%02d-%02d %02d:%02d:%02d.",
            local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
            local.tm_sec);
        m_prefixSize = n > 0 ? static_cast<std::size_t>(n) : 0;
        m_cachedSecond = second;
    }
    const auto micros = duration_cast<microseconds>(sinceEpoch).count() % 1000000;
    char digits[6];
    auto value = static_cast<unsigned long>(micros < 0 ? micros + 1000000 : micros);
    // Filled from the last digit back, which keeps the leading zeros: 1234 microseconds become
    // "001234".
    for (int i = 5; i >= 0; --i, value /= 10)
        digits[i] = static_cast<char>('0' + value % 10);

    const spdlog::string_view_t level = spdlog::level::to_string_view(msg.level);
    const std::string_view payload(msg.payload.data(), msg.payload.size());
    // 6 is for the microsecond digits, 2 for "] " and 1 for the space after the level. Escapes can
    // make the message longer than its share, and the buffer then grows as it is appended to.
    dest.reserve(dest.size() + m_prefixSize + 6 + 2 + level.size() + 1
        + std::min(payload.size(), messageCap) + m_lineEndSize);
    dest.append(m_prefix, m_prefix + m_prefixSize);
    dest.append(digits, digits + 6);
    static constexpr char kAfterTime[] = "] ";
    dest.append(kAfterTime, kAfterTime + 2);
    dest.append(level.data(), level.data() + level.size());
    dest.push_back(' ');
    // Whatever a call prints stays on its line: control bytes and bytes that are no UTF-8 are
    // escaped (a message of printable ASCII is copied whole). No byte escapes to more than
    // maxEscaped bytes, so a message of up to cap / maxEscaped bytes is never cut.
    if (payload.size() <= messageCap / Utf8Text::maxEscaped) {
        Utf8Text::appendEscaped(dest, payload);
    } else {
        const std::string cut = LogText::escapedCut(payload, messageCap);
        dest.append(cut.data(), cut.data() + cut.size());
    }
    dest.append(m_lineEnd, m_lineEnd + m_lineEndSize);
}

std::unique_ptr<spdlog::formatter> LineFormatter::clone() const
{
    // The copy starts with no cached second, so its first line builds its own prefix.
    return std::make_unique<LineFormatter>(m_lineEnd);
}
