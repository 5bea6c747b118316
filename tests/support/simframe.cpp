/*
 * Converts between a frame and its bytes: a 24-byte header followed by the payload. Both
 * directions go through put and get, which shift byte by byte, so the host's byte order does not
 * matter. Decoding checks only that enough bytes are there; magic and checksums are handed over as
 * read.
 */
#include "simframe.h"

namespace testsupport {

namespace {

void put(std::string& out, std::size_t at, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t get(const std::string& in, std::size_t at, int width)
{
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

} // namespace

std::uint16_t simChecksum(const char* bytes, std::size_t count)
{
    int sum = 0;
    // Bytes FF 02 add up to -1 + 2 = 1; a lone FF gives -1, which the mask below turns into 65535.
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<signed char>(bytes[i]);
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

std::string simEncode(const SimFrame& frame)
{
    std::string out(24, '\0');
    // An override changes the length field alone; the payload is still appended whole.
    const std::int32_t length = frame.lengthOverride
        ? *frame.lengthOverride
        : static_cast<std::int32_t>(frame.payload.size());
    put(out, 0, frame.magic, 4);
    put(out, 4, static_cast<std::uint32_t>(frame.sequence), 4);
    put(out, 8, frame.type, 2);
    put(out, 10, frame.what, 2);
    put(out, 12, frame.arg2, 4);
    put(out, 16, static_cast<std::uint32_t>(length), 4);
    put(out, 20, frame.dataCheckSum, 2);
    // Must follow the other header writes, since it sums bytes 0 to 21 as they stand.
    put(out, 22, simChecksum(out.data(), 22), 2);
    out += frame.payload;
    return out;
}

std::optional<SimFrame> simDecode(const std::string& bytes, std::size_t& consumed)
{
    if (bytes.size() < 24)
        return std::nullopt;
    SimFrame f;
    f.magic = get(bytes, 0, 4);
    f.sequence = static_cast<std::int32_t>(get(bytes, 4, 4));
    f.type = static_cast<std::uint16_t>(get(bytes, 8, 2));
    f.what = static_cast<std::uint16_t>(get(bytes, 10, 2));
    f.arg2 = get(bytes, 12, 4);
    f.length = static_cast<std::int32_t>(get(bytes, 16, 4));
    f.dataCheckSum = static_cast<std::uint16_t>(get(bytes, 20, 2));
    f.headerCheckSum = static_cast<std::uint16_t>(get(bytes, 22, 2));
    // A negative length counts as no payload, while f.length keeps the value read.
    const std::size_t length = f.length < 0 ? 0 : static_cast<std::size_t>(f.length);
    // consumed stays untouched on this path, as on the short-header one.
    if (bytes.size() < 24 + length)
        return std::nullopt;
    f.payload = bytes.substr(24, length);
    consumed = 24 + length;
    return f;
}

} // namespace testsupport
