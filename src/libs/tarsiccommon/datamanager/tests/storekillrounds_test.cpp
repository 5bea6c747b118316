// A writer killed (SIGKILL) at random moments, round after round, in the middle of its writes:
// every write it was told is stored is there when the file is read next, and the file passes
// SQLite's integrity check each time.

#include "datamanager/datamanager.h"
#include "tempdir.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <random>
#include <string>
#include <thread>

namespace {

using F = TarsicFieldName;
using Write = IDataManager::StoreWrite;

// Stores k in three places (a batch of a program cell and a setting, then a terminal field) for
// k = first, first + 1, ...; after each k is confirmed stored, sends it down the pipe.
[[noreturn]] void writeUntilKilled(const std::string& dir, std::int64_t first, int pipe)
{
    DataManager& store = DataManager::getInstance();
    if (!store.init(dir, "tarsiccore.db"))
        std::_Exit(3);
    for (std::int64_t k = first;; ++k) {
        const std::string text = std::to_string(k);
        if (!store.writeBatch({{1, F::PLAYLIST, text}, {Write::commonSetting, F::LANGUAGE, text}})
            || !store.setStringWithSN("S1", F::ip, text))
            std::_Exit(4);
        if (::write(pipe, &k, sizeof k) != static_cast<ssize_t>(sizeof k))
            std::_Exit(5);
    }
}

std::int64_t storedNumber(SQLite::Database& db, const std::string& sql)
{
    SQLite::Statement query(db, sql);
    return query.executeStep() ? std::stoll(query.getColumn(0).getString()) : 0;
}

} // namespace

TEST(StoreKillRounds, NoConfirmedWriteIsLostAndTheFileStaysWhole)
{
    testsupport::TempDir dir;
    const std::string file = dir.file("tarsiccore.db");
    const std::string playlist = DataManager::getField(F::PLAYLIST);
    const std::string language = DataManager::getField(F::LANGUAGE);
    const std::string ip = DataManager::getField(F::ip);
    std::mt19937 random(20261228);
    std::int64_t next = 1;
    int killedMidway = 0;
    for (int round = 0; round < 40; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            writeUntilKilled(dir.path() + "/", next, fds[1]);
        }
        ::close(fds[1]);
        // Killed at a random moment once the first write of the round is confirmed.
        std::int64_t confirmed = next - 1;
        std::int64_t k = 0;
        ASSERT_EQ(::read(fds[0], &k, sizeof k), static_cast<ssize_t>(sizeof k));
        confirmed = k;
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself, status " << status;
        while (::read(fds[0], &k, sizeof k) == static_cast<ssize_t>(sizeof k))
            confirmed = k;
        ::close(fds[0]);

        SQLite::Database db(file, SQLite::OPEN_READWRITE);
        ASSERT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok") << "round " << round;
        const std::int64_t program
            = storedNumber(db, "select " + playlist + " from programinfo where sn = '1'");
        const std::int64_t setting = storedNumber(db, "select " + language + " from commonconfig");
        const std::int64_t terminal
            = storedNumber(db, "select " + ip + " from terminalinfo where sn = 'S1'");
        // A write may be stored and not yet confirmed when the kill comes, never the reverse;
        // the batch's two cells are one.
        EXPECT_GE(program, confirmed) << "round " << round;
        EXPECT_EQ(setting, program) << "round " << round;
        EXPECT_GE(terminal, confirmed) << "round " << round;
        EXPECT_LE(terminal, program) << "round " << round;
        if (terminal != program)
            ++killedMidway;
        next = program + 1;
    }
    EXPECT_GT(next, 40) << "the writer confirmed too few writes to show anything";
    RecordProperty("killedBetweenTheTwoWrites", killedMidway);
}
