#pragma once

#include "zlcommon_global.h"

#include <string>
#include <string_view>

// Texts the SDK makes itself (an exception's message quoting the bytes a parser met) reach hosts
// that decode strictly; these keep such texts well-formed UTF-8.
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
};
