#pragma once

#include "zlcommon_global.h"

#include <cstddef>
#include <string>
#include <string_view>

// Texts the SDK makes itself (an exception's message quoting the bytes a parser met) reach hosts
// that decode strictly; these keep such texts well-formed UTF-8. The escaping below makes any
// text fit for one line of a log that is read on terminals.
class ZLCOMMON_EXPORT Utf8Text {
public:
    // True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
    // U+10FFFF).
    static bool isWellFormed(std::string_view text);
    // The text with every ill-formed sequence replaced by U+FFFD, one replacement per maximal
    // ill-formed subpart (the Unicode standard's practice); a well-formed text comes back as it
    // is.
    static std::string wellFormed(std::string_view text);
    // The length of the well-formed sequence that starts at text[at], 0 when none starts there.
    static std::size_t sequenceLength(std::string_view text, std::size_t at);

    // The most bytes escapeAt writes for one character.
    static constexpr std::size_t maxEscaped = 12;
    // The number of printable ASCII bytes (0x20..0x7E) from text[at] on: they need no escape.
    static std::size_t printableRun(std::string_view text, std::size_t at);
    // Writes to out the one-line form of the character that starts at text[at] and returns the
    // bytes written; *used is set to the bytes of text it stands for. "\n", "\r" and "\t" become
    // those two characters; every other C0 control byte, DEL, a C1 control (U+0080..U+009F, two
    // bytes), the line and paragraph separators (U+2028, U+2029), the direction overrides and
    // isolates (U+202A..U+202E, U+2066..U+2069) and each byte that is no part of well-formed
    // UTF-8 become "\xNN" per byte; the rest is copied.
    static std::size_t escapeAt(
        std::string_view text, std::size_t at, char* out, std::size_t* used);
    // Appends text to out in that form (Buffer: std::string or a spdlog/fmt memory buffer); a run
    // of printable ASCII is copied at once.
    template <class Buffer> static void appendEscaped(Buffer& out, std::string_view text)
    {
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t run = printableRun(text, at);
            out.append(text.data() + at, text.data() + at + run);
            at += run;
            if (at == text.size())
                break;
            char piece[maxEscaped];
            std::size_t used = 0;
            const std::size_t n = escapeAt(text, at, piece, &used);
            out.append(piece, piece + n);
            at += used;
        }
    }
};
