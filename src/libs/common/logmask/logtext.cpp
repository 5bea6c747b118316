#include "logmask/logtext.h"

#include "logmask/logmask.h"
#include "utf8text/utf8text.h"

#include <algorithm>

std::string LogText::network(std::string_view text, std::size_t wholeSize)
{
    return escapedCut(text, networkCap, wholeSize);
}

std::string LogText::escapedCut(std::string_view text, std::size_t cap, std::size_t wholeSize)
{
    // The line writer escapes in the same form; here the text is also cut at the cap, never
    // inside an escape or a character.
    std::string out;
    out.reserve(std::min(text.size(), cap) + 16);
    std::size_t at = 0;
    while (at < text.size()) {
        // Looked for only as far as the cap reaches: a long text is not read to its end.
        const std::size_t run = Utf8Text::printableRun(text.substr(0, at + (cap - out.size())), at);
        out.append(text.data() + at, run);
        at += run;
        if (at == text.size() || out.size() == cap)
            break;
        char piece[Utf8Text::maxEscaped];
        std::size_t used = 0;
        const std::size_t n = Utf8Text::escapeAt(text, at, piece, &used);
        if (out.size() + n > cap)
            break;
        out.append(piece, n);
        at += used;
    }
    if (at < text.size())
        out += " ... (" + std::to_string(wholeSize == npos ? text.size() : wholeSize) + " bytes)";
    return out;
}

std::string LogText::maskedNetwork(const std::string& text)
{
    return network(LogMask::maskSecrets(text), text.size());
}

std::string LogText::parseError(const std::string& what)
{
    return maskedNetwork(LogMask::maskErrorText(what));
}

std::string LogText::maskedRequest(const std::string& text)
{
    return network(LogMask::maskRequest(text), text.size());
}

std::string LogText::answer(const std::string& text)
{
    return maskedNetwork(LogMask::maskErrorText(text));
}

std::string LogText::thrown(const char* what)
{
    return parseError(what ? what : "");
}
