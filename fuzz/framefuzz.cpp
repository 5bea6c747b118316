// Terminal frames: a byte stream cut into frames by the header's length field, delivered in
// any split and with several frames per read. The transport's own reassembly is private to
// TcpClient; this target cuts the stream with the codec's functions the way the client does
// and checks that the codec reads every frame alike, whole or through the QByteArray path, and
// that what it builds from a parsed header parses back to the same fields.
//
// Input: byte 0 seeds the split of the rest into reads.

#include "tcp/protocolanalysis.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kLimit = 1024 * 1024; // the client's receive limit

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool sameHeader(const AlphaHeader& a, const AlphaHeader& b)
{
    return a.magic == b.magic && a.sequence == b.sequence && a.type == b.type && a.arg1 == b.arg1
        && a.arg2 == b.arg2 && a.length == b.length && a.dataCheckSum == b.dataCheckSum
        && a.headerCheckSum == b.headerCheckSum;
}

// One received frame as the codec reads it.
void readFrame(const std::string& frame)
{
    AlphaHeader header;
    const bool ours = ProtocolAnalysis::parseHeader(frame.data(), frame.size(), header);
    Alpha alpha;
    ProtocolAnalysis::analysisRcvData(QByteArray(frame.data(), int(frame.size())), alpha);
    if (!ours) {
        check(alpha.header.magic == 0 && alpha.data.isEmpty());
        return;
    }
    check(sameHeader(header, alpha.header));
    const std::size_t payload = ProtocolAnalysis::payloadSize(header, frame.size());
    check(payload + ProtocolAnalysis::kHeaderSize <= frame.size() || payload == 0);
    check(std::size_t(alpha.data.size()) == payload);
    check(std::memcmp(alpha.data.constData(), frame.data() + ProtocolAnalysis::kHeaderSize, payload)
        == 0);
    (void)ProtocolAnalysis::getAlphaWhat(alpha);
    (void)ProtocolAnalysis::getAlphaParam(alpha);
    (void)ProtocolAnalysis::getAlphaAction(alpha);
    (void)ProtocolAnalysis::getAlphaType(alpha);

    // What the SDK would send back with the same fields reads back the same.
    const std::string built = ProtocolAnalysis::buildFrame(header.sequence, header.type,
        header.arg1, header.arg2, true, frame.data() + ProtocolAnalysis::kHeaderSize, payload);
    AlphaHeader again;
    check(ProtocolAnalysis::parseHeader(built.data(), built.size(), again));
    check(again.sequence == header.sequence && again.type == header.type
        && again.arg1 == header.arg1 && again.arg2 == header.arg2
        && std::size_t(again.length) == payload);
    check(again.headerCheckSum == ProtocolAnalysis::checksum(built.data(), 22));
    QByteArray viaQt;
    ProtocolAnalysis::getAlphaByteArray(viaQt, ProtocolAnalysis::kMagic, header.sequence,
        header.type, header.arg1, header.arg2, true,
        QByteArray(frame.data() + ProtocolAnalysis::kHeaderSize, int(payload)));
    check(std::string(viaQt.constData(), std::size_t(viaQt.size())) == built);
}

// Cuts whole frames off the buffer; false once a length cannot be trusted.
bool cut(std::string& buffer, std::vector<std::string>& frames)
{
    for (;;) {
        if (buffer.size() < std::size_t(ProtocolAnalysis::kHeaderSize))
            return true;
        AlphaHeader header;
        std::int32_t length = 0;
        if (ProtocolAnalysis::parseHeader(buffer.data(), buffer.size(), header))
            length = header.length;
        else
            std::memcpy(&length, buffer.data() + 16, 4);
        if (length < 0 || std::size_t(length) > kLimit)
            return false;
        const std::size_t total = ProtocolAnalysis::kHeaderSize + std::size_t(length);
        if (buffer.size() < total)
            return true;
        frames.push_back(buffer.substr(0, total));
        buffer.erase(0, total);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::uint32_t seed = data[0] * 2654435761u + 1;
    const char* stream = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;

    std::string whole(stream, length);
    std::vector<std::string> wholeFrames;
    const bool wholeOk = cut(whole, wholeFrames);

    // The same bytes in reads of 1..64 bytes give the same frames and the same verdict.
    std::string buffer;
    std::vector<std::string> frames;
    bool ok = true;
    for (std::size_t at = 0; at < length && ok;) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t read = std::min<std::size_t>(length - at, 1 + (seed >> 16) % 64);
        buffer.append(stream + at, read);
        at += read;
        ok = cut(buffer, frames);
    }
    check(ok == wholeOk);
    check(frames == wholeFrames);
    if (ok)
        check(buffer == whole);
    for (const std::string& frame : frames)
        readFrame(frame);
    // Any prefix of the stream, read as one (possibly short) frame, never reads beyond it.
    readFrame(std::string(stream, std::min<std::size_t>(length, 40)));
    return 0;
}
