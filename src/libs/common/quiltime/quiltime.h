#pragma once

#include "zlcommon_global.h"

#include <cstdint>
#include <string>

// Wall-clock helpers. Instants are milliseconds since 1970-01-01 00:00:00 UTC (IsInToday
// alone takes seconds); texts are in the machine's local time zone:
//   date             2021-02-25
//   date and time    2021-02-25 09:05:07:042
//   file stamp       2021-02-25-09.05.07.042
class ZLCOMMON_EXPORT QuilTime {
public:
    static int64_t getCurrentMilliseconds();
    static const std::string getCurrentSystemTime();
    static std::string getDateString(int64_t ms);
    static std::string getDateTimeString(int64_t ms);
    static std::string getFileTimeString(int64_t ms);
    // Reads "YYYY-MM-DD hh:mm:ss" (more text may follow) as a local time, in whole
    // seconds; 0 for a text that does not hold all six numbers.
    static int64_t getTimeFromFormat(const std::string& text);
    static bool IsInToday(int64_t seconds);
    // Today's local midnight.
    static int64_t getTodayBeginTime();
    // Today's local 23:59:59.999.
    static int64_t getTodayEndTime();
    // The instant's time of day (to the second) on the given date ("YYYY-MM-DD").
    static int64_t replaceDate(int64_t ms, const std::string& date);
    static int64_t getDateBeginTime(const std::string& date);
    static int64_t getDateEndTime(const std::string& date);
    // Today at the given "hh:mm:ss".
    static int64_t getTodayTime(const std::string& time);
    // 0 = Sunday ... 6 = Saturday.
    static int getWeekDay(int64_t ms);
    static int64_t startTimer();
    static bool isTimeout(int64_t startMs, int64_t durationMs);
    // False while less than minimumIntervalMs has passed since the last accepted call.
    static bool checkInterval();
    // The operating system's plain sleep; 0 or less gives up the rest of the time slice.
    static void sleepMS(int ms);

    static constexpr int64_t minimumIntervalMs = 1000;

private:
    static int64_t s_timerStart;
    static int64_t s_lastInterval;
};

// Blocks for ms milliseconds; 0 or less returns at once.
ZLCOMMON_EXPORT void sleepMS(int ms);

// The calling thread's standard identifier as a number.
ZLCOMMON_EXPORT uint64_t getCurrentThreadId();
