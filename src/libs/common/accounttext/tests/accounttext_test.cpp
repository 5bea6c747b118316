/*
 * Runs checkAccountText over a table of inputs and result codes, using both length rules and one
 * whose pattern cannot compile. One row fails all three checks at once and so pins their order.
 */
#include "accounttext/accounttext.h"
#include "accounttext/textpatternrule6.h"
#include "accounttext/textpatternrule8.h"

#include <gtest/gtest.h>

namespace {

// The bracket is never closed, so building the std::regex throws and checkAccountText answers 3
// from its catch.
class BrokenRule : public TextPatternRule {
public:
    std::string pattern() const override { return "[a-"; }
};

TEST(AccountText, ChecksInOrder)
{
    const TextPatternRule6 six;
    const TextPatternRule8 eight;
    const BrokenRule broken;
    struct {
        // A reference, since the abstract base cannot be held by value; the rule objects must
        // outlive the table.
        const TextPatternRule& rule;
        std::string current, stored, newValue, repeated;
        int expected;
    } cases[] = {
        {six, "old", "old", "abcde", "abcde", 3},
        {six, "old", "old", "abcdef", "abcdef", 1},
        {eight, "old", "old", "abcdef", "abcdef", 3},
        {eight, "old", "old", "Ab_9-xY_z", "Ab_9-xY_z", 1},
        {eight, "old", "old", "Ab_9 xY_z", "Ab_9 xY_z", 3},
        {eight, "old", "old", std::string(32, 'a'), std::string(32, 'a'), 1},
        {eight, "old", "old", std::string(33, 'a'), std::string(33, 'a'), 3},
        {eight, "old", "old", "abcdefgh\n", "abcdefgh\n", 3},
        {eight, "old", "old", "abcdéfgh", "abcdéfgh", 3},
        {eight, "old", "OLD", "a b", "x", 2}, // before the pattern is looked at
        {eight, "old", std::string("old\0", 4), "abcdefgh", "abcdefgh", 2},
        {eight, "", "", "abcdefgh", "abcdefgX", 4},
        {broken, "a", "a", "abcdefgh", "abcdefgh", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkAccountText(c.rule, c.current, c.stored, c.newValue, c.repeated), c.expected)
            << c.newValue;
    // Compared as text too: even a rewrite accepting the same values fails here.
    EXPECT_EQ(six.pattern(), "[-_a-zA-Z0-9_]{6,32}");
    EXPECT_EQ(eight.pattern(), "[-_a-zA-Z0-9_]{8,32}");
}

} // namespace
