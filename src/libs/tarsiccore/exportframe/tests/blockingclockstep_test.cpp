// A blocking call while the wall clock is set forward: the call's wait and its test for a late
// result both count on the steady clock, so a real answer inside the time-out still reaches the
// host. This program replaces clock_gettime for itself, so that it can set its own wall clock.

#include "exportframe/blockingrunner.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<long> g_wallStepSeconds {0};

} // namespace

// Every wall-clock reading of the process (std::chrono::system_clock included) comes here; the
// steady clock is left as it is.
extern "C" int clock_gettime(clockid_t id, struct timespec* ts) noexcept
{
    const int result = static_cast<int>(::syscall(SYS_clock_gettime, id, ts));
    if (result == 0 && (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE))
        ts->tv_sec += g_wallStepSeconds.load();
    return result;
}

namespace {

using namespace std::chrono_literals;

struct Answer {
    unsigned short code;
    std::string text;
};

class BlockingClockStepTest : public ::testing::Test {
protected:
    void TearDown() override { g_wallStepSeconds = 0; }
};

TEST_F(BlockingClockStepTest, AnswerAfterTheWallClockWentForwardReachesTheHost)
{
    const auto wallBefore = std::chrono::system_clock::now();
    std::vector<Answer> answers;
    std::thread terminal;
    const auto start = std::chrono::steady_clock::now();
    BlockingRunner::exportFuncAPI(
        [&terminal](const char*, ResultCallback result) {
            terminal = std::thread([result] {
                std::this_thread::sleep_for(100ms);
                g_wallStepSeconds = 3600;
                result(0, "volume");
            });
        },
        "{}",
        [&answers](unsigned short code, const char* text) {
            answers.push_back({code, text ? text : ""});
        },
        2000);
    const auto took = std::chrono::steady_clock::now() - start;
    terminal.join();
    // The fixture did set the process's wall clock forward.
    ASSERT_GE(std::chrono::system_clock::now() - wallBefore, 3600s);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].code, 0);
    EXPECT_EQ(answers[0].text, "volume");
    EXPECT_LT(took, 1500ms);
}

} // namespace
