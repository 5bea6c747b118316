#pragma once

// The simulator's own frame writer and reader, written from the wire format alone (24-byte
// little-endian header: magic "LIUQ", sequence, type, command, arg2, length, payload checksum,
// header checksum; then the payload). Deliberately independent of the SDK's codec.

#include <cstdint>
#include <optional>
#include <string>

namespace testsupport {

struct SimFrame {
    std::uint32_t magic = 0x5155494C;
    std::int32_t sequence = 0;
    std::uint16_t type = 0x5251;
    std::uint16_t what = 0;
    std::uint32_t arg2 = 0;
    std::int32_t length = 0; // as read; the writer uses payload.size() unless lengthOverride
    std::uint16_t dataCheckSum = 0;
    std::uint16_t headerCheckSum = 0;
    std::string payload;
    std::optional<std::int32_t> lengthOverride; // writer only: put this in the length field

    // Fields of a request the SDK sends: byte 12 action, 13 type, 14 low byte of param.
    std::uint8_t requestAction() const { return arg2 & 0xFF; }
    std::uint8_t requestType() const { return (arg2 >> 8) & 0xFF; }
    std::uint8_t requestParam() const { return (arg2 >> 16) & 0xFF; }

    // Fields of a reply as the SDK reads them: bytes 12-13 param, 14 action, 15 type.
    static std::uint32_t replyArg2(std::uint16_t param, std::uint8_t action, std::uint8_t type)
    {
        return param | (std::uint32_t(action) << 16) | (std::uint32_t(type) << 24);
    }

    // Filled in by the simulator for received frames.
    int connection = -1;
    std::int64_t receivedAtNs = 0;
};

// Checksum: bytes taken as signed 8-bit values, summed modulo 65536.
std::uint16_t simChecksum(const char* bytes, std::size_t count);

// Header + payload; the header checksum covers bytes 0..21.
std::string simEncode(const SimFrame& frame);

// Decodes a whole frame (header and payload) from the front of bytes; nullopt when fewer than
// 24 bytes or fewer than 24 + length bytes are there. consumed receives the frame's size.
std::optional<SimFrame> simDecode(const std::string& bytes, std::size_t& consumed);

} // namespace testsupport
