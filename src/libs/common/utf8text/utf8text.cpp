#include "utf8text/utf8text.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

std::size_t Utf8Text::printableRun(std::string_view text, std::size_t at)
{
    // Every log line passes here, so the bytes are checked sixteen or eight at a time.
    std::size_t end = at;
#if defined(__SSE2__)
    // As signed bytes, printable ASCII is above 0x1F and below 0x7F; bytes from 0x80 on are
    // negative.
    const __m128i low = _mm_set1_epi8(0x1F);
    const __m128i high = _mm_set1_epi8(0x7F);
    while (end + 16 <= text.size()) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + end));
        const __m128i printable
            = _mm_and_si128(_mm_cmpgt_epi8(bytes, low), _mm_cmplt_epi8(bytes, high));
        if (_mm_movemask_epi8(printable) != 0xFFFF)
            break;
        end += 16;
    }
#endif
    // A word holds a byte below 0x20 when subtracting 0x20 from each byte borrows into a clear
    // top bit, and one of 0x7F or above when adding 1 sets a top bit (or it was set).
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kTops = 0x8080808080808080u;
    while (end + 8 <= text.size()) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + end, 8);
        if ((((word - 0x20 * kOnes) & ~word) | word | (word + kOnes)) & kTops)
            break;
        end += 8;
    }
    while (end < text.size() && static_cast<unsigned char>(text[end] - 0x20) < 0x5F)
        ++end;
    return end - at;
}

std::size_t Utf8Text::escapeAt(std::string_view text, std::size_t at, char* out, std::size_t* used)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto hex = [&](std::size_t written, unsigned char b) {
        out[written] = '\\';
        out[written + 1] = 'x';
        out[written + 2] = kDigits[b >> 4];
        out[written + 3] = kDigits[b & 0x0F];
        return written + 4;
    };
    const auto byte = static_cast<unsigned char>(text[at]);
    *used = 1;
    switch (byte) {
    case '\n':
        out[0] = '\\';
        out[1] = 'n';
        return 2;
    case '\r':
        out[0] = '\\';
        out[1] = 'r';
        return 2;
    case '\t':
        out[0] = '\\';
        out[1] = 't';
        return 2;
    default:
        break;
    }
    if (byte < 0x20 || byte == 0x7F)
        return hex(0, byte);
    if (byte < 0x80) {
        out[0] = static_cast<char>(byte);
        return 1;
    }
    const std::size_t length = sequenceLength(text, at);
    if (length == 0)
        return hex(0, byte);
    *used = length;
    if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
        // U+0080..U+009F: C1 controls, which some terminals take as the start of a sequence.
        return hex(hex(0, byte), static_cast<unsigned char>(text[at + 1]));
    }
    if (length == 3 && byte == 0xE2) {
        // U+2028 and U+2029 end a line in many viewers; U+202A..U+202E and U+2066..U+2069 turn
        // the direction of what follows, so a line could show text in another order than it has.
        const auto second = static_cast<unsigned char>(text[at + 1]);
        const auto third = static_cast<unsigned char>(text[at + 2]);
        if ((second == 0x80 && third >= 0xA8 && third <= 0xAE)
            || (second == 0x81 && third >= 0xA6 && third <= 0xA9))
            return hex(hex(hex(0, byte), second), third);
    }
    for (std::size_t i = 0; i < length; ++i)
        out[i] = text[at + i];
    return length;
}
