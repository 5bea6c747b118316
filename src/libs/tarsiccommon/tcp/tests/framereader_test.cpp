// The reassembly on its own: the same stream in reads of any size gives the same frames, and a
// header whose length field cannot be trusted breaks the stream where it stands.
#include "tcp/framereader.h"

#include "casename.h"
#include "simframe.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using testsupport::SimFrame;

namespace {

// Every frame carries sequence 7, since the tests compare whole frames byte for byte and need no
// telling apart by number. The magic is a parameter so that a case can build a heartbeat command
// under a foreign magic.
std::string frame(std::uint16_t what, const std::string& payload, std::uint32_t magic = 0x5155494C)
{
    SimFrame f;
    f.magic = magic;
    f.sequence = 7;
    f.what = what;
    f.payload = payload;
    return testsupport::simEncode(f);
}

// Gives a bare 24-byte header whose length field claims whatever is passed, with no payload behind
// it. header(0) is therefore a complete frame, while header(100) leaves the reader waiting for 100
// more bytes.
std::string header(std::int32_t length)
{
    SimFrame f;
    f.lengthOverride = length;
    return testsupport::simEncode(f);
}

// frames and heartbeats run in parallel, one entry per frame taken. broken and pending are the
// reader's state after the last read, not after each one.
struct Outcome {
    std::vector<std::string> frames;
    std::vector<bool> heartbeats;
    bool broken = false;
    std::size_t pending = 0;
};

// Feeds the stream in reads of readSize bytes (all at once for 0), taking frames after each.
Outcome read(const std::string& stream, std::size_t readSize, FrameReader& reader)
{
    Outcome out;
    // The lower bound of 1 keeps the step from being zero when the stream is empty and readSize is
    // 0.
    const std::size_t step = readSize ? readSize : std::max<std::size_t>(stream.size(), 1);
    for (std::size_t at = 0; at < stream.size(); at += step) {
        reader.append(stream.data() + at, std::min(step, stream.size() - at));
        FrameReader::Frame f;
        // One read can complete several frames, so the reader is drained before the next append.
        // Once the stream is broken the loop still feeds the remaining reads, and the reader has
        // to ignore them.
        while (reader.next(f)) {
            out.frames.emplace_back(f.bytes);
            out.heartbeats.push_back(f.heartbeat);
        }
    }
    out.broken = reader.broken();
    out.pending = reader.pending();
    return out;
}

// The four frames make 41 + 24 + 24 + 25 = 114 bytes, and each pair of cuts from 0 to 114 is
// tried. This puts a cut inside every header field and payload, and also produces empty reads,
// where first is 0 or both cuts are equal, which must change nothing.
TEST(FrameReader, EveryCutIntoThreeReadsGivesTheSameFrames)
{
    const std::vector<std::string> frames
        = {frame(24, R"({"brightness":50})"), frame(HEART_BEAT, ""), frame(0, ""), frame(89, "x")};
    std::string stream;
    for (const auto& f : frames)
        stream += f;
    for (std::size_t first = 0; first <= stream.size(); ++first) {
        for (std::size_t second = first; second <= stream.size(); ++second) {
            FrameReader reader;
            std::vector<std::string> got;
            std::vector<bool> heartbeats;
            for (auto [from, to] : {std::pair {std::size_t(0), first}, std::pair {first, second},
                     std::pair {second, stream.size()}}) {
                reader.append(stream.data() + from, to - from);
                FrameReader::Frame f;
                while (reader.next(f)) {
                    got.emplace_back(f.bytes);
                    heartbeats.push_back(f.heartbeat);
                }
            }
            // Fatal on purpose of volume: the loops make 6670 combinations, and the first bad cut
            // is enough to find the fault.
            ASSERT_EQ(got, frames) << "cut at " << first << " and " << second;
            // Only the second frame counts as a heartbeat. The third has an empty payload too, so
            // it is the command that decides, not the missing payload.
            EXPECT_EQ(heartbeats, (std::vector<bool> {false, true, false, false}));
            EXPECT_EQ(reader.pending(), 0u);
            EXPECT_FALSE(reader.broken());
        }
    }
}

struct StreamCase {
    const char* name;
    std::string stream;
    std::vector<std::size_t> frameSizes; // the frames, one after another from the first byte
    bool broken;
    std::int32_t badLength; // when broken
    std::size_t pending; // when not broken
};

class FrameReaderStream : public ::testing::TestWithParam<StreamCase> { };

// Runs each stream at four read sizes and expects the same result from all of them. Reads of 1
// byte make the reader wait at every position, and reads of 7 do not line up with the 24-byte
// header.
TEST_P(FrameReaderStream, GivesTheFramesTheLengthFieldsCut)
{
    const StreamCase& c = GetParam();
    for (std::size_t readSize :
        {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(65536)}) {
        SCOPED_TRACE("reads of " + std::to_string(readSize));
        FrameReader reader;
        const Outcome out = read(c.stream, readSize, reader);
        std::vector<std::string> expected;
        std::size_t at = 0;
        // The expected frames are consecutive slices of the input, so a stream that has lost its
        // alignment is described by sizes alone, and no byte may be skipped between frames.
        for (std::size_t size : c.frameSizes) {
            expected.push_back(c.stream.substr(at, size));
            at += size;
        }
        EXPECT_EQ(out.frames, expected);
        for (bool heartbeat : out.heartbeats)
            EXPECT_FALSE(heartbeat);
        ASSERT_EQ(out.broken, c.broken);
        if (c.broken) {
            EXPECT_EQ(reader.badLength(), c.badLength);
            // A broken stream keeps nothing pending, even when more reads followed the bad header.
            EXPECT_EQ(out.pending, 0u);
        } else {
            EXPECT_EQ(out.pending, c.pending);
        }
    }
}

const std::string kReply = frame(24, "real"); // 28 bytes, arg2 0

// The sizes add up to the stream unless it breaks: twoFramesAndHalfAThird is 28 + 28 + 14 = 70
// bytes with 14 left over, and the shortened length gives 26 + 24 + 8 = 58. In the text case bytes
// 16 to 19 are "Host", which read little-endian as 0x74736F48, a length beyond the limit. A length
// of exactly kMaxPayload is still accepted and just waits.
INSTANTIATE_TEST_SUITE_P(Cases, FrameReaderStream,
    ::testing::Values(StreamCase {"emptyPayloadIsTheHeaderAlone", header(0), {24}, false, 0, 0},
        StreamCase {"twoFramesAndHalfAThird", kReply + kReply + kReply.substr(0, 14), {28, 28},
            false, 0, 14},
        StreamCase {"lessThanAHeaderNeverMakesAFrame", std::string(23, '\xff'), {}, false, 0, 23},
        StreamCase {"lengthLongerThanWhatCameWaits", header(100) + "abc", {}, false, 0, 27},
        // The rest of the payload is read as the next header: its length field is the reply's
        // arg2 (0).
        StreamCase {"lengthShorterThanThePayloadShiftsTheFrames", header(2) + "abcdef" + kReply,
            {26, 24}, false, 0, 8},
        // Garbage is a header like any 24 bytes: here its length field is the heartbeat's
        // command and arg2 (0), and the shifted heartbeat is no heartbeat.
        StreamCase {"garbageBeforeAHeaderShiftsTheFrames", std::string(5, '\0') + frame(3, ""),
            {24}, false, 0, 5},
        StreamCase {"textGarbageBreaksTheStream", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", {}, true,
            0x74736F48, 0},
        StreamCase {"wrongMagicHeartbeatIsAFrame", frame(3, "", 0x41414141), {24}, false, 0, 0},
        StreamCase {"framesBeforeANegativeLengthAreTaken", kReply + kReply + header(-1), {28, 28},
            true, -1, 0},
        StreamCase {"lengthMinInt", header(std::numeric_limits<std::int32_t>::min()), {}, true,
            std::numeric_limits<std::int32_t>::min(), 0},
        StreamCase {"oneByteOverTheLimit", header(FrameReader::kMaxPayload + 1), {}, true,
            FrameReader::kMaxPayload + 1, 0},
        StreamCase {
            "atTheLimitWaitsForTheRest", header(FrameReader::kMaxPayload) + "x", {}, false, 0, 25},
        StreamCase {"aFrameThatFillsTheBuffer",
            frame(24, std::string(FrameReader::kMaxPayload, 'x')) + header(0),
            {std::size_t(FrameReader::kReceiveBufferBytes), 24}, false, 0, 0}),
    testsupport::caseName);

TEST(FrameReader, ABrokenStreamTakesNothingUntilReset)
{
    FrameReader reader;
    const std::string bad = header(-5);
    reader.append(bad.data(), bad.size());
    FrameReader::Frame f;
    // next() returns false both for a broken stream and for one that needs more bytes; broken()
    // tells the two apart.
    EXPECT_FALSE(reader.next(f));
    ASSERT_TRUE(reader.broken());
    reader.append(kReply.data(), kReply.size());
    EXPECT_FALSE(reader.next(f));
    EXPECT_EQ(reader.pending(), 0u);

    // After reset() the same reader takes a good frame again, with nothing left over from the bad
    // header.
    reader.reset();
    EXPECT_FALSE(reader.broken());
    reader.append(kReply.data(), kReply.size());
    ASSERT_TRUE(reader.next(f));
    EXPECT_EQ(f.bytes, kReply);
}

} // namespace
