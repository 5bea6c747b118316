/*
 * Checks the time helpers under fixed time zones, so that expected texts and instants do not
 * depend on the host's setting. SetUp selects UTC+8 for each test and TearDown removes the
 * setting; one test switches zones itself. Tests of today's values compare helpers with each
 * other, because the date moves on.
 */
#include "quiltime/quiltime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <set>
#include <thread>

namespace {

// Runs each test in a fixed zone; POSIX zone strings need no time-zone database.
class QuilTimeTest : public ::testing::Test {
protected:
    void zone(const char* tz)
    {
        setenv("TZ", tz, 1);
        // tzset makes the C library take up the new zone; localtime_r is not required to look at
        // TZ by itself.
        tzset();
    }
    // POSIX zone strings count westwards, so "CST-8" is eight hours ahead of UTC. That is why
    // instant 0 reads 08:00.
    void SetUp() override { zone("CST-8"); }
    void TearDown() override
    {
        unsetenv("TZ");
        tzset();
    }
};

TEST_F(QuilTimeTest, FormsOfAnInstant)
{
    EXPECT_EQ(QuilTime::getDateTimeString(0), "1970-01-01 08:00:00:000");
    EXPECT_EQ(QuilTime::getDateString(0), "1970-01-01");
    // Parsing gives whole seconds, so the milliseconds are added by hand.
    const int64_t t = QuilTime::getTimeFromFormat("2021-02-25 09:05:07") + 42;
    EXPECT_EQ(QuilTime::getDateTimeString(t), "2021-02-25 09:05:07:042");
    EXPECT_EQ(QuilTime::getFileTimeString(t), "2021-02-25-09.05.07.042");
    EXPECT_EQ(QuilTime::getDateString(t), "2021-02-25");
    EXPECT_EQ(t, 1614215107042);
}

TEST_F(QuilTimeTest, ParsingRoundsDownToTheSecond)
{
    for (const char* tz :
        {"CST-8", "UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0"}) {
        zone(tz);
        // 1625140800999 falls in July, when the last two zones are on summer time. It would come
        // back an hour off if the conversion assumed winter time.
        for (int64_t ms : {int64_t(0), int64_t(1614215107042), int64_t(1625140800999),
                 QuilTime::getCurrentMilliseconds()}) {
            const std::string text = QuilTime::getDateTimeString(ms);
            EXPECT_EQ(QuilTime::getTimeFromFormat(text), ms / 1000 * 1000) << tz << " " << text;
        }
    }
    // A date without a time fills three of the six numbers, which is not enough.
    EXPECT_EQ(QuilTime::getTimeFromFormat("2021-02-25"), 0);
    EXPECT_EQ(QuilTime::getTimeFromFormat(""), 0);
    EXPECT_EQ(QuilTime::getTimeFromFormat("garbage"), 0);
}

TEST_F(QuilTimeTest, DaysAndWeekdays)
{
    const int64_t now = QuilTime::getCurrentMilliseconds();
    EXPECT_TRUE(QuilTime::IsInToday(now / 1000));
    const int64_t begin = QuilTime::getTodayBeginTime();
    EXPECT_EQ(QuilTime::getDateTimeString(begin).substr(10), " 00:00:00:000");
    EXPECT_LE(begin, now);
    EXPECT_TRUE(QuilTime::IsInToday(begin / 1000));
    // One second before local midnight is already yesterday, which a test for "within 24 hours"
    // would miss.
    EXPECT_FALSE(QuilTime::IsInToday(begin / 1000 - 1)); // yesterday, a second ago
    const int64_t end = QuilTime::getTodayEndTime();
    EXPECT_EQ(QuilTime::getDateTimeString(end), QuilTime::getDateString(now) + " 23:59:59:999");
    EXPECT_GE(end, now);
    EXPECT_TRUE(QuilTime::IsInToday(end / 1000));

    EXPECT_EQ(QuilTime::getDateBeginTime("2021-02-25"),
        QuilTime::getTimeFromFormat("2021-02-25 00:00:00"));
    // The end of a given date carries no 999 milliseconds, unlike getTodayEndTime.
    EXPECT_EQ(
        QuilTime::getDateEndTime("2021-02-25"), QuilTime::getTimeFromFormat("2021-02-25 23:59:59"));
    // The 42 milliseconds of the instant are dropped.
    EXPECT_EQ(QuilTime::replaceDate(1614215107042, "2020-01-02"),
        QuilTime::getTimeFromFormat("2020-01-02 09:05:07"));
    EXPECT_EQ(QuilTime::getTodayTime("09:05:07"),
        QuilTime::getTimeFromFormat(QuilTime::getDateString(now) + " 09:05:07"));

    EXPECT_EQ(QuilTime::getWeekDay(QuilTime::getTimeFromFormat("2021-02-28 00:00:01")), 0);
    EXPECT_EQ(QuilTime::getWeekDay(QuilTime::getTimeFromFormat("2021-02-27 23:59:59")), 6);
    EXPECT_EQ(QuilTime::getWeekDay(0), 4); // a Thursday
}

TEST_F(QuilTimeTest, TimersAndIntervals)
{
    const int64_t start = QuilTime::startTimer();
    EXPECT_LE(start, QuilTime::getCurrentMilliseconds());
    EXPECT_TRUE(QuilTime::isTimeout(start, 0));
    // Moving the start back by a second stands in for waiting, so the test needs no sleep.
    EXPECT_TRUE(QuilTime::isTimeout(start - 1000, 500));
    EXPECT_FALSE(QuilTime::isTimeout(start, 100000));

    // The interval mark lasts for the whole process, so this first call passes only if no other
    // test had a call accepted within the last second.
    EXPECT_TRUE(QuilTime::checkInterval());
    EXPECT_FALSE(QuilTime::checkInterval());
}

TEST_F(QuilTimeTest, SleepsAndThreadIds)
{
    // A steady clock, so that a change of the system time cannot disturb the measurement.
    const auto t0 = std::chrono::steady_clock::now();
    // Unqualified calls reach the free function; the qualified ones reach the class's own version.
    sleepMS(0);
    sleepMS(-5);
    QuilTime::sleepMS(0);
    const auto t1 = std::chrono::steady_clock::now();
    sleepMS(15);
    QuilTime::sleepMS(15);
    const auto t2 = std::chrono::steady_clock::now();
    EXPECT_LT(t1 - t0, std::chrono::seconds(1));
    // The two sleeps of 15 ms add up to 30. Only a lower bound is checked, as a sleep may run
    // longer on a busy machine.
    EXPECT_GE(t2 - t1, std::chrono::milliseconds(30));

    std::set<uint64_t> ids {getCurrentThreadId()};
    // Joining first makes the set ready to read. The main thread is alive throughout, so its id
    // cannot be reused for the second thread.
    std::thread([&] { ids.insert(getCurrentThreadId()); }).join();
    EXPECT_EQ(ids.size(), 2u);
    // 0 is what getCurrentThreadId returns when the id cannot be read as a number.
    EXPECT_EQ(ids.count(0), 0u);
    EXPECT_EQ(getCurrentThreadId(), getCurrentThreadId());
}

} // namespace
