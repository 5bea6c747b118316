#include "tcp/protocolanalysis.h"

#include <algorithm>

namespace {

void putLe(QByteArray& out, int offset, std::uint32_t value, int width)
{
    if (out.size() < offset + width)
        out.resize(offset + width);
    for (int i = 0; i < width; ++i)
        out[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A byte beyond the end reads as 0.
std::uint32_t getLe(const QByteArray& in, int offset, int width)
{
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        if (offset + i < in.size())
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[offset + i]))
                << (8 * i);
    }
    return value;
}

} // namespace

void ProtocolAnalysis::getAlphaByteArray(QByteArray& out, std::uint32_t /*magic*/,
    std::int32_t sequence, std::uint16_t type, std::uint16_t what, std::uint32_t arg2,
    bool withDataCheckSum, const QByteArray& data)
{
    Alpha record;
    record.header.sequence = sequence;
    record.header.type = type;
    record.header.arg1 = what;
    record.header.arg2 = arg2;
    if (!data.isEmpty()) {
        record.data = data;
        record.header.length = data.size();
        record.header.dataCheckSum
            = withDataCheckSum ? getPackageHeaderCheckSum(data, 0, data.size()) : 0;
    }
    serializeSendData(record, out);
    setPackageHeaderCheckSum(out, getPackageHeaderCheckSum(out, 0, 22));
}

void ProtocolAnalysis::serializeSendData(const Alpha& record, QByteArray& out)
{
    const AlphaHeader& h = record.header;
    out.reserve(kHeaderSize + record.data.size());
    putLe(out, 0, kMagic, 4);
    putLe(out, 4, static_cast<std::uint32_t>(h.sequence), 4);
    putLe(out, 8, h.type, 2);
    putLe(out, 10, h.arg1, 2);
    putLe(out, 12, h.arg2, 4);
    putLe(out, 16, static_cast<std::uint32_t>(h.length), 4);
    putLe(out, 20, h.dataCheckSum, 2);
    putLe(out, 22, h.headerCheckSum, 2);
    out.insert(kHeaderSize, record.data);
}

std::uint16_t ProtocolAnalysis::getPackageHeaderCheckSum(
    const QByteArray& bytes, std::uint32_t /*first*/, std::uint32_t count)
{
    std::uint16_t sum = 0;
    const int end = static_cast<int>(std::min<std::uint32_t>(bytes.size(), count));
    for (int i = 0; i < end; ++i)
        sum = static_cast<std::uint16_t>(sum + static_cast<std::int8_t>(bytes[i]));
    return sum;
}

void ProtocolAnalysis::setPackageHeaderCheckSum(QByteArray& frame, std::uint16_t sum)
{
    putLe(frame, 22, sum, 2);
}

void ProtocolAnalysis::analysisRcvData(const QByteArray& frame, Alpha& out)
{
    const std::uint32_t magic = getLe(frame, 0, 4);
    if (magic != kMagic)
        return; // the second header kind ("LZ") and anything else leave out untouched
    AlphaHeader& h = out.header;
    h.magic = magic;
    h.sequence = static_cast<std::int32_t>(getLe(frame, 4, 4));
    h.type = static_cast<std::uint16_t>(getLe(frame, 8, 2));
    h.arg1 = static_cast<std::uint16_t>(getLe(frame, 10, 2));
    h.arg2 = getLe(frame, 12, 4);
    h.length = static_cast<std::int32_t>(getLe(frame, 16, 4));
    h.dataCheckSum = static_cast<std::uint16_t>(getLe(frame, 20, 2));
    h.headerCheckSum = static_cast<std::uint16_t>(getLe(frame, 22, 2));
    if (frame.size() <= kHeaderSize) {
        out.data.clear();
        return;
    }
    const int available = frame.size() - kHeaderSize;
    const int take = h.length < 0 ? available : std::min(available, h.length);
    out.data = frame.mid(kHeaderSize, take);
}

std::uint32_t ProtocolAnalysis::getSendArg2(
    std::uint16_t param, std::uint8_t type, std::uint8_t action)
{
    return action + 256u * type + 65536u * (param & 0xFFu);
}

std::uint32_t ProtocolAnalysis::getRecArg2(std::uint8_t a, std::uint8_t b, std::uint16_t c)
{
    return (c >> 8) + 256u * (c & 0xFFu) + 65536u * b + 16777216u * a;
}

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
