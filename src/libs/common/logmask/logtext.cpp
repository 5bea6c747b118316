#include "logmask/logtext.h"

#include "logmask/logmask.h"
#include "utf8text/utf8text.h"

#include <algorithm>

namespace {

void appendHex(std::string& out, unsigned char byte)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

// The escaped form of the character that starts at text[at]; `used` is set to its byte count.
void appendEscaped(std::string& out, std::string_view text, std::size_t at, std::size_t& used)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    used = 1;
    if (byte == '\n') {
        out += "\\n";
    } else if (byte == '\r') {
        out += "\\r";
    } else if (byte == '\t') {
        out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
        appendHex(out, byte);
    } else if (byte < 0x80) {
        out += static_cast<char>(byte);
    } else if (const std::size_t length = Utf8Text::sequenceLength(text, at); length == 0) {
        appendHex(out, byte);
    } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
        // U+0080..U+009F: C1 controls, which some terminals take as the start of a sequence.
        appendHex(out, byte);
        appendHex(out, static_cast<unsigned char>(text[at + 1]));
        used = 2;
    } else {
        out.append(text.substr(at, length));
        used = length;
    }
}

} // namespace

std::string LogText::network(std::string_view text, std::size_t wholeSize)
{
    std::string out;
    out.reserve(std::min(text.size(), networkCap) + 16);
    std::size_t at = 0;
    std::string piece;
    while (at < text.size()) {
        piece.clear();
        std::size_t used = 0;
        appendEscaped(piece, text, at, used);
        if (out.size() + piece.size() > networkCap)
            break;
        out += piece;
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
    return network(LogMask::maskErrorText(what));
}

std::string LogText::maskedRequest(const std::string& text)
{
    return network(LogMask::maskRequest(text), text.size());
}

std::string LogText::answer(const std::string& text)
{
    return maskedNetwork(LogMask::maskErrorText(text));
}
