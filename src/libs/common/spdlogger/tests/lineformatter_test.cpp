#include "spdlogger/lineformatter.h"
#include "spdlogger/spdlogger.h"

#include <gtest/gtest.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

std::string formatWith(spdlog::formatter& formatter, const spdlog::details::log_msg& msg)
{
    spdlog::memory_buf_t out;
    formatter.format(msg, out);
    return std::string(out.data(), out.size());
}

// The one-pass formatter must write exactly what spdlog's pattern formatter writes for the
// logger's pattern: every level, microseconds at both ends, seconds, days and years rolling
// over, and one formatter reused across them (its cached second must not leak into the next).
TEST(LineFormatter, WritesWhatThePatternFormatterWrites)
{
    ::setenv("TZ", "Asia/Shanghai", 1);
    ::tzset();
    spdlog::pattern_formatter reference(
        SpdLogger::pattern, spdlog::pattern_time_type::local, SpdLogger::lineEnd);
    LineFormatter line(SpdLogger::lineEnd);
    auto cloned = line.clone();

    using namespace std::chrono;
    const system_clock::time_point base = system_clock::from_time_t(1798732799); // a year's end
    const microseconds offsets[] = {microseconds(0), microseconds(1), microseconds(999999),
        microseconds(1000000), microseconds(1000001), hours(24), hours(-24 * 365),
        microseconds(123456), microseconds(0)};
    const spdlog::level::level_enum levels[]
        = {spdlog::level::trace, spdlog::level::debug, spdlog::level::info, spdlog::level::warn,
            spdlog::level::err, spdlog::level::critical, spdlog::level::off};
    for (const auto offset : offsets) {
        for (const auto level : levels) {
            spdlog::details::log_msg msg("spdlog", level, "[f:g:1] text {} \xe4\xb8\xad");
            msg.time = base + offset;
            const std::string expected = formatWith(reference, msg);
            EXPECT_EQ(formatWith(line, msg), expected);
            EXPECT_EQ(formatWith(*cloned, msg), expected);
        }
    }
    spdlog::details::log_msg empty("spdlog", spdlog::level::info, "");
    EXPECT_EQ(formatWith(line, empty), formatWith(reference, empty));
}

} // namespace
