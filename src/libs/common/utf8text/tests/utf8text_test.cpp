#include "utf8text/utf8text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kFffd = "\xEF\xBF\xBD";

struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

// The replacements follow the Unicode standard's maximal-subpart practice (its table 3-8).
const Case kCases[] = {
    {"ascii", "abc", "abc"},
    {"two-, three- and four-byte forms", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80",
        "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"lone continuation bytes",
        "a\x80\xBF"
        "b",
        "a" + kFffd + kFffd + "b"},
    {"bytes that never start a sequence", "\xC0\xC1\xF5\xFF", kFffd + kFffd + kFffd + kFffd},
    {"overlong slash", "\xC0\xAF", kFffd + kFffd},
    {"overlong three-byte form", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
    {"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
    {"above U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
    {"truncated three-byte form is one subpart",
        "\xE2\x82"
        "x",
        kFffd + "x"},
    {"truncated four-byte form at the end", "\xF0\x9F\x98", kFffd},
    {"the request of a hostile host", "{\"sn\":\"\xff\xfe\xc0\xaf\"}",
        "{\"sn\":\"" + kFffd + kFffd + kFffd + kFffd + "\"}"},
    {"empty", "", ""},
};

TEST(Utf8Text, ReplacesEachMaximalIllFormedSubpart)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string out = Utf8Text::wellFormed(c.input);
        EXPECT_EQ(out, c.expected);
        EXPECT_TRUE(Utf8Text::isWellFormed(out));
        EXPECT_EQ(Utf8Text::isWellFormed(c.input), c.input == c.expected);
    }
}

TEST(Utf8Text, KeepsEmbeddedNulBytes)
{
    const std::string text("a\0b", 3);
    EXPECT_EQ(Utf8Text::wellFormed(text), text);
}

// The run of printable ASCII ends at the first byte that needs an escape wherever it lies in the
// blocks of sixteen and words of eight bytes the run is checked in, or in the bytes after them, and
// the bytes at the edges of the range belong to it.
TEST(Utf8Text, PrintableRunEndsAtTheFirstByteThatNeedsAnEscape)
{
    const std::string printable = " ~ABCxyz0189 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}";
    EXPECT_EQ(Utf8Text::printableRun(printable, 0), printable.size());
    EXPECT_EQ(Utf8Text::printableRun(printable, 5), printable.size() - 5);
    EXPECT_EQ(Utf8Text::printableRun("", 0), 0u);
    for (const unsigned char stop : {0x00, 0x01, 0x09, 0x0a, 0x1f, 0x7f, 0x80, 0xc2, 0xfe, 0xff}) {
        for (std::size_t at = 0; at < 43; ++at) {
            SCOPED_TRACE(std::to_string(stop) + " at " + std::to_string(at));
            std::string text(43, 'a');
            text[at] = static_cast<char>(stop);
            EXPECT_EQ(Utf8Text::printableRun(text, 0), at);
            if (at >= 3)
                EXPECT_EQ(Utf8Text::printableRun(text, 3), at - 3);
        }
    }
}

// A separator or a direction control is escaped wherever it lies against the blocks of sixteen
// and words of eight bytes the printable runs are checked in, whole or cut by the end of the
// text; a neighbour of them is copied.
TEST(Utf8Text, SeparatorsAndDirectionControlsAreEscapedAtEveryPlace)
{
    const auto hexOf = [](const std::string& bytes) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string out;
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            out += {'\\', 'x', kDigits[b >> 4], kDigits[b & 0x0F]};
        }
        return out;
    };
    struct Case {
        std::string bytes;
        bool escaped;
    };
    std::vector<Case> cases;
    for (unsigned char third = 0xA7; third <= 0xAF; ++third)
        cases.push_back({std::string("\xe2\x80") + char(third), third >= 0xA8 && third <= 0xAE});
    for (unsigned char third = 0xA5; third <= 0xAA; ++third)
        cases.push_back({std::string("\xe2\x81") + char(third), third >= 0xA6 && third <= 0xA9});
    for (const Case& c : cases) {
        for (std::size_t before = 0; before < 40; ++before) {
            SCOPED_TRACE(hexOf(c.bytes) + " after " + std::to_string(before));
            const std::string head(before, 'a');
            std::string whole;
            Utf8Text::appendEscaped(whole, head + c.bytes + std::string(20, 'b'));
            EXPECT_EQ(whole, head + (c.escaped ? hexOf(c.bytes) : c.bytes) + std::string(20, 'b'));
            for (std::size_t cut = 1; cut < 3; ++cut) {
                std::string shown;
                Utf8Text::appendEscaped(shown, head + c.bytes.substr(0, cut));
                EXPECT_EQ(shown, head + hexOf(c.bytes.substr(0, cut)));
            }
        }
    }
}

} // namespace
