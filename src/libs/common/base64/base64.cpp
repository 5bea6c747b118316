/*
 * Turns bytes into Base64 and back. Both encoders share encode(), which writes the standard
 * alphabet, and both decoders look characters up through valueOf(). decode_base64 treats its text
 * as one stream of six-bit values, while base64DecodeText works in fixed groups of four, so the
 * two can differ on malformed text.
 */
#include "base64.h"

namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a character in the alphabet with the given two specials, or -1.
int valueOf(unsigned char c, char plus, char slash)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == static_cast<unsigned char>(plus))
        return 62;
    if (c == static_cast<unsigned char>(slash))
        return 63;
    return -1;
}

std::string encode(const unsigned char* data, size_t length)
{
    std::string out;
    // The exact final size: each started group of three bytes gives four characters, so 4 bytes
    // give (4 + 2) / 3 * 4 = 8.
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < length because length - 2 would wrap for inputs of 0 or 1 byte.
    for (; i + 2 < length; i += 3) {
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kStandard[(v >> 18) & 63];
        out += kStandard[(v >> 12) & 63];
        out += kStandard[(v >> 6) & 63];
        out += kStandard[v & 63];
    }
    // One or two bytes are left; the missing ones count as 0. "f" (0x66) gives "Zg" and two "=".
    if (i < length) {
        const unsigned v = (data[i] << 16) | (i + 1 < length ? data[i + 1] << 8 : 0);
        out += kStandard[(v >> 18) & 63];
        out += kStandard[(v >> 12) & 63];
        out += i + 1 < length ? kStandard[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

} // namespace

std::string encode_base64(std::string bytes, int /*flag*/)
{
    return encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string decode_base64(std::string text, int flag)
{
    const char plus = flag == 1 ? '-' : '+';
    const char slash = flag == 1 ? '_' : '/';
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    unsigned buffer = 0;
    int bits = 0;
    for (unsigned char c : text) {
        const int v = valueOf(c, plus, slash);
        if (v < 0)
            continue;
        // Bits already written stay in the buffer until shifted out at the top; the mask below
        // keeps them out of the output.
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xff);
        }
    }
    return out;
}

std::string base64EncodeBytes(const unsigned char* data, unsigned int length)
{
    if (!data)
        return std::string();
    return encode(data, length);
}

std::string base64DecodeText(const char* text, int length)
{
    std::string out;
    if (!text || length <= 0)
        return out;
    // Past the end reads as "=", so a short last group ends instead of reading beyond.
    auto at = [&](int i) -> unsigned char { return i < length ? text[i] : '='; };
    auto value = [](unsigned char c) -> unsigned {
        const int v = valueOf(c, '+', '/');
        return v < 0 ? 0u : static_cast<unsigned>(v);
    };
    int count = 0;
    while (count < length) {
        const unsigned char c0 = at(count);
        // Line breaks are skipped only where a group starts; inside a group they take a place and
        // read as 0.
        if (c0 == '\r' || c0 == '\n') {
            ++count;
            continue;
        }
        const unsigned char c1 = at(count + 1), c2 = at(count + 2), c3 = at(count + 3);
        count += 4;
        const unsigned v0 = value(c0), v1 = value(c1), v2 = value(c2), v3 = value(c3);
        // The first byte is written whatever c1 is, so a lone "Z" (25) gives 25 << 2 = 0x64.
        out += static_cast<char>(((v0 << 2) | (v1 >> 4)) & 0xff);
        if (c2 == '=')
            continue;
        out += static_cast<char>((((v1 & 15) << 4) | (v2 >> 2)) & 0xff);
        if (c3 == '=')
            continue;
        out += static_cast<char>((((v2 & 3) << 6) | v3) & 0xff);
    }
    return out;
}
