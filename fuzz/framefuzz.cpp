// Terminal frames: the transport's reassembly (FrameReader) over a byte stream in reads of
// sizes taken from the input, several frames per read. Checked: the reads' sizes change
// nothing (frames, heartbeat marks, verdict, bytes kept), a reader written here from the wire
// format alone cuts the same frames, and the codec reads every frame alike, whole or through
// the QByteArray path, and what it builds from a parsed header parses back to the same fields.
//
// Input: byte 0's low four bits give n, the next n bytes the sizes of the reads (each byte + 1,
// taken in turn; n = 0: the whole stream in one read), the rest is the stream.

#include "tcp/framereader.h"
#include "tcp/protocolanalysis.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kCodecFrames = 4;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::uint32_t le32(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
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

struct Outcome {
    std::vector<std::string> frames;
    std::vector<bool> heartbeats;
    bool broken = false;
    std::int32_t badLength = 0;
    std::size_t pending = 0;
};

void drain(FrameReader& reader, Outcome& out)
{
    FrameReader::Frame frame;
    while (reader.next(frame)) {
        out.frames.emplace_back(frame.bytes);
        out.heartbeats.push_back(frame.heartbeat);
    }
}

void finish(const FrameReader& reader, Outcome& out)
{
    out.broken = reader.broken();
    out.badLength = reader.badLength();
    out.pending = reader.pending();
}

bool operator==(const Outcome& a, const Outcome& b)
{
    return a.frames == b.frames && a.heartbeats == b.heartbeats && a.broken == b.broken
        && a.badLength == b.badLength && a.pending == b.pending;
}

// The wire format read directly: 24-byte headers, the length at bytes 16..19, a frame of
// 24 + length bytes; a length below 0 or beyond the limit ends the stream.
Outcome reference(const char* stream, std::size_t size)
{
    Outcome out;
    std::size_t at = 0;
    while (size - at >= 24) {
        const std::int32_t length = std::int32_t(le32(stream + at + 16));
        if (length < 0 || length > FrameReader::kReceiveBufferBytes - 24) {
            out.broken = true;
            out.badLength = length;
            return out;
        }
        if (size - at < 24 + std::size_t(length))
            break;
        out.frames.emplace_back(stream + at, 24 + std::size_t(length));
        const bool heartbeat = le32(stream + at) == 0x5155494C
            && (static_cast<unsigned char>(stream[at + 10])
                   | (static_cast<unsigned char>(stream[at + 11]) << 8))
                == 3;
        out.heartbeats.push_back(heartbeat);
        at += 24 + std::size_t(length);
    }
    out.pending = size - at;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t sizeCount = std::min<std::size_t>(data[0] & 0x0F, size - 1);
    const std::uint8_t* sizes = data + 1;
    const char* stream = reinterpret_cast<const char*>(data + 1 + sizeCount);
    const std::size_t length = size - 1 - sizeCount;

    FrameReader reader;
    Outcome split;
    for (std::size_t at = 0, i = 0; at < length; ++i) {
        const std::size_t read
            = sizeCount ? std::min<std::size_t>(length - at, sizes[i % sizeCount] + 1u) : length;
        reader.append(stream + at, read);
        at += read;
        drain(reader, split);
    }
    finish(reader, split);

    // The same reader, reset, takes the stream in one read alike.
    reader.reset();
    Outcome whole;
    reader.append(stream, length);
    drain(reader, whole);
    finish(reader, whole);
    check(split == whole);
    check(whole == reference(stream, length));

    // The codec reads the first frames of each input: a long stream's later frames add time,
    // not paths.
    for (std::size_t i = 0; i < std::min<std::size_t>(whole.frames.size(), kCodecFrames); ++i)
        readFrame(whole.frames[i]);
    // Any prefix of the stream, read as one (possibly short) frame, never reads beyond it.
    readFrame(std::string(stream, std::min<std::size_t>(length, 40)));
    return 0;
}
