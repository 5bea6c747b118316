/*
 * Checks how LogText turns text from a peer, a parser or an exception into something that can go
 * on one log line. The first suite feeds a table of inputs through network and compares the exact
 * escaped result. The later tests cover the length cap, then the functions that mask secrets as
 * well as escape. Expected values are mostly raw strings, so a backslash in them is a real
 * character of the output and not a control byte.
 */
#include "logmask/logtext.h"

#include "utf8text/utf8text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

struct EscapeCase {
    const char* name;
    std::string input;
    // The exact output expected, with each escape spelled out: a newline in input is the two
    // characters \n here.
    std::string shown;
};

class LogTextEscapes : public ::testing::TestWithParam<EscapeCase> { };

TEST_P(LogTextEscapes, ControlBytesAreWrittenAsEscapes)
{
    const EscapeCase& c = GetParam();
    EXPECT_EQ(LogText::network(c.input), c.shown) << c.name;
}

// The NUL row passes its length, 6, since a plain literal would end at the first byte. The C1 row
// is split in two literals because \x9b followed directly by 2 would be read as one longer hex
// escape.
INSTANTIATE_TEST_SUITE_P(Table, LogTextEscapes,
    ::testing::Values(EscapeCase {"plain text stays", R"({"sn":"A1","ip":"10.0.0.2"})",
                          R"({"sn":"A1","ip":"10.0.0.2"})"},
        EscapeCase {"line ends and tab", "a\nb\r\nc\td", R"(a\nb\r\nc\td)"},
        EscapeCase {"other C0 bytes, NUL and DEL", std::string("\x00\x01\x07\x08\x1f\x7f", 6),
            R"(\x00\x01\x07\x08\x1f\x7f)"},
        EscapeCase {"a terminal escape sequence", "\x1b[2J\x1b]0;title\x07ok",
            R"(\x1b[2J\x1b]0;title\x07ok)"},
        EscapeCase {"a forged log line", "{\"sn\":\"A\"}\r\n[2026-01-01 00:00:00.000] error forged",
            R"({"sn":"A"}\r\n[2026-01-01 00:00:00.000] error forged)"},
        EscapeCase {"valid multi-byte UTF-8 stays", "终端 ünï 🙂", "终端 ünï 🙂"},
        EscapeCase {"C1 controls",
            "a\xc2\x9b"
            "2Jb\xc2\x85",
            R"(a\xc2\x9b2Jb\xc2\x85)"},
        EscapeCase {"bytes that are no UTF-8", "a\xff\xfe\xc3", R"(a\xff\xfe\xc3)"}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) {
        // Test names may not hold spaces, so the index names the case (case0, case1) and the
        // readable name appears only in a failure's message.
        return "case" + std::to_string(info.index);
    });

// Past the cap the text is cut, never inside an escape or a character, and its size follows.
TEST(LogText, TextPastTheCapIsCutWithItsSize)
{
    // A text of exactly networkCap bytes still passes whole, without a marker.
    const std::string under(LogText::networkCap, 'a');
    EXPECT_EQ(LogText::network(under), under);

    // The newline's escape needs two characters where one is left, so it is dropped whole. The
    // marker counts the input's bytes, here networkCap + 4, not those kept.
    const std::string over = std::string(LogText::networkCap - 1, 'a') + "\n" + "tail";
    const std::string shown = LogText::network(over);
    EXPECT_EQ(shown,
        std::string(LogText::networkCap - 1, 'a') + " ... (" + std::to_string(over.size())
            + " bytes)");

    // The character takes three bytes in UTF-8, so a kept length that is no multiple of 3 would
    // mean one was split.
    std::string wide;
    while (wide.size() < 3 * LogText::networkCap)
        wide += "终";
    const std::string cut = LogText::network(wide);
    const std::string kept = cut.substr(0, cut.find(" ... ("));
    EXPECT_LE(kept.size(), LogText::networkCap);
    EXPECT_EQ(kept.size() % 3, 0u);
    EXPECT_TRUE(Utf8Text::isWellFormed(cut));
    EXPECT_NE(cut.find(" ... (" + std::to_string(wide.size()) + " bytes)"), std::string::npos);

    // Each byte would grow to four characters, about 4 MiB in all. The 32 leaves room for the
    // marker, which takes 20 characters for 1048576 bytes.
    const std::string huge(1 << 20, '\x01');
    EXPECT_LE(LogText::network(huge).size(), LogText::networkCap + 32);
}

// A peer's text is masked before it is escaped, and the marker counts the bytes that came.
TEST(LogText, PeerTextIsMaskedThenEscaped)
{
    // The two leading bytes and the tail keep this from being valid JSON as a whole, yet the token
    // must still be found and masked.
    const std::string reply = "\x01\x02{\"sn\":\"PLAIN\",\"token\":\"t0k\"}\n\x1b[31m";
    const std::string shown = LogText::maskedNetwork(reply);
    EXPECT_EQ(shown.find("t0k"), std::string::npos) << shown;
    EXPECT_EQ(shown, R"(\x01\x02{"sn":"PLAIN","token":"******"}\n\x1b[31m)");

    // Everything from "; last read" on is dropped, while the escape sequence before it is kept in
    // escaped form.
    const std::string error = "[json.exception.parse_error.101] parse error:\x1b[2J invalid "
                              "literal; last read: '\x1b[2J\nforged'";
    EXPECT_EQ(LogText::parseError(error),
        "[json.exception.parse_error.101] parse error:\\x1b[2J invalid literal");
}

// What an exception says reaches the log without the fragment a parser last read and without a
// secret that a host's or a peer's text in it carries, on one line.
TEST(LogText, AnExceptionsTextIsMaskedAndEscaped)
{
    std::string parseError;
    try {
        (void)nlohmann::json::parse(R"({"sn":"PLAIN","token":"TK-SECRET-61)");
    } catch (const nlohmann::json::exception& e) {
        parseError = e.what();
    }
    // Without the secret in the message, the first case below would pass while proving nothing.
    ASSERT_NE(parseError.find("TK-SECRET-61"), std::string::npos) << "the library quotes it";
    struct Case {
        const char* name;
        std::string what;
        std::string secret;
        // Guards against a result that hides the secret merely by being empty.
        std::string plain; // what stays readable
    };
    for (const Case& c :
        {Case {"a JSON library's error", parseError, "TK-SECRET-61", "parse error"},
            Case {
                "a host's text", "log-in failed\npassword=PW-SECRET-62", "PW-SECRET-62", "******"},
            Case {"a reply it quotes", "reply {\"sn\":\"PLAIN\",\"Sign\":\"SG-SECRET-63\"}\x1b[2J",
                "SG-SECRET-63", "PLAIN"},
            Case {"a link", "GET https://h/p?sig=SIG-SECRET-64 failed\r\nforged", "SIG-SECRET-64",
                "failed"}}) {
        // A failure text handed in as a parser's error (a download's, a request guard's) is
        // masked the same way.
        for (const std::string& shown :
            {LogText::thrown(c.what.c_str()), LogText::parseError(c.what)}) {
            EXPECT_EQ(shown.find(c.secret), std::string::npos) << c.name << ": " << shown;
            EXPECT_NE(shown.find(c.plain), std::string::npos) << c.name << ": " << shown;
            // Where char is signed, bytes from 0x80 up would compare as negative without the cast.
            for (const char byte : shown)
                EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << c.name << ": " << shown;
        }
    }
    EXPECT_EQ(LogText::thrown(nullptr), "");
}

} // namespace
