/*
 * Checks version comparison and splitting. A table of version pairs runs through one parameterised
 * test, each pair under a name built from its own texts, while a separate test compares the split
 * number lists directly.
 */
#include "versioncompute/versioncompute.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace {

struct CompareCase {
    const char* current;
    const char* reference;
    int expected;
};

// Lets a failing case print as its two quoted versions.
std::ostream& operator<<(std::ostream& out, const CompareCase& c)
{
    return out << '"' << c.current << "\" vs \"" << c.reference << '"';
}

// "QX-1.4.2" and "1.4.1" name their case QX_1_4_2_vs_1_4_1 (an empty version: "empty").
std::string caseName(const ::testing::TestParamInfo<CompareCase>& info)
{
    // GoogleTest accepts only letters, digits and underscores in these names, and they must be
    // unique in the suite, so two pairs that differ only in punctuation would clash.
    const auto part = [](std::string text) {
        if (text.empty())
            return std::string("empty");
        for (char& c : text)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return text;
    };
    return part(info.param.current) + "_vs_" + part(info.param.reference);
}

class VersionCompareTest : public ::testing::TestWithParam<CompareCase> { };

TEST_P(VersionCompareTest, ComparesFirstThreeNumbers)
{
    const CompareCase& c = GetParam();
    EXPECT_EQ(VersionCompute::versionCompare(c.current, c.reference), c.expected)
        << c.current << " vs " << c.reference;
}

// In "V1.4.1" the first piece is "V1", which atoi reads as 0, so {0, 4, 1} loses to {1, 4, 1}. A
// fourth number is never compared: 99 against 3 still gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, VersionCompareTest,
    ::testing::Values(CompareCase {"QX-1.4.2", "1.4.1", 1}, CompareCase {"QX-1.4.1", "1.4.1", 0},
        CompareCase {"1.10.0", "1.9.9", 1}, CompareCase {"1.4.1.99", "1.4.1.3", 0},
        CompareCase {"1.3.0T5", "1.3.0", 0}, CompareCase {"1..2", "1.0.2", 0},
        CompareCase {"", "9.9.9", 1}, CompareCase {"", "", 1}, CompareCase {"V1.4.1", "1.4.1", -1},
        CompareCase {"1.2.9", "1.3.0", -1},
        // Fewer than three numbers: the missing ones count as 0.
        CompareCase {"1.4", "1.4.0", 0}, CompareCase {"1.4.1", "", 1},
        CompareCase {"1.4", "1.4.1", -1}),
    caseName);

TEST(VersionSplitTest, SeparatorsAndAtoiPieces)
{
    using V = std::vector<int>;
    EXPECT_EQ(VersionCompute::splitVersion("1.3C2.0"), (V {1, 3, 2, 0}));
    EXPECT_EQ(VersionCompute::splitVersion("1..2"), (V {1, 0, 2}));
    EXPECT_EQ(VersionCompute::splitVersion(""), (V {0}));
    // Two separators make three pieces, and the empty ones at both ends read as 0.
    EXPECT_EQ(VersionCompute::splitVersion(".5."), (V {0, 5, 0}));
    EXPECT_EQ(VersionCompute::splitVersion("1M2N3T4"), (V {1, 2, 3, 4}));
    // Lower-case letters are no separators: atoi stops at them.
    EXPECT_EQ(VersionCompute::splitVersion("1.3t9.2"), (V {1, 3, 2}));
    // atoi skips leading blanks and takes a sign, so " -4" gives -4 and "+2" gives 2.
    EXPECT_EQ(VersionCompute::splitVersion(" -4.+2"), (V {-4, 2}));
}

} // namespace
