// The log budget of lines a terminal can cause per frame: a few lines per period get through,
// the rest are counted and named by the next line that does.
#include "tcp/linebudget.h"

#include "casename.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

struct Take {
    std::chrono::milliseconds at;
    bool written;
    std::size_t heldBack; // when written
};

struct BudgetCase {
    const char* name;
    std::vector<Take> takes;
};

class LineBudgetCases : public ::testing::TestWithParam<BudgetCase> { };

TEST_P(LineBudgetCases, WritesAFewLinesPerPeriodAndCountsTheRest)
{
    LineBudget budget(2, 1s);
    const LineBudget::Clock::time_point start {1h};
    std::size_t index = 0;
    for (const Take& t : GetParam().takes) {
        SCOPED_TRACE(index++);
        std::size_t heldBack = 12345;
        EXPECT_EQ(budget.take(start + t.at, heldBack), t.written);
        if (t.written) {
            EXPECT_EQ(heldBack, t.heldBack);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LineBudgetCases,
    ::testing::Values(
        BudgetCase {"slowLinesAllPass",
            {{0ms, true, 0}, {1500ms, true, 0}, {3000ms, true, 0}, {9000ms, true, 0}}},
        BudgetCase {"aBurstKeepsTwo",
            {{0ms, true, 0}, {1ms, true, 0}, {2ms, false, 0}, {3ms, false, 0}, {999ms, false, 0}}},
        BudgetCase {"theNextPeriodNamesWhatWasHeldBack",
            {{0ms, true, 0}, {1ms, true, 0}, {2ms, false, 0}, {3ms, false, 0}, {1000ms, true, 2},
                {1001ms, true, 0}, {1002ms, false, 0}, {5000ms, true, 1}}},
        // A period starts with its first line, not on a fixed grid.
        BudgetCase {"periodsStartAtTheirFirstLine",
            {{500ms, true, 0}, {600ms, true, 0}, {1400ms, false, 0}, {1500ms, true, 1}}}),
    testsupport::caseName);

} // namespace
