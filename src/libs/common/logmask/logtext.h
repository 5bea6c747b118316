#pragma once

#include "zlcommon_global.h"

#include <cstddef>
#include <string>
#include <string_view>

// Text a peer sent (a discovery datagram, a terminal's reply, a parser's quote of either) made
// fit for one log line: the log file and standard output are read on terminals, so no byte of it
// may start a line of its own or an escape sequence, and one peer must not fill the log.
class ZLCOMMON_EXPORT LogText {
public:
    // The most bytes of peer text one log line shows before the size marker.
    static constexpr std::size_t networkCap = 2048;

    // The text as the log's line writer escapes every message (Utf8Text::appendEscaped): "\n",
    // "\r" and "\t" written as those two characters, every other C0 control byte, DEL, C1
    // control, line or paragraph separator, direction override or isolate and byte that is no
    // part of well-formed UTF-8 as "\xNN" per byte; well-formed UTF-8 stays
    // as it is. An escaped text longer than networkCap bytes is cut there (never
    // inside an escape or a character) and " ... (N bytes)" follows, N the size of wholeSize or,
    // without it, of the text.
    static std::string network(std::string_view text, std::size_t wholeSize = npos);
    // The same with another cap.
    static std::string escapedCut(
        std::string_view text, std::size_t cap, std::size_t wholeSize = npos);

    // The text with its secrets masked (LogMask::maskSecrets), then as network() makes it, the
    // marker counting the bytes that came.
    static std::string maskedNetwork(const std::string& text);

    // A parser's error (LogMask::maskErrorText: without the bytes it stopped in), then masked as
    // maskedNetwork() makes it: some texts handed in as parser errors are a peer's or a library's
    // failure text, which may quote a secret whole.
    static std::string parseError(const std::string& what);

    // A request text as LogMask::maskRequest shows it, then as network() makes it: the guard
    // that logs it also guards answers and replies.
    static std::string maskedRequest(const std::string& text);

    // An answer to the host as the log shows it: it may carry a parser's error about a request
    // or a reply (without its last-read fragment), a terminal's or the cloud's reply (masked),
    // then as network() makes it.
    static std::string answer(const std::string& text);

    // An exception's text as the log shows it: a JSON library's error loses the fragment it last
    // read (LogMask::maskErrorText), which can be a secret cut short; any other text (a host's
    // callback, a peer's reply, a library quoting either) is masked; then as network() makes it.
    // The same form as parseError().
    static std::string thrown(const char* what);

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};
