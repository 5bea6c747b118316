#include "utf8text/utf8text.h"

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence at text[at], or 0 with *subpart set to the length of
// the maximal ill-formed subpart that starts there (at least 1).
std::size_t sequenceAt(std::string_view text, std::size_t at, std::size_t* subpart)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    *subpart = 1;
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size())
            return 0;
        const unsigned char b = byte(at + i);
        const bool fits = i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        if (!fits)
            return 0;
        *subpart = i + 1;
    }
    return length;
}

} // namespace

bool Utf8Text::isWellFormed(std::string_view text)
{
    std::size_t subpart = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceAt(text, at, &subpart);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string Utf8Text::wellFormed(std::string_view text)
{
    if (isWellFormed(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t subpart = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceAt(text, at, &subpart);
        if (length == 0) {
            out += kReplacement;
            at += subpart;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

std::size_t Utf8Text::sequenceLength(std::string_view text, std::size_t at)
{
    std::size_t subpart = 0;
    return at < text.size() ? sequenceAt(text, at, &subpart) : 0;
}
