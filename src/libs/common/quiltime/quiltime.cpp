/*
 * Converts between epoch milliseconds and local calendar time, and offers simple timers and
 * sleeps. Formatting goes through localOf and formatInstant; the way back goes through toInstant,
 * which works in whole seconds. The day and date helpers edit calendar fields or splice date and
 * time texts and then convert back, so they follow the local zone's rules. checkInterval keeps its
 * state in a static, so all callers in the process share one interval.
 */
#include "quiltime.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <thread>

#include <sched.h>

int64_t QuilTime::s_timerStart = 0;
int64_t QuilTime::s_lastInterval = 0;

namespace {

std::tm localOf(int64_t ms)
{
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm {};
    // localtime_r fills the caller's struct, where localtime would use a buffer shared between
    // threads.
    localtime_r(&seconds, &tm);
    return tm;
}

int millisOf(int64_t ms)
{
    return static_cast<int>(ms % 1000);
}

// The format must match withTime: seven integer conversions with it, three without.
std::string formatInstant(const char* format, int64_t ms, bool withTime)
{
    const std::tm tm = localOf(ms);
    char buffer[60] = {};
    if (withTime)
        std::snprintf(buffer, sizeof buffer, format, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
            tm.tm_hour, tm.tm_min, tm.tm_sec, millisOf(ms));
    else
        std::snprintf(buffer, sizeof buffer, format, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buffer;
}

int64_t toInstant(std::tm tm)
{
    // -1 lets mktime work out whether summer time applies on that date. The 0 left by an empty tm
    // would claim winter time and shift summer instants by an hour.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm)) * 1000;
}

} // namespace

int64_t QuilTime::getCurrentMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

const std::string QuilTime::getCurrentSystemTime()
{
    return getDateTimeString(getCurrentMilliseconds());
}

std::string QuilTime::getDateString(int64_t ms)
{
    return formatInstant("%d-%02d-%02d", ms, false);
}

std::string QuilTime::getDateTimeString(int64_t ms)
{
    return formatInstant("%d-%02d-%02d %02d:%02d:%02d:%03d", ms, true);
}

std::string QuilTime::getFileTimeString(int64_t ms)
{
    return formatInstant("%d-%02d-%02d-%02d.%02d.%02d.%03d", ms, true);
}

int64_t QuilTime::getTimeFromFormat(const std::string& text)
{
    std::tm tm {};
    int year = 0, month = 0;
    // Reading stops after the seconds, so the ":042" of a full text is ignored and the result ends
    // in 000.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &year, &month, &tm.tm_mday,
            &tm.tm_hour, &tm.tm_min, &tm.tm_sec)
        != 6)
        return 0;
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    return toInstant(tm);
}

bool QuilTime::IsInToday(int64_t seconds)
{
    const std::tm then = localOf(seconds * 1000);
    const std::tm now = localOf(getCurrentMilliseconds());
    // Compares calendar dates, not a distance of 24 hours: one second before midnight is already
    // another day.
    return then.tm_year == now.tm_year && then.tm_mon == now.tm_mon && then.tm_mday == now.tm_mday;
}

int64_t QuilTime::getTodayBeginTime()
{
    std::tm tm = localOf(getCurrentMilliseconds());
    tm.tm_hour = 0;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    return toInstant(tm);
}

int64_t QuilTime::getTodayEndTime()
{
    // Built from the local calendar: cutting the instant to a UTC day is right only at
    // UTC+8 and, before 08:00 there, gives the previous day.
    std::tm tm = localOf(getCurrentMilliseconds());
    tm.tm_hour = 23;
    tm.tm_min = 59;
    tm.tm_sec = 59;
    return toInstant(tm) + 999;
}

int64_t QuilTime::replaceDate(int64_t ms, const std::string& date)
{
    const std::string text = getDateTimeString(ms);
    const auto blank = text.find(' ');
    // The tail keeps its blank: "2020-01-02" and " 09:05:07:042" join to a text that
    // getTimeFromFormat can read. A malformed date makes the result 0.
    return getTimeFromFormat(date + text.substr(blank == std::string::npos ? text.size() : blank));
}

int64_t QuilTime::getDateBeginTime(const std::string& date)
{
    return replaceDate(getTodayBeginTime(), date);
}

int64_t QuilTime::getDateEndTime(const std::string& date)
{
    // Gives 23:59:59.000, since replaceDate drops the 999 milliseconds.
    return replaceDate(getTodayEndTime(), date);
}

int64_t QuilTime::getTodayTime(const std::string& time)
{
    const std::string now = getCurrentSystemTime();
    const auto blank = now.find(' ');
    // blank + 1 keeps the separator, as in "2021-02-25 " followed by "09:05:07".
    return getTimeFromFormat(
        now.substr(0, blank == std::string::npos ? now.size() : blank + 1) + time);
}

int QuilTime::getWeekDay(int64_t ms)
{
    return localOf(ms).tm_wday;
}

int64_t QuilTime::startTimer()
{
    // Callers keep the returned value and hand it to isTimeout, which works from its arguments
    // alone.
    s_timerStart = getCurrentMilliseconds();
    return s_timerStart;
}

bool QuilTime::isTimeout(int64_t startMs, int64_t durationMs)
{
    return getCurrentMilliseconds() >= startMs + durationMs;
}

bool QuilTime::checkInterval()
{
    const int64_t now = getCurrentMilliseconds();
    // 0 means that no call was accepted yet, so the first one passes. A refused call leaves the
    // mark alone: of calls at 0, 400, 800 and 1200 ms, the first and last are accepted.
    if (s_lastInterval != 0 && now - s_lastInterval < minimumIntervalMs)
        return false;
    s_lastInterval = now;
    return true;
}

void QuilTime::sleepMS(int ms)
{
    if (ms <= 0) {
        sched_yield();
        return;
    }
    struct timespec request {
        // The nanosecond part must stay below one second, hence the split: 1500 ms is 1 s and
        // 500000000 ns.
        ms / 1000, static_cast<long>(ms % 1000) * 1000000L
    };
    // When a signal interrupts the sleep, nanosleep stores the remaining time in request, so the
    // next round waits for the rest only.
    while (nanosleep(&request, &request) != 0 && errno == EINTR) { }
}

void sleepMS(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint64_t getCurrentThreadId()
{
    std::ostringstream text;
    // A thread id offers no conversion to a number, only stream output, so its text is parsed. An
    // id that does not print as a number gives 0.
    text << std::this_thread::get_id();
    try {
        return std::stoull(text.str());
    } catch (...) {
        return 0;
    }
}
