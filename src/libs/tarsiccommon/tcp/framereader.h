#pragma once

#include "tarsiccommon_global.h"
#include "tcp/protocolanalysis.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Cuts a terminal's byte stream into whole frames by the header's length field, whatever the
// reads' sizes: a frame split across reads is kept until its last byte comes, several frames in
// one read come out one by one. It owns no socket and no thread; the caller appends what each
// read gave and takes frames until none is whole.
//
// Frames are cut by the length field alone: any 24 bytes are a header (the magic only marks
// heartbeats, the checksums are not looked at), the receiver decides what a frame means. A
// length field below 0 or beyond the receive limit leaves no way to find the next frame's
// start, so the stream is broken from there on and must be given up.
class TARSICCOMMON_EXPORT FrameReader {
public:
    // A connection buffers at most 1 MiB, so a frame must fit in it whole, header included.
    static constexpr std::int32_t kReceiveBufferBytes = 1024 * 1024;
    static constexpr std::int32_t kMaxPayload = kReceiveBufferBytes - ProtocolAnalysis::kHeaderSize;

    // One whole frame, header included; the bytes stay valid until the next append or reset.
    struct Frame {
        std::string_view bytes;
        // The terminal's answer to a heartbeat (the protocol's magic and command 3): it only
        // proves the link alive.
        bool heartbeat = false;
    };

    // Adds the bytes of one read (ignored once the stream is broken).
    void append(const char* bytes, std::size_t size);
    // Takes the next whole frame; false when none is whole (see broken()).
    bool next(Frame& frame);

    // True once a header announced a length below 0 or beyond kMaxPayload; the frames before it
    // have been taken, nothing after it will be.
    bool broken() const { return m_broken; }
    // The length field that broke the stream.
    std::int32_t badLength() const { return m_badLength; }
    // Bytes that wait for the rest of their frame.
    std::size_t pending() const { return m_buffer.size() - m_offset; }

    // Forgets everything, for the next connection.
    void reset();

private:
    std::string m_buffer; // received bytes; those before m_offset are taken
    std::size_t m_offset = 0;
    bool m_broken = false;
    std::int32_t m_badLength = 0;
};
