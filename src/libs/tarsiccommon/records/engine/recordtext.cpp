/*
 * Appends JSON text for strings, numbers and ready-made JSON values to the end of a caller's
 * string, never clearing what it already holds. Strings are scanned once: bytes that need no
 * escape are copied in runs, and bytes of 0x80 or above must first pass the UTF-8 check. Text that
 * fails is handed to the library's dump(), so the error raised is the library's own.
 */
#include "records/engine/recordengine.h"

#include <array>
#include <charconv>
#include <cmath>

namespace ns::rec {

namespace {

// Length of the well-formed UTF-8 sequence that starts at text[at] (a byte of 0x80 or above),
// or 0 when it is not one (the library's rules: no overlong forms, no surrogates, nothing past
// U+10FFFF).
std::size_t utf8Length(std::string_view text, std::size_t at)
{
    // Reads past the end give 0, which is no continuation byte, so a sequence cut off by the end
    // of the text fails the tests below without separate length checks.
    const auto byte = [&](std::size_t k) {
        return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0u;
    };
    const auto tail = [&](std::size_t k) { return (byte(k) & 0xC0u) == 0x80u; };
    const unsigned lead = byte(0);
    const unsigned second = byte(1);
    if (lead >= 0xC2 && lead <= 0xDF)
        return tail(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // The second byte alone rules out the bad cases: E0 80 80 would be overlong, and ED A0 80
        // would encode the surrogate U+D800.
        const bool ok = lead == 0xE0 ? (second >= 0xA0 && second <= 0xBF)
            : lead == 0xED           ? (second >= 0x80 && second <= 0x9F)
                                     : tail(1);
        return ok && tail(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const bool ok = lead == 0xF0 ? (second >= 0x90 && second <= 0xBF)
            : lead == 0xF4           ? (second >= 0x80 && second <= 0x8F)
                                     : tail(1);
        return ok && tail(2) && tail(3) ? 4 : 0;
    }
    // Reached by stray continuation bytes, by C0 and C1, which only start overlong forms, and by
    // F5 and above.
    return 0;
}

// The library's dump() of the text raises its own type_error 316 with the byte and index.
[[noreturn]] void throwInvalidUtf8(std::string_view text)
{
    (void)json(std::string(text)).dump();
    throw json::other_error::create(501, "text writer found no invalid UTF-8", nullptr);
}

} // namespace

void appendString(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    // Start of the run not yet copied; it moves only after an escape, so checked UTF-8 stays in
    // the run. For a"b, the run a is flushed, then the escape, then b after the loop.
    std::size_t plainFrom = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t length = utf8Length(text, i);
            if (length == 0)
                throwInvalidUtf8(text);
            i += length;
            continue;
        }
        out.append(text.data() + plainFrom, i - plainFrom);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out.append(escaped, sizeof escaped);
        }
        }
        plainFrom = ++i;
    }
    out.append(text.data() + plainFrom, text.size() - plainFrom);
    out += '"';
}

void appendNumber(std::string& out, std::int64_t value)
{
    // The longest 64-bit values take 20 characters, so to_chars cannot run out of room.
    std::array<char, 24> buffer;
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    out.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

void appendNumber(std::string& out, std::uint64_t value)
{
    std::array<char, 24> buffer;
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    out.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

void appendNumber(std::string& out, double value)
{
    // Must come first, as the library's to_chars accepts finite values only.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    std::array<char, 64> buffer; // the library's own number buffer size
    // Unlike std::to_chars, this keeps a float recognisable: 1.0 gives 1.0, not 1.
    const char* end
        = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

void appendJsonValue(std::string& out, const json& value)
{
    out += value.dump();
}

} // namespace ns::rec
