/*
 * Checks the chaining order of a screen's cabinets in two ways. A table compares whole chains for
 * small grids with lists written by hand, and a sweep over all eight orders and many grid sizes
 * checks the properties that each chain must have. Both go through one helper that flattens the
 * result into (k, v) pairs, and a last case feeds it unusual input.
 */
#include "screenattributehelper/screenattributehelper.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Pairs = std::vector<std::pair<int, int>>;

Pairs chain(int x, int y, std::vector<int> orders)
{
    ns::ScreenAttributeInfos info;
    info.xCount = x;
    info.yCount = y;
    info.orders = std::move(orders);
    Pairs pairs;
    for (const auto& map : ScreenAttributeHelper().getScreenAttributeIndex(info)) {
        // A map with two entries would lose one in the line below, so the size is checked first.
        EXPECT_EQ(map.size(), 1u);
        pairs.emplace_back(map.begin()->first, map.begin()->second);
    }
    return pairs;
}

struct OrderCase {
    int x, y, order;
    Pairs expected;
};

class CabinetOrder : public ::testing::TestWithParam<OrderCase> { };

TEST_P(CabinetOrder, ChainsAsWired)
{
    const OrderCase& c = GetParam();
    EXPECT_EQ(chain(c.x, c.y, {c.order}), c.expected);
}

// Orders 4 and 6 appear with heights 3 and 2 because their directions depend on the height. For
// order 6 the first column is v = 1: with height 3, 1 + 3 is even and k runs up from 0; with
// height 2, 1 + 2 is odd and k runs down from 1.
INSTANTIATE_TEST_SUITE_P(Table, CabinetOrder,
    ::testing::Values(OrderCase {3, 2, 0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2}, {1, 2}}},
        OrderCase {3, 2, 1, {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 0}}},
        OrderCase {3, 2, 2, {{1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 2}, {0, 2}}},
        OrderCase {3, 2, 3, {{1, 0}, {1, 1}, {1, 2}, {0, 2}, {0, 1}, {0, 0}}},
        OrderCase {3, 2, 5, {{0, 2}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {1, 2}}},
        OrderCase {3, 2, 7, {{1, 2}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {0, 2}}},
        OrderCase {2, 3, 6, {{0, 1}, {1, 1}, {2, 1}, {2, 0}, {1, 0}, {0, 0}}},
        OrderCase {2, 2, 6, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
        OrderCase {2, 3, 4, {{2, 1}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {2, 0}}},
        OrderCase {2, 2, 4, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}}, OrderCase {1, 1, 3, {{0, 0}}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) {
        const OrderCase& c = info.param;
        // Gives names such as order6_2x3. The size is needed to keep them unique, as some orders
        // occur twice.
        return "order" + std::to_string(c.order) + "_" + std::to_string(c.x) + "x"
            + std::to_string(c.y);
    });

// The sizes mix odd and even widths and heights, and include single rows and columns, where a
// serpentine has no turn or turns at every step.
TEST(CabinetOrderAll, EveryOrderVisitsEachCabinetOnceAndStepsToANeighbour)
{
    for (int order = 0; order <= 7; ++order) {
        for (int x = 1; x <= 5; ++x) {
            for (int y = 1; y <= 4; ++y) {
                const Pairs pairs = chain(x, y, {order});
                ASSERT_EQ(pairs.size(), size_t(x * y)) << order << " " << x << "x" << y;
                std::set<std::pair<int, int>> seen(pairs.begin(), pairs.end());
                // x * y different pairs, all inside the grid, can only be each cabinet once.
                EXPECT_EQ(seen.size(), pairs.size()) << order << " " << x << "x" << y;
                for (size_t i = 0; i < pairs.size(); ++i) {
                    EXPECT_TRUE(pairs[i].first >= 0 && pairs[i].first < y);
                    EXPECT_TRUE(pairs[i].second >= 0 && pairs[i].second < x);
                    if (i > 0) { // a serpentine chain: every step goes to an adjacent cabinet
                        EXPECT_EQ(std::abs(pairs[i].first - pairs[i - 1].first)
                                + std::abs(pairs[i].second - pairs[i - 1].second),
                            1)
                            << order << " " << x << "x" << y << " at " << i;
                    }
                }
            }
        }
    }
}

TEST(CabinetOrderAll, OddInput)
{
    EXPECT_TRUE(chain(3, 2, {9}).empty());
    EXPECT_TRUE(chain(3, 2, {8}).empty());
    EXPECT_TRUE(chain(3, 2, {-1}).empty());
    // Only the first order counts.
    EXPECT_EQ(chain(3, 2, {1, 0}), chain(3, 2, {1}));
    EXPECT_TRUE(chain(3, 2, {}).empty()); // no order at all: nothing to chain
    EXPECT_TRUE(chain(0, 2, {0}).empty());
    EXPECT_TRUE(chain(3, -1, {0}).empty());
    // The product, 10^10, does not fit an int and is far above the limit of 2^20 cabinets.
    EXPECT_TRUE(chain(100000, 100000, {0}).empty());
}

} // namespace
