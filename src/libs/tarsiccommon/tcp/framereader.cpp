#include "tcp/framereader.h"

namespace {

std::int32_t lengthField(const char* header)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(header[16 + i])) << (8 * i);
    return static_cast<std::int32_t>(value);
}

bool isHeartbeat(const char* header)
{
    AlphaHeader fields;
    return ProtocolAnalysis::parseHeader(header, ProtocolAnalysis::kHeaderSize, fields)
        && fields.arg1 == HEART_BEAT;
}

} // namespace

void FrameReader::append(const char* bytes, std::size_t size)
{
    if (m_broken)
        return;
    // What was taken goes before the new bytes come; what is moved is at most the tail of the
    // read that completed the last frame, not a long frame that is still coming.
    if (m_offset == m_buffer.size())
        m_buffer.clear();
    else if (m_offset > 0)
        m_buffer.erase(0, m_offset);
    m_offset = 0;
    m_buffer.append(bytes, size);
}

bool FrameReader::next(Frame& frame)
{
    if (m_broken)
        return false;
    const std::size_t available = m_buffer.size() - m_offset;
    if (available < std::size_t(ProtocolAnalysis::kHeaderSize))
        return false;
    const char* header = m_buffer.data() + m_offset;
    const std::int32_t length = lengthField(header);
    if (length < 0 || length > kMaxPayload) {
        m_broken = true;
        m_badLength = length;
        m_buffer.clear();
        m_offset = 0;
        return false;
    }
    const std::size_t total = ProtocolAnalysis::kHeaderSize + std::size_t(length);
    if (available < total)
        return false;
    frame.bytes = std::string_view(header, total);
    frame.heartbeat = isHeartbeat(header);
    m_offset += total;
    return true;
}

void FrameReader::reset()
{
    m_buffer.clear();
    m_buffer.shrink_to_fit(); // a long frame's megabyte need not outlive its connection
    m_offset = 0;
    m_broken = false;
    m_badLength = 0;
}
