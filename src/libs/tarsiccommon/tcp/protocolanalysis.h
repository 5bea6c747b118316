#pragma once

#include "tarsiccommon_global.h"
#include "tcp/encswhat.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <string>

// The 24-byte header of every terminal frame, little-endian on the wire.
struct AlphaHeader {
    std::uint32_t magic = 0;
    std::int32_t sequence = 0;
    std::uint16_t type = 0;
    std::uint16_t arg1 = 0;
    std::uint32_t arg2 = 0;
    std::int32_t length = 0;
    std::uint16_t dataCheckSum = 0;
    std::uint16_t headerCheckSum = 0;
};

// One frame in memory: the header and the payload.
struct Alpha {
    AlphaHeader header;
    QByteArray data;
};

// Codec of the terminal frame format. It never touches a socket and never fails: it validates
// neither checksums nor lengths, its callers decide what a frame means.
class TARSICCOMMON_EXPORT ProtocolAnalysis {
public:
    static constexpr std::uint32_t kMagic = 0x5155494C; // "LIUQ" on the wire
    static constexpr std::uint32_t kSecondMagic = 0x5A4C; // "LZ\0\0", recognised and dropped
    static constexpr int kHeaderSize = 24;

    ProtocolAnalysis& operator=(const ProtocolAnalysis&) { return *this; }
    ProtocolAnalysis& operator=(ProtocolAnalysis&&) { return *this; }

    // Builds header and payload into out (expected empty). The header always carries kMagic.
    static void getAlphaByteArray(QByteArray& out, std::uint32_t magic, std::int32_t sequence,
        std::uint16_t type, std::uint16_t what, std::uint32_t arg2, bool withDataCheckSum,
        const QByteArray& data);
    // Writes the eight header fields at offsets 0..23 of out and the payload from 24.
    static void serializeSendData(const Alpha& record, QByteArray& out);
    // Sum of bytes [0, min(size, count)), each taken as a signed 8-bit value, modulo 65536.
    static std::uint16_t getPackageHeaderCheckSum(
        const QByteArray& bytes, std::uint32_t first, std::uint32_t count);
    static void setPackageHeaderCheckSum(QByteArray& frame, std::uint16_t sum);
    // Parses a received frame into out; out stays as passed when the magic is not the
    // protocol's. Missing bytes read as 0.
    static void analysisRcvData(const QByteArray& frame, Alpha& out);

    // The same codec over plain buffers, for the transport's hot paths.
    static std::uint16_t checksum(const char* bytes, std::size_t count);
    static std::string buildFrame(std::int32_t sequence, std::uint16_t type, std::uint16_t what,
        std::uint32_t arg2, bool withDataCheckSum, const char* data, std::size_t size);
    // The same frame appended to out.
    static void appendFrame(std::string& out, std::int32_t sequence, std::uint16_t type,
        std::uint16_t what, std::uint32_t arg2, bool withDataCheckSum, const char* data,
        std::size_t size);
    // False (out untouched) when the magic is not the protocol's.
    static bool parseHeader(const char* bytes, std::size_t size, AlphaHeader& out);
    // Payload bytes of a frame of frameSize bytes: at most length, all when length < 0.
    static std::size_t payloadSize(const AlphaHeader& header, std::size_t frameSize);

    static std::uint32_t getSendArg2(std::uint16_t param, std::uint8_t type, std::uint8_t action);
    static std::uint32_t getRecArg2(std::uint8_t a, std::uint8_t b, std::uint16_t c);
    static EnCsWhat getAlphaWhat(const Alpha& record);
    static std::uint16_t getAlphaParam(const Alpha& record);
    static std::uint8_t getAlphaAction(const Alpha& record);
    static std::uint8_t getAlphaType(const Alpha& record);
};
