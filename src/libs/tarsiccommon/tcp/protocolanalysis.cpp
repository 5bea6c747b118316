/*
 * Turns header fields and payload into wire bytes and back, the fields byte by byte, so the host's
 * byte order and alignment do not matter. Frames are built in appendFrame, which buildFrame and
 * getAlphaByteArray wrap and which works out length and checksums itself; serializeSendData writes
 * those fields as the caller set them. Reading goes through parseHeader, then payloadSize, and
 * analysisRcvData joins the two. No state is kept between calls.
 */
#include "tcp/protocolanalysis.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes the low width bytes, lowest first, and drops the higher ones: 0x1234 with width 2 gives
// 34 12.
void putLe(char* out, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A byte beyond the end reads as 0.
std::uint32_t getLe(const char* in, std::size_t size, std::size_t offset, int width)
{
    std::uint32_t value = 0;
    // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the
    // bytes above it.
    for (int i = 0; i < width; ++i) {
        if (offset + i < size)
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[offset + i]))
                << (8 * i);
    }
    return value;
}

void writeHeader(char* out, const AlphaHeader& h)
{
    putLe(out, ProtocolAnalysis::kMagic, 4);
    putLe(out + 4, static_cast<std::uint32_t>(h.sequence), 4);
    putLe(out + 8, h.type, 2);
    putLe(out + 10, h.arg1, 2);
    putLe(out + 12, h.arg2, 4);
    putLe(out + 16, static_cast<std::uint32_t>(h.length), 4);
    putLe(out + 20, h.dataCheckSum, 2);
    putLe(out + 22, h.headerCheckSum, 2);
}

} // namespace

// The sign matters to the result: a single byte FF counts as -1 and gives 65535, and FF 01 gives
// 0.
std::uint16_t ProtocolAnalysis::checksum(const char* bytes, std::size_t count)
{
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum = static_cast<std::uint16_t>(sum + static_cast<std::int8_t>(bytes[i]));
    return sum;
}

// data must not point into out, since the resize may move out's storage. With size 0 data is never
// read and may be null; length and data checksum then stay 0.
void ProtocolAnalysis::appendFrame(std::string& out, std::int32_t sequence, std::uint16_t type,
    std::uint16_t what, std::uint32_t arg2, bool withDataCheckSum, const char* data,
    std::size_t size)
{
    AlphaHeader h;
    h.sequence = sequence;
    h.type = type;
    h.arg1 = what;
    h.arg2 = arg2;
    if (size > 0) {
        h.length = static_cast<std::int32_t>(size);
        h.dataCheckSum = withDataCheckSum ? checksum(data, size) : 0;
    }
    const std::size_t at = out.size();
    out.resize(at + kHeaderSize + size);
    char* frame = &out[at];
    writeHeader(frame, h);
    // Comes after writeHeader because it sums the 22 bytes just written; the checksum's own two
    // bytes stay outside the sum.
    putLe(frame + 22, checksum(frame, 22), 2);
    if (size > 0)
        std::memcpy(frame + kHeaderSize, data, size);
}

std::string ProtocolAnalysis::buildFrame(std::int32_t sequence, std::uint16_t type,
    std::uint16_t what, std::uint32_t arg2, bool withDataCheckSum, const char* data,
    std::size_t size)
{
    std::string out;
    appendFrame(out, sequence, type, what, arg2, withDataCheckSum, data, size);
    return out;
}

bool ProtocolAnalysis::parseHeader(const char* bytes, std::size_t size, AlphaHeader& out)
{
    if (size >= static_cast<std::size_t>(kHeaderSize)) {
        // The whole header is there: no byte needs the missing-byte rule.
        const auto u8
            = [bytes](int i) { return std::uint32_t(static_cast<unsigned char>(bytes[i])); };
        const auto u16 = [&](int i) { return std::uint16_t(u8(i) | (u8(i + 1) << 8)); };
        const auto u32 = [&](int i) {
            return u8(i) | (u8(i + 1) << 8) | (u8(i + 2) << 16) | (u8(i + 3) << 24);
        };
        if (u32(0) != kMagic)
            return false;
        out.magic = kMagic;
        out.sequence = static_cast<std::int32_t>(u32(4));
        out.type = u16(8);
        out.arg1 = u16(10);
        out.arg2 = u32(12);
        out.length = static_cast<std::int32_t>(u32(16));
        out.dataCheckSum = u16(20);
        out.headerCheckSum = u16(22);
        return true;
    }
    // A short header still parses if its four magic bytes are there: those alone give true with
    // the other fields 0. Fewer than four never match, as the magic's top byte is not 0.
    const std::uint32_t magic = getLe(bytes, size, 0, 4);
    if (magic != kMagic)
        return false; // the second header kind ("LZ") and anything else leave out untouched
    out.magic = magic;
    out.sequence = static_cast<std::int32_t>(getLe(bytes, size, 4, 4));
    out.type = static_cast<std::uint16_t>(getLe(bytes, size, 8, 2));
    out.arg1 = static_cast<std::uint16_t>(getLe(bytes, size, 10, 2));
    out.arg2 = getLe(bytes, size, 12, 4);
    out.length = static_cast<std::int32_t>(getLe(bytes, size, 16, 4));
    out.dataCheckSum = static_cast<std::uint16_t>(getLe(bytes, size, 20, 2));
    out.headerCheckSum = static_cast<std::uint16_t>(getLe(bytes, size, 22, 2));
    return true;
}

// With a 30-byte frame, 6 bytes are available: length 4 gives 4, length 10 gives 6, length -1
// gives 6.
std::size_t ProtocolAnalysis::payloadSize(const AlphaHeader& header, std::size_t frameSize)
{
    if (frameSize <= static_cast<std::size_t>(kHeaderSize))
        return 0;
    const std::size_t available = frameSize - kHeaderSize;
    return header.length < 0 ? available
                             : std::min(available, static_cast<std::size_t>(header.length));
}

void ProtocolAnalysis::getAlphaByteArray(QByteArray& out, std::uint32_t /*magic*/,
    std::int32_t sequence, std::uint16_t type, std::uint16_t what, std::uint32_t arg2,
    bool withDataCheckSum, const QByteArray& data)
{
    const std::string frame = buildFrame(sequence, type, what, arg2, withDataCheckSum,
        data.constData(), static_cast<std::size_t>(data.size()));
    out.append(frame.data(), static_cast<int>(frame.size()));
}

// Bytes that out already holds from offset 24 on are moved behind the payload, not overwritten.
void ProtocolAnalysis::serializeSendData(const Alpha& record, QByteArray& out)
{
    if (out.size() < kHeaderSize)
        out.resize(kHeaderSize);
    writeHeader(out.data(), record.header);
    out.insert(kHeaderSize, record.data);
}

std::uint16_t ProtocolAnalysis::getPackageHeaderCheckSum(
    const QByteArray& bytes, std::uint32_t /*first*/, std::uint32_t count)
{
    return checksum(bytes.constData(), std::min<std::size_t>(bytes.size(), count));
}

void ProtocolAnalysis::setPackageHeaderCheckSum(QByteArray& frame, std::uint16_t sum)
{
    if (frame.size() < kHeaderSize)
        frame.resize(kHeaderSize);
    putLe(frame.data() + 22, sum, 2);
}

void ProtocolAnalysis::analysisRcvData(const QByteArray& frame, Alpha& out)
{
    const std::size_t size = static_cast<std::size_t>(frame.size());
    if (!parseHeader(frame.constData(), size, out.header))
        return;
    // A matching frame without payload leaves out.data empty, so nothing of an earlier record
    // remains.
    out.data = frame.mid(kHeaderSize, static_cast<int>(payloadSize(out.header, size)));
}

std::uint32_t ProtocolAnalysis::getSendArg2(
    std::uint16_t param, std::uint8_t type, std::uint8_t action)
{
    return action + 256u * type + 65536u * (param & 0xFFu);
}

// The two bytes of c are swapped: a=1, b=2, c=0x0304 gives 0x01020403. From that value
// getAlphaType reads 1, getAlphaAction 2 and getAlphaParam 0x0403.
std::uint32_t ProtocolAnalysis::getRecArg2(std::uint8_t a, std::uint8_t b, std::uint16_t c)
{
    return (c >> 8) + 256u * (c & 0xFFu) + 65536u * b + 16777216u * a;
}

// Only the low byte of arg1 counts; 0x0105 and 0x0005 give the same value.
EnCsWhat ProtocolAnalysis::getAlphaWhat(const Alpha& record)
{
    return static_cast<EnCsWhat>(record.header.arg1 & 0xFF);
}

std::uint16_t ProtocolAnalysis::getAlphaParam(const Alpha& record)
{
    return static_cast<std::uint16_t>(record.header.arg2 & 0xFFFF);
}

std::uint8_t ProtocolAnalysis::getAlphaAction(const Alpha& record)
{
    return static_cast<std::uint8_t>((record.header.arg2 >> 16) & 0xFF);
}

std::uint8_t ProtocolAnalysis::getAlphaType(const Alpha& record)
{
    return static_cast<std::uint8_t>((record.header.arg2 >> 24) & 0xFF);
}
