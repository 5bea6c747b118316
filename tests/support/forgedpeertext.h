#pragma once

// A peer's text made to forge the log: a terminal escape sequence, BEL, a C1 control (CSI) and
// a line end followed by a timestamp as the log writes one. A log that shows it escaped keeps it
// inside the line that quotes it.

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

inline const std::string& forgedPeerText()
{
    static const std::string text = "PLAIN-PEER\x1b[2J\x07\xc2\x9b"
                                    "2J\r\n[2026-01-01 00:00:00.000] [error] forged";
    return text;
}

// forgedPeerText() as the log's escaping writer shows it.
inline const std::string& forgedPeerTextEscaped()
{
    static const std::string text
        = R"(PLAIN-PEER\x1b[2J\x07\xc2\x9b2J\r\n[2026-01-01 00:00:00.000] [error] forged)";
    return text;
}

// The log holds none of the forged text's control bytes raw, no line that starts with its
// timestamp, and `shown` (the escaped text or the part of it the peer's protocol keeps).
inline ::testing::AssertionResult holdsForgedTextEscaped(
    const std::string& log, const std::string& shown = forgedPeerTextEscaped())
{
    for (const char* raw : {"\x1b", "\x07", "\xc2\x9b", "\n[2026-01-01 00:00:00.000] [error]"})
        if (log.find(raw) != std::string::npos)
            return ::testing::AssertionFailure() << "raw bytes of the forged text in the log:\n"
                                                 << log;
    if (log.find(shown) == std::string::npos)
        return ::testing::AssertionFailure() << shown << " not in the log:\n" << log;
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
