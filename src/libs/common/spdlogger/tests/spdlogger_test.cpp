#include "spdlogger/consolesink.h"
#include "spdlogger/spdlogger.h"

#include "fulldisk.h"
#include "tempdir.h"

#include <gtest/gtest.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

struct NameCase {
    std::string base;
    std::uint64_t index;
    std::string expected;
};

TEST(RotatingFileSinkNames, IndexGoesBeforeTheExtension)
{
    const NameCase cases[] = {
        {"tarsiccore.log", 0, "tarsiccore.log"},
        {"tarsiccore.log", 1, "tarsiccore.1.log"},
        {"tarsiccore.log", 20, "tarsiccore.20.log"},
        {"/root/log/tarsiccore.log", 3, "/root/log/tarsiccore.3.log"},
        {"logfile", 3, "logfile.3"},
        {".hidden", 2, ".hidden.2"},
        {"name.", 2, "name..2"},
        {"/var/a.b/logfile", 2, "/var/a.b/logfile.2"},
        {"/var/log/.log", 2, "/var/log/.log.2"},
        {"d:\\a.b\\logfile", 2, "d:\\a.b\\logfile.2"},
        {"a.tar.gz", 1, "a.tar.1.gz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rotating_file_sink::calcFileName(c.base, c.index), c.expected) << c.base;
}

// A sink that writes the bare message and "\n", so sizes are easy to reason about.
class RotationTest : public ::testing::Test {
protected:
    std::shared_ptr<rotating_file_sink> makeSink(std::uint64_t maxSize, std::uint64_t maxFiles)
    {
        auto sink = std::make_shared<rotating_file_sink>(base(), maxSize, maxFiles,
            [this](const std::string& name) { m_rotated.push_back(name); });
        sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(
            "%v", spdlog::pattern_time_type::local, "\n"));
        return sink;
    }
    static void write(rotating_file_sink& sink, const std::string& text)
    {
        sink.log(spdlog::details::log_msg("t", spdlog::level::info, text));
    }
    std::string base() const { return m_dir.file("x.log"); }
    std::string name(int i) const { return rotating_file_sink::calcFileName(base(), i); }

    testsupport::TempDir m_dir;
    std::vector<std::string> m_rotated;
};

TEST_F(RotationTest, FullSetMovesUpAndReportsTheHighestFile)
{
    writeText(name(0), "zero\n");
    writeText(name(1), "one\n");
    writeText(name(2), "two\n");
    writeText(name(3), "stale\n");
    auto sink = makeSink(8, 3);
    EXPECT_EQ(sink->currentSize(), 5u);
    write(*sink, "new"); // 5 + 4 > 8: rotate first
    sink->flush();
    EXPECT_EQ(readAll(name(0)), "new\n");
    EXPECT_EQ(readAll(name(1)), "zero\n");
    EXPECT_EQ(readAll(name(2)), "one\n");
    EXPECT_EQ(readAll(name(3)), "two\n");
    EXPECT_FALSE(fs::exists(name(4)));
    EXPECT_EQ(m_rotated, std::vector<std::string> {name(3)});
    EXPECT_EQ(sink->currentSize(), 4u);
}

TEST_F(RotationTest, GapMovesUpAndCallbackNeedsTheHighestSource)
{
    writeText(name(0), "zero\n");
    writeText(name(2), "two\n");
    auto sink = makeSink(8, 3);
    write(*sink, "new");
    sink->flush();
    EXPECT_EQ(readAll(name(1)), "zero\n");
    EXPECT_FALSE(fs::exists(name(2)));
    EXPECT_EQ(readAll(name(3)), "two\n");
    EXPECT_EQ(m_rotated, std::vector<std::string> {name(3)});

    // Now x.2.log is missing: the next rotation does not reach the highest index.
    m_rotated.clear();
    write(*sink, "next");
    sink->flush();
    EXPECT_EQ(readAll(name(0)), "next\n");
    EXPECT_EQ(readAll(name(1)), "new\n");
    EXPECT_EQ(readAll(name(2)), "zero\n");
    EXPECT_EQ(readAll(name(3)), "two\n");
    EXPECT_TRUE(m_rotated.empty());
}

TEST_F(RotationTest, ZeroFilesOnlyTruncates)
{
    writeText(name(0), "zero\n");
    auto sink = makeSink(8, 0);
    write(*sink, "new");
    sink->flush();
    EXPECT_EQ(readAll(name(0)), "new\n");
    EXPECT_FALSE(fs::exists(name(1)));
    EXPECT_TRUE(m_rotated.empty());
}

TEST_F(RotationTest, RestartAppendsAndNoFileOutgrowsTheLimit)
{
    writeText(name(0), "earlier\n");
    {
        auto sink = makeSink(20, 3);
        EXPECT_EQ(sink->currentSize(), 8u);
        write(*sink, "a");
    }
    EXPECT_EQ(readAll(name(0)), "earlier\na\n");

    auto sink = makeSink(20, 3);
    EXPECT_EQ(sink->currentSize(), 10u);
    const std::string longLine(30, 'L');
    for (int i = 0; i < 40; ++i)
        write(*sink, i == 17 ? longLine : "line " + std::to_string(i));
    sink->flush();
    for (int i = 0; i <= 3; ++i) {
        const std::string text = readAll(name(i));
        ASSERT_TRUE(fs::exists(name(i))) << i;
        EXPECT_FALSE(text.empty()) << "an empty file was rotated into " << name(i);
        const bool singleLine = text.find('\n') == text.size() - 1;
        EXPECT_TRUE(text.size() <= 20 || singleLine) << name(i) << ": " << text;
    }
    EXPECT_FALSE(fs::exists(name(4)));
    EXPECT_NE(readAll(name(0)).find("line 39\n"), std::string::npos);
}

TEST_F(RotationTest, RenameThatFailsOnceIsRetried)
{
    writeText(name(0), "zero\n");
    // A folder at the target blocks the rename until it is gone.
    fs::create_directories(name(1));
    writeText(name(1) + "/blocker", "b");
    std::thread clearer([this] {
        // Held for a moment, shorter than the sink's pause before it tries again.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        fs::remove_all(name(1));
    });
    auto sink = makeSink(8, 1);
    write(*sink, "new");
    clearer.join();
    sink->flush();
    EXPECT_EQ(readAll(name(0)), "new\n");
    EXPECT_EQ(readAll(name(1)), "zero\n");
    EXPECT_EQ(m_rotated, std::vector<std::string> {name(1)});
}

// A rotation whose rename fails, also for root (a folder with content stands at the next name):
// the live log keeps every line, the message that found the failure included, and is appended
// to; the next rotation, one limit's worth later, tries again and moves all of it up.
TEST_F(RotationTest, FailedRotationKeepsTheLiveLog)
{
    struct Case {
        const char* name;
        std::uint64_t maxFiles;
        int blocked; // the index whose name a folder holds
    };
    const Case cases[] = {
        {"the live file cannot move up", 1, 1},
        {"an older file cannot move up", 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i <= 3; ++i)
            fs::remove_all(name(i));
        m_rotated.clear();
        writeText(name(0), "earlier\n");
        if (c.blocked > 1)
            writeText(name(c.blocked - 1), "older\n");
        fs::create_directories(name(c.blocked));
        writeText(name(c.blocked) + "/blocker", "b");

        auto sink = makeSink(16, c.maxFiles);
        write(*sink, "line1"); // 8 + 6 bytes: no rotation yet
        try {
            write(*sink, "line2");
            FAIL() << "the failed rename is not reported";
        } catch (const spdlog::spdlog_ex& e) {
            const std::string from = name(c.blocked - 1);
            const std::string to = name(c.blocked);
            EXPECT_EQ(std::string(e.what()).rfind(
                          "rotating_file_sink: failed renaming " + from + " to " + to + ": ", 0),
                0u)
                << e.what();
        }
        // Appended to, without another try before the live file has grown by the limit (from
        // its 14 bytes at the failed try).
        write(*sink, "line3");
        sink->flush();
        const std::string live = "earlier\nline1\nline2\nline3\n";
        EXPECT_EQ(readAll(name(0)), live);
        EXPECT_EQ(sink->currentSize(), live.size());
        EXPECT_TRUE(m_rotated.empty());

        fs::remove_all(name(c.blocked));
        write(*sink, "line4"); // 26 + 6 > 14 + 16
        sink->flush();
        EXPECT_EQ(readAll(name(0)), "line4\n");
        EXPECT_EQ(readAll(name(1)), live);
        if (c.blocked > 1) {
            EXPECT_EQ(readAll(name(c.blocked)), "older\n");
        }
        EXPECT_EQ(m_rotated,
            c.blocked == int(c.maxFiles) ? std::vector<std::string> {name(1)}
                                         : std::vector<std::string> {});
    }
}

// Sets or clears the immutable flag (a file that cannot be renamed or removed, also by root);
// false where the file system or the user cannot.
bool setImmutable(const std::string& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// The oldest file is replaced by the rename that moves the next one over it: when that rename
// fails, the oldest file is still there.
TEST_F(RotationTest, AFailedRenameKeepsTheFileItWouldReplace)
{
    writeText(name(0), "earlier\n");
    writeText(name(1), "older\n");
    writeText(name(2), "oldest\n");
    if (!setImmutable(name(1), true))
        GTEST_SKIP() << "no immutable files here";
    auto sink = makeSink(8, 2);
    EXPECT_THROW(write(*sink, "line1"), spdlog::spdlog_ex);
    setImmutable(name(1), false);
    sink->flush();
    EXPECT_EQ(readAll(name(2)), "oldest\n");
    EXPECT_EQ(readAll(name(1)), "older\n");
    EXPECT_EQ(readAll(name(0)), "earlier\nline1\n");
}

// A disk that fills: lines that find no room wait (or are dropped), the files stop growing, and
// no rotation moves the history out for bytes that never landed; once there is room again,
// what waited lands whole and the log goes on. An earlier sink counted every line as written and
// rotated empty files into the set until not one line from before the disk filled was left.
TEST_F(RotationTest, ADiskThatFillsAndFreesKeepsTheLinesFromBefore)
{
    const auto run = testsupport::runOnFullDisk(512 * 1024, [&](testsupport::FullDisk& disk) {
        const std::string base = disk.file("x.log");
        const std::uint64_t maxFiles = 4;
        auto sink = std::make_shared<rotating_file_sink>(base, 8 * 1024, maxFiles, nullptr);
        sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(
            "%v", spdlog::pattern_time_type::local, "\n"));
        const std::string filler(40, 'x');
        const auto line = [&](const char* phase, int i) {
            return std::string(phase) + " " + std::to_string(i) + " " + filler;
        };
        // About 15 KiB, which the set's five files of 8 KiB hold.
        for (int i = 0; i < 300; ++i) {
            write(*sink, line("before", i));
            sink->flush();
        }
        ASSERT_TRUE(disk.fill());
        int failures = 0;
        for (int i = 0; i < 2000; ++i) {
            try {
                write(*sink, line("during", i));
                sink->flush();
            } catch (const spdlog::spdlog_ex&) {
                ++failures;
            }
        }
        EXPECT_GT(failures, 1900) << "the disk took the lines";
        fs::remove(disk.file("filler"));
        for (int i = 0; i < 100; ++i) {
            EXPECT_NO_THROW(write(*sink, line("after", i)));
            EXPECT_NO_THROW(sink->flush());
        }

        std::multiset<std::string> lines;
        for (std::uint64_t i = 0; i <= maxFiles; ++i) {
            const std::string file = rotating_file_sink::calcFileName(base, i);
            if (!fs::exists(file))
                continue;
            const std::string text = readAll(file);
            EXPECT_FALSE(text.empty()) << "an empty file was rotated into " << file;
            std::istringstream in(text);
            for (std::string l; std::getline(in, l);)
                lines.insert(l);
            EXPECT_EQ(text.back(), '\n') << file;
        }
        for (int i = 0; i < 300; ++i)
            EXPECT_EQ(lines.count(line("before", i)), 1u) << i;
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(lines.count(line("after", i)), 1u) << i;
        const std::regex whole(R"((before|during|after) \d+ x{40})");
        for (const std::string& l : lines)
            EXPECT_TRUE(std::regex_match(l, whole)) << "a broken line: " << l;

        // A sink that ends while its last lines cannot land says so (more than the room left
        // in the file's last page).
        ASSERT_TRUE(disk.fill());
        for (int i = 0; i < 100; ++i)
            write(*sink, line("last", i));
        testing::internal::CaptureStderr();
        sink.reset();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind(
                      "Log error: Failed writing to file " + base + ": No space left on device", 0),
            0u)
            << said;
    });
    if (run.skipped)
        GTEST_SKIP() << run.reason;
    EXPECT_TRUE(run.result);
}

// The process-wide logger. Each test starts with the name free in spdlog's registry.
class SpdLoggerTest : public ::testing::Test {
protected:
    void SetUp() override { spdlog::drop(SpdLogger::loggerName); }
    void TearDown() override { spdlog::drop(SpdLogger::loggerName); }
    testsupport::TempDir m_dir;
};

TEST_F(SpdLoggerTest, LinesFollowThePatternAndWarningsFlush)
{
    const std::string file = m_dir.file("tarsiccore.log");
    ASSERT_TRUE(SpdLogger::init(file, 10, 20, LogLevel::Debug, {}, false));
    auto logger = SpdLogger::getSpdLog();
    ASSERT_TRUE(logger);
    EXPECT_EQ(logger->name(), "spdlog");
    EXPECT_EQ(spdlog::get("spdlog"), logger);
    EXPECT_EQ(logger->level(), spdlog::level::debug);
    EXPECT_EQ(logger->flush_level(), spdlog::level::warn);

    TLOG_TRACE("FileHelper::readFile, below the level {}", 1);
    TLOG_INFO("FileHelper::readFile, can't open file, path = {}", "D:/a.txt");
    EXPECT_EQ(fs::file_size(file), 0u) << "info must stay buffered";
    TLOG_WARN("Test::warn {} {}", 42, "x");
    const std::string text = readAll(file);

    const std::regex line(
        R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}\] (info|warning) \[[^\]]*spdlogger_test\.cpp:TestBody:\d+\] [^\r\n]*\r\n)");
    std::smatch m;
    std::string rest = text;
    std::vector<std::string> levels;
    while (std::regex_search(rest, m, line, std::regex_constants::match_continuous)) {
        levels.push_back(m[1]);
        rest = m.suffix();
    }
    EXPECT_TRUE(rest.empty()) << text;
    EXPECT_EQ(levels, (std::vector<std::string> {"info", "warning"}));
    EXPECT_NE(text.find("] FileHelper::readFile, can't open file, path = D:/a.txt\r\n"),
        std::string::npos);
    EXPECT_NE(text.find("] Test::warn 42 x\r\n"), std::string::npos);
    EXPECT_EQ(text.find("below the level"), std::string::npos);
}

TEST_F(SpdLoggerTest, SetLogLevelTakesOnlyKnownLevels)
{
    ASSERT_TRUE(SpdLogger::init(m_dir.file("a.log"), 1, 1, LogLevel::Error, {}, false));
    auto logger = SpdLogger::getSpdLog();
    EXPECT_EQ(logger->level(), spdlog::level::err);
    SpdLogger::setLogLevel(static_cast<LogLevel>(7));
    EXPECT_EQ(logger->level(), spdlog::level::err);
    SpdLogger::setLogLevel(static_cast<LogLevel>(-1));
    EXPECT_EQ(logger->level(), spdlog::level::err);
    SpdLogger::setLogLevel(LogLevel::Off);
    TLOG_CRITICAL("silenced {}", 1);
    logger->flush();
    EXPECT_EQ(readAll(m_dir.file("a.log")), "");
    SpdLogger::setLogLevel(LogLevel::Trace);
    EXPECT_EQ(logger->level(), spdlog::level::trace);
}

TEST_F(SpdLoggerTest, ConsoleCopyComesFirst)
{
    testing::internal::CaptureStdout();
    ASSERT_TRUE(SpdLogger::init(m_dir.file("c.log"), 1, 1, LogLevel::Info, {}, true));
    EXPECT_EQ(SpdLogger::getSpdLog()->sinks().size(), 2u);
    TLOG_ERROR("to both {}", 7);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("] error ["), std::string::npos) << out;
    EXPECT_NE(out.find("] to both 7\r\n"), std::string::npos) << out;
    EXPECT_NE(readAll(m_dir.file("c.log")).find("] to both 7\r\n"), std::string::npos);
}

// Standard output as a pipe that another writer shares (a host's runtime writing its own lines):
// every record lands whole beside the other writer's lines, whichever threads log and however
// long the record (below the pipe's atomic size), those that waited for a flush included.
TEST_F(SpdLoggerTest, ConsoleCopyInASharedPipeKeepsEveryRecordWhole)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(::dup2(pipeFds[1], STDOUT_FILENO), 0);
    std::string caught;
    std::thread reader([&] {
        char buffer[8192];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            caught.append(buffer, static_cast<std::size_t>(n));
    });
    ASSERT_TRUE(SpdLogger::init(m_dir.file("p.log"), 10, 1, LogLevel::Debug, {}, true));
    constexpr int kThreads = 3;
    constexpr int kRecords = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < kRecords; ++i)
                TLOG_INFO("record {} {} {}", t, i, std::string(50 + (i * 37) % 1500, 'r'));
        });
    }
    writers.emplace_back([&] {
        for (int i = 0; i < kRecords; ++i) {
            const std::string line
                = "other " + std::to_string(i) + " " + std::string(10 + (i * 53) % 700, 'o') + "\n";
            EXPECT_EQ(::write(pipeFds[1], line.data(), line.size()), ssize_t(line.size()));
        }
    });
    for (std::thread& w : writers)
        w.join();
    SpdLogger::getSpdLog()->flush();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(pipeFds[1]);
    reader.join();
    ::close(pipeFds[0]);

    const std::regex record(
        R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}\] info \[[^\]]*\] record \d \d+ r+\r)");
    const std::regex other(R"(other \d+ o+)");
    int records = 0;
    int others = 0;
    std::istringstream lines(caught);
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, record))
            ++records;
        else if (std::regex_match(line, other))
            ++others;
        else
            ADD_FAILURE() << "a cut line: " << line.substr(0, 120);
    }
    EXPECT_EQ(records, kThreads * kRecords);
    EXPECT_EQ(others, kRecords);
    EXPECT_EQ(caught.back(), '\n');
}

// A sink's failure names the log's path, which the host chose: spdlog's report of it, through
// the logger's own error handler, is one line on standard error with the path escaped and its
// secrets masked; the live log keeps its lines.
TEST_F(SpdLoggerTest, ASinksFailureIsOneMaskedLineOnStandardError)
{
    struct Case {
        const char* name;
        std::string folder;
        std::string shown; // in the report
        std::string secret;
    };
    const std::string forged
        = "a\x1b[2J\xc2\x9b\xe2\x80\xa8\r\n[2026-01-01 00:00:00.000] [error] forged";
    const Case cases[] = {
        {"a forged line in the folder's name", forged,
            R"(a\x1b[2J\xc2\x9b\xe2\x80\xa8\r\n[2026-01-01 00:00:00.000] [error] forged)", ""},
        {"and a secret", forged + " password=PW-ROT-7713", "****** (", "PW-ROT-7713"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spdlog::drop(SpdLogger::loggerName);
        const std::string folder = m_dir.file(c.folder);
        fs::create_directories(folder);
        // A folder with content at the first rotated name: the rotation cannot rename.
        fs::create_directories(folder + "/x.1.log/blocker");
        ASSERT_TRUE(SpdLogger::init(folder + "/x.log", 0, 1, LogLevel::Debug, {}, false));
        testing::internal::CaptureStderr();
        TLOG_INFO("first");
        TLOG_INFO("second"); // the file holds a line: this one rotates, and fails
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("Log error: ", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.back(), '\n');
        EXPECT_NE(err.find(c.shown), std::string::npos) << err;
        for (const char* raw : {"\x1b", "\xc2\x9b", "\xe2\x80\xa8", "\r"})
            EXPECT_EQ(err.find(raw), std::string::npos) << err;
        if (!c.secret.empty()) {
            EXPECT_EQ(err.find(c.secret), std::string::npos) << err;
        }
        SpdLogger::getSpdLog()->flush();
        const std::string live = readAll(folder + "/x.log");
        EXPECT_NE(live.find("] second\r\n"), std::string::npos) << live;
    }
}

// The same failure over and over (a full disk fails every line) is said once a second, also
// when another failure comes in between, and from many threads at once; another failure is said
// at once.
TEST(SpdLoggerErrors, ARepeatedFailureIsSaidOnceASecond)
{
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i) {
                SpdLogger::reportLogError("the same failure 7731");
                SpdLogger::reportLogError("a failure in between 7733");
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    SpdLogger::reportLogError("another failure 7732");
    const std::string said = testing::internal::GetCapturedStderr();
    std::set<std::string> lines;
    std::istringstream in(said);
    int count = 0;
    for (std::string line; std::getline(in, line); ++count)
        lines.insert(line);
    EXPECT_EQ(count, 3) << said;
    EXPECT_EQ(lines,
        (std::set<std::string> {"Log error: the same failure 7731",
            "Log error: a failure in between 7733", "Log error: another failure 7732"}))
        << said;
}

// Lines below warn wait, whole, in the sink's buffer; a flush (the logger's own at warn, or an
// explicit one) hands them over in order, none lost.
TEST_F(SpdLoggerTest, ConsoleLinesBelowWarnGoOutWithTheNextFlush)
{
    testing::internal::CaptureStdout();
    ASSERT_TRUE(SpdLogger::init(m_dir.file("q.log"), 1, 1, LogLevel::Debug, {}, true));
    TLOG_INFO("first {}", 1);
    TLOG_DEBUG("second {}", 2);
    TLOG_WARN("third {}", 3);
    TLOG_INFO("fourth {}", 4);
    SpdLogger::getSpdLog()->flush();
    const std::string out = testing::internal::GetCapturedStdout();
    const auto first = out.find("] first 1\r\n");
    const auto second = out.find("] second 2\r\n");
    const auto third = out.find("] third 3\r\n");
    const auto fourth = out.find("] fourth 4\r\n");
    ASSERT_NE(fourth, std::string::npos) << out;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_LT(third, fourth);
}

// Off a terminal a line below warning waits for company, but not while the host runs on with
// nothing more to log: it reaches the pipe's reader within a second or so.
TEST_F(SpdLoggerTest, ConsoleLinesBelowWarnReachAPipeWithoutAFlush)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(::dup2(pipeFds[1], STDOUT_FILENO), 0);
    ASSERT_TRUE(SpdLogger::init(m_dir.file("t.log"), 1, 1, LogLevel::Debug, {}, true));
    TLOG_INFO("alone {}", 1);
    pollfd p {pipeFds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, 5000);
    std::string caught(256, '\0');
    const ssize_t n = ready == 1 ? ::read(pipeFds[0], &caught[0], caught.size()) : 0;
    caught.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(pipeFds[1]);
    ::close(pipeFds[0]);
    EXPECT_EQ(ready, 1) << "the line still waits";
    EXPECT_NE(caught.find("] alone 1\r\n"), std::string::npos) << caught;
}

// A reader that closed the pipe on standard output (a pager the user quit) ends neither the
// host (SIGPIPE, whose default ends a process) nor the log; the lines on it are dropped.
TEST_F(SpdLoggerTest, AClosedPipeOnStandardOutputDoesNotEndTheHost)
{
    ASSERT_EQ(::signal(SIGPIPE, SIG_DFL), SIG_DFL) << "the test needs SIGPIPE's default";
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::close(pipeFds[0]);
    EXPECT_FALSE(console_sink::writeWhole(pipeFds[1], "x\n", 2));
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(::dup2(pipeFds[1], STDOUT_FILENO), 0);
    const std::string file = m_dir.file("c.log");
    ASSERT_TRUE(SpdLogger::init(file, 1, 1, LogLevel::Debug, {}, true));
    for (int i = 0; i < 50; ++i) {
        TLOG_INFO("info {} {}", i, std::string(300, 'i'));
        TLOG_WARN("warn {}", i);
    }
    TLOG_INFO("large {}", std::string(10000, 'l'));
    SpdLogger::getSpdLog()->flush();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(pipeFds[1]);
    sigset_t pending;
    sigemptyset(&pending);
    ASSERT_EQ(::sigpending(&pending), 0);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "a SIGPIPE left waiting";
    std::ifstream in(file, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(kept.find("] warn 49\r\n"), std::string::npos);
}

TEST_F(SpdLoggerTest, SecondInitFailsWithTheRegistryText)
{
    ASSERT_TRUE(SpdLogger::init(m_dir.file("first.log"), 1, 1, LogLevel::Debug, {}, false));
    auto first = SpdLogger::getSpdLog();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SpdLogger::init(m_dir.file("second.log"), 1, 1, LogLevel::Info, {}, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "Log initialization failed: logger with name 'spdlog' already exists\n");
    // The first logger stays in use, as it was.
    EXPECT_EQ(spdlog::get("spdlog"), first);
    EXPECT_EQ(SpdLogger::getSpdLog(), first);
    EXPECT_EQ(SpdLogger::getSpdLog()->level(), spdlog::level::debug);
}

TEST_F(SpdLoggerTest, UnopenableFileFailsAndKeepsTheLogger)
{
    ASSERT_TRUE(SpdLogger::init(m_dir.file("ok.log"), 1, 1, LogLevel::Debug, {}, false));
    auto before = SpdLogger::getSpdLog();
    spdlog::drop(SpdLogger::loggerName);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(
        SpdLogger::init(m_dir.file("missing/dir/x.log"), 1, 1, LogLevel::Debug, {}, false));
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.rfind("Log initialization failed: Failed opening file "
                      + m_dir.file("missing/dir/x.log") + " for writing: ",
                  0),
        0u)
        << out;
    EXPECT_EQ(SpdLogger::getSpdLog(), before);
}

TEST_F(SpdLoggerTest, RotationThroughTheLoggerCallsBack)
{
    std::vector<std::string> rotated;
    ASSERT_TRUE(SpdLogger::init(
        m_dir.file("r.log"), 0, 2, LogLevel::Debug,
        [&](const std::string& f) { rotated.push_back(f); }, false));
    for (int i = 0; i < 4; ++i)
        TLOG_INFO("message {}", i);
    SpdLogger::getSpdLog()->flush();
    EXPECT_NE(readAll(m_dir.file("r.log")).find("message 3"), std::string::npos);
    EXPECT_NE(readAll(m_dir.file("r.1.log")).find("message 2"), std::string::npos);
    EXPECT_NE(readAll(m_dir.file("r.2.log")).find("message 1"), std::string::npos);
    EXPECT_EQ(rotated, (std::vector<std::string> {m_dir.file("r.2.log"), m_dir.file("r.2.log")}));
}

} // namespace
