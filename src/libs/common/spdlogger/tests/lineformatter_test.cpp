#include "spdlogger/lineformatter.h"

#include "forgedpeertext.h"
#include "logmask/logtext.h"
#include "spdlogger/consolesink.h"
#include "spdlogger/spdlogger.h"
#include "stdoutcapture.h"
#include "tempdir.h"
#include "utf8text/utf8text.h"

#include <gtest/gtest.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

std::string formatWith(spdlog::formatter& formatter, const spdlog::details::log_msg& msg)
{
    spdlog::memory_buf_t out;
    formatter.format(msg, out);
    return std::string(out.data(), out.size());
}

// For a text that needs no escape the one-pass formatter must write exactly what spdlog's
// pattern formatter writes for the logger's pattern: every level, microseconds at both ends,
// seconds, days and years rolling over, and one formatter reused across them (its cached second
// must not leak into the next).
TEST(LineFormatter, WritesWhatThePatternFormatterWrites)
{
    ::setenv("TZ", "Asia/Shanghai", 1);
    ::tzset();
    spdlog::pattern_formatter reference(
        SpdLogger::pattern, spdlog::pattern_time_type::local, SpdLogger::lineEnd);
    LineFormatter line(SpdLogger::lineEnd);
    auto cloned = line.clone();

    using namespace std::chrono;
    const system_clock::time_point base = system_clock::from_time_t(1798732799); // a year's end
    const microseconds offsets[] = {microseconds(0), microseconds(1), microseconds(999999),
        microseconds(1000000), microseconds(1000001), hours(24), hours(-24 * 365),
        microseconds(123456), microseconds(0)};
    const spdlog::level::level_enum levels[]
        = {spdlog::level::trace, spdlog::level::debug, spdlog::level::info, spdlog::level::warn,
            spdlog::level::err, spdlog::level::critical, spdlog::level::off};
    for (const auto offset : offsets) {
        for (const auto level : levels) {
            spdlog::details::log_msg msg("spdlog", level, "[f:g:1] text {} \xe4\xb8\xad");
            msg.time = base + offset;
            const std::string expected = formatWith(reference, msg);
            EXPECT_EQ(formatWith(line, msg), expected);
            EXPECT_EQ(formatWith(*cloned, msg), expected);
        }
    }
    spdlog::details::log_msg empty("spdlog", spdlog::level::info, "");
    EXPECT_EQ(formatWith(line, empty), formatWith(reference, empty));
}

struct ByteCase {
    const char* name;
    std::string message;
    std::string shown;
};

const ByteCase kByteCases[] = {
    {"printable ASCII is copied", "[f:g:1] sn=A1 {\"ip\":\"10.0.0.2\"} ~", ""},
    {"line ends and tab", "a\nb\r\nc\td\n", R"(a\nb\r\nc\td\n)"},
    {"NUL, the other C0 bytes and DEL", std::string("\x00\x01\x07\x08\x0b\x0c\x1b\x1f\x7f", 9),
        R"(\x00\x01\x07\x08\x0b\x0c\x1b\x1f\x7f)"},
    {"a terminal escape sequence", "\x1b[2J\x1b]0;title\x07ok", R"(\x1b[2J\x1b]0;title\x07ok)"},
    {"the C1 range, its ends and CSI", "\xc2\x80\xc2\x85\xc2\x9b\xc2\x9f",
        R"(\xc2\x80\xc2\x85\xc2\x9b\xc2\x9f)"},
    {"U+00A0 and wider characters stay", "\xc2\xa0\xe4\xb8\xad\xf0\x9f\x99\x82", ""},
    {"line and paragraph separators",
        "a\xe2\x80\xa8"
        "b\xe2\x80\xa9"
        "c",
        R"(a\xe2\x80\xa8b\xe2\x80\xa9c)"},
    {"direction overrides and embeddings, both ends",
        "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae",
        R"(\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae)"},
    {"direction isolates, both ends", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
        R"(\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9)"},
    {"their neighbours stay", "\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xe2\x80\x8f", ""},
    {"an override cut at the end", "x\xe2\x80", R"(x\xe2\x80)"},
    {"lone and never-leading bytes", "a\x80\xbf\xc0\xc1\xf5\xff", R"(a\x80\xbf\xc0\xc1\xf5\xff)"},
    {"overlong slash and surrogate", "\xc0\xaf\xed\xa0\x80", R"(\xc0\xaf\xed\xa0\x80)"},
    {"above U+10FFFF", "\xf4\x90\x80\x80", R"(\xf4\x90\x80\x80)"},
    {"a character cut at the end", "x\xe4\xb8", R"(x\xe4\xb8)"},
    {"a forged log line", testsupport::forgedPeerText(), testsupport::forgedPeerTextEscaped()},
};

// The message as the line shows it: what follows "] level " up to the line end.
std::string messageOf(const std::string& line, const std::string& lineEnd)
{
    const std::size_t start = line.find("] info ");
    if (start == std::string::npos || line.size() < lineEnd.size()
        || line.compare(line.size() - lineEnd.size(), lineEnd.size(), lineEnd) != 0)
        return "(no line: " + line + ")";
    return line.substr(start + 7, line.size() - lineEnd.size() - start - 7);
}

// One record is one line: every byte that could start a line or a terminal sequence, or that is
// no UTF-8, is escaped in LogText's form; everything else is copied. An empty "shown" is the
// message itself.
TEST(LineFormatter, EscapesEveryControlByteAndByteThatIsNoUtf8)
{
    LineFormatter line(SpdLogger::lineEnd);
    for (const ByteCase& c : kByteCases) {
        SCOPED_TRACE(c.name);
        const std::string shown = c.shown.empty() ? c.message : c.shown;
        spdlog::details::log_msg msg("spdlog", spdlog::level::info, c.message);
        const std::string out = formatWith(line, msg);
        EXPECT_EQ(messageOf(out, SpdLogger::lineEnd), shown);
        EXPECT_EQ(out.find_first_of("\r\n"), out.size() - 2) << out;
        EXPECT_EQ(shown, LogText::network(c.message)) << "the form LogText writes";
    }
}

// A message whose escaped form is longer than the cap is cut there, never inside an escape or
// a character, with the size marker; a shorter one is whole. A host's serial number of 64 MiB
// was written whole into each of a call's log lines before (eight lines: 512 MB of log files,
// and every earlier file rotated away).
TEST(LineFormatter, CutsAMessageLongerThanTheCapWithItsSize)
{
    constexpr std::size_t cap = LineFormatter::messageCap;
    struct LongCase {
        const char* name;
        std::string message;
        bool cut;
        std::size_t piece; // the bytes of one escape or character the message is made of
    };
    const LongCase cases[] = {
        {"printable, the cap exactly", std::string(cap, 'a'), false, 1},
        {"printable, one byte more", std::string(cap + 1, 'a'), true, 1},
        {"a serial number of 64 MiB", std::string(64u << 20, 'A'), true, 1},
        {"control bytes, escaped past the cap", std::string(cap / 4 + 1, '\x01'), true, 4},
        {"control bytes, escaped to the cap", std::string(cap / 4, '\x01'), false, 4},
        {"three-byte characters across the cap",
            [] {
                std::string s;
                for (std::size_t i = 0; i < cap / 3 + 1; ++i)
                    s += "\xe4\xb8\xad";
                return s;
            }(),
            true, 3},
        {"bytes that are no UTF-8 across the cap", std::string(cap, '\xff'), true, 4},
    };
    LineFormatter line(SpdLogger::lineEnd);
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.name);
        spdlog::details::log_msg msg("spdlog", spdlog::level::info, c.message);
        const std::string shown = messageOf(formatWith(line, msg), SpdLogger::lineEnd);
        const std::string marker = " ... (" + std::to_string(c.message.size()) + " bytes)";
        if (!c.cut) {
            EXPECT_EQ(shown, LogText::escapedCut(c.message, cap + 1));
            EXPECT_EQ(shown.find(" ... ("), std::string::npos);
            continue;
        }
        ASSERT_GT(shown.size(), marker.size());
        EXPECT_EQ(shown.compare(shown.size() - marker.size(), marker.size(), marker), 0)
            << shown.substr(shown.size() - 80);
        const std::string kept = shown.substr(0, shown.size() - marker.size());
        EXPECT_LE(kept.size(), cap);
        EXPECT_GT(kept.size(), cap - Utf8Text::maxEscaped);
        // What is kept is the escaped message's beginning, whole escapes and characters only.
        const std::string whole = LogText::escapedCut(c.message, 4 * c.message.size() + 1);
        EXPECT_EQ(whole.compare(0, kept.size(), kept), 0);
        EXPECT_EQ(kept.size() % c.piece, 0u) << "cut inside an escape or a character";
        EXPECT_TRUE(Utf8Text::isWellFormed(kept));
    }
}

// The console copy writes the file's lines, escaped alike, before and without the logger's
// formatter.
TEST(ConsoleSink, WritesTheLineFormattersLines)
{
    testsupport::TempDir dir;
    testsupport::StdoutCapture capture(dir.file("out"));
    ASSERT_TRUE(capture.start());
    console_sink sink;
    spdlog::details::log_msg msg("spdlog", spdlog::level::info, testsupport::forgedPeerText());
    sink.log(msg);
    sink.flush();
    const std::string out = capture.stop();
    LineFormatter line(SpdLogger::lineEnd);
    EXPECT_EQ(out, formatWith(line, msg));
    EXPECT_EQ(messageOf(out, SpdLogger::lineEnd), testsupport::forgedPeerTextEscaped());
}

} // namespace
