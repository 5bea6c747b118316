/*
 * Checks the frame codec in both directions: frames it builds are compared with bytes written out
 * by hand and read back by the simulator's own decoder, and frames from the simulator's encoder
 * are parsed by the codec. A frame is a 24-byte little-endian header followed by the payload:
 * magic, sequence, type, command, arg2, length, data checksum and header checksum. The remaining
 * tests pin down the edges, namely signed checksums, the packing of arg2, lengths that disagree
 * with the payload, foreign magics and truncated headers.
 */
#include "tcp/protocolanalysis.h"

#include "casename.h"
#include "simframe.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes ints so that values above 0x7F can be listed without a cast; each keeps its bit pattern
// when narrowed to char.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(static_cast<char>(b));
    return out;
}

// Always writes the codec's own magic. Without withSum the data checksum field stays 0.
QByteArray build(std::int32_t seq, std::uint16_t type, std::uint16_t what, std::uint32_t arg2,
    bool withSum, const QByteArray& payload)
{
    QByteArray out;
    ProtocolAnalysis::getAlphaByteArray(
        out, ProtocolAnalysis::kMagic, seq, type, what, arg2, withSum, payload);
    return out;
}

// The last two bytes are the header checksum. For the heartbeat the magic adds up to 315, the type
// to 79 + 80 and the command to 3, giving 477 or 0x01DD. In the discovery frame the bytes from
// 0x80 up count as negative: 315 - 4 + 85 - 120 - 127 = 149 or 0x95.
TEST(ProtocolAnalysis, HeartbeatAndDiscoveryFramesAreTheWorkedExamples)
{
    EXPECT_EQ(build(0, FRAME_TYPE_HEARTBEAT, HEART_BEAT, 0, false, {}),
        bytes({0x4C, 0x49, 0x55, 0x51, 0, 0, 0, 0, 0x4F, 0x50, 0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,
            0, 0, 0xDD, 0x01}));
    EXPECT_EQ(build(-1, FRAME_TYPE_DISCOVERY, WHAT_SEARCH_TERMINAL, 0, true, {}),
        bytes({0x4C, 0x49, 0x55, 0x51, 0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x88, 0x81, 0x00, 0, 0, 0, 0,
            0, 0, 0, 0, 0, 0, 0x95, 0x00}));
}

// 0x01, 0x80 and 0xFF add up as 1 - 128 - 1 = -128, which is 0xFF80 in 16 bits. Unsigned bytes
// would give 0x0180 instead.
TEST(ProtocolAnalysis, ChecksumTakesBytesAsSigned)
{
    EXPECT_EQ(ProtocolAnalysis::getPackageHeaderCheckSum(bytes({0x01, 0x80, 0xFF}), 0, 3), 0xFF80);
    // count beyond the array stops at its end; count below stops early
    EXPECT_EQ(ProtocolAnalysis::getPackageHeaderCheckSum(bytes({0x05, 0x06}), 0, 100), 11);
    EXPECT_EQ(ProtocolAnalysis::getPackageHeaderCheckSum(bytes({0x05, 0x06}), 0, 1), 5);
}

// param and type are wider than the single byte each gets in a request, so that cases can show
// what is cut off.
struct BuildCase {
    const char* name;
    std::int32_t seq;
    std::uint16_t what;
    std::uint16_t param;
    std::uint16_t type;
    std::uint8_t action;
    bool withSum;
    std::string payload;
};

class ProtocolBuild : public ::testing::TestWithParam<BuildCase> { };

// Our writer against the simulator's independent reader, field by field.
TEST_P(ProtocolBuild, SimulatorReadsWhatTheCodecWrites)
{
    const BuildCase& c = GetParam();
    const QByteArray payload = QByteArray::fromStdString(c.payload);
    // The type is masked here by the caller, while param goes in whole and loses its high byte
    // inside getSendArg2: 0x1234 arrives as 0x34.
    const std::uint32_t arg2 = ProtocolAnalysis::getSendArg2(c.param, c.type & 0xFF, c.action);
    const QByteArray frame = build(c.seq, FRAME_TYPE_REQUEST, c.what, arg2, c.withSum, payload);
    ASSERT_EQ(frame.size(), 24 + static_cast<int>(c.payload.size()));

    std::size_t consumed = 0;
    auto f = testsupport::simDecode(frame.toStdString(), consumed);
    // Fatal, because every check below dereferences the decoded frame.
    ASSERT_TRUE(f);
    EXPECT_EQ(consumed, std::size_t(frame.size()));
    EXPECT_EQ(f->magic, 0x5155494Cu);
    EXPECT_EQ(f->sequence, c.seq);
    EXPECT_EQ(f->type, 0x5251);
    EXPECT_EQ(f->what, c.what);
    EXPECT_EQ(f->requestAction(), c.action);
    EXPECT_EQ(f->requestType(), c.type & 0xFF);
    EXPECT_EQ(f->requestParam(), c.param & 0xFF);
    EXPECT_EQ((f->arg2 >> 24) & 0xFF, 0u);
    EXPECT_EQ(f->length, static_cast<std::int32_t>(c.payload.size()));
    EXPECT_EQ(f->dataCheckSum,
        c.withSum ? testsupport::simChecksum(c.payload.data(), c.payload.size()) : 0);
    // The header checksum covers the first 22 bytes, which include the data checksum at 20 and 21
    // but not itself. The data checksum therefore has to be in place before this one is computed.
    EXPECT_EQ(f->headerCheckSum, testsupport::simChecksum(frame.constData(), 22));
    EXPECT_EQ(f->payload, c.payload);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProtocolBuild,
    ::testing::Values(BuildCase {"empty", 4, 24, 0, 0, 5, false, ""},
        BuildCase {"paramHighByteLost", 17, 24, 0x1234, 5, 7, false, R"({"sn":"A"})"},
        BuildCase {"typeLowByteOnly", 1000000, 153, 0x0203, 0x0105, 4, false, "{}"},
        BuildCase {"utf8WithSum", 9, 1, 0, 0, 0, true, "{\"name\":\"\xE5\xB1\x8F\"}"},
        BuildCase {"emptyWithSum", 9, 1, 0, 0, 0, true, ""}),
    testsupport::caseName);

// From the lowest byte up, arg2 holds the action, the type, the low byte of param and 0. The value
// here is 0x00340507, stored as 07 05 34 00 at offset 12.
TEST(ProtocolAnalysis, SendArg2PacksActionTypeAndLowParam)
{
    const QByteArray frame
        = build(5, FRAME_TYPE_REQUEST, 24, ProtocolAnalysis::getSendArg2(0x1234, 5, 7), false, {});
    EXPECT_EQ(frame.mid(12, 4), bytes({0x07, 0x05, 0x34, 0x00}));
}

// The three bytes count as -27, -79 and -113, so the sum is -219 and wraps to 65317.
TEST(ProtocolAnalysis, Utf8PayloadLowersTheDataChecksum)
{
    const QByteArray payload("\xE5\xB1\x8F");
    const QByteArray frame = build(5, FRAME_TYPE_REQUEST, 1, 0, true, payload);
    Alpha a;
    ProtocolAnalysis::analysisRcvData(frame, a);
    EXPECT_EQ(a.header.dataCheckSum, static_cast<std::uint16_t>(-27 - 79 - 113));
}

// Unlike in a request, the param of a reply uses both upper bytes of arg2, so 0xBEEF has to come
// back whole.
TEST(ProtocolAnalysis, ParsesWhatTheSimulatorWrites)
{
    testsupport::SimFrame f;
    f.sequence = 77;
    f.what = 36;
    f.arg2 = testsupport::SimFrame::replyArg2(0xBEEF, 2, 9);
    f.payload = R"({"a":1})";
    const QByteArray frame = QByteArray::fromStdString(testsupport::simEncode(f));
    Alpha a;
    ProtocolAnalysis::analysisRcvData(frame, a);
    EXPECT_EQ(a.header.magic, ProtocolAnalysis::kMagic);
    EXPECT_EQ(a.header.sequence, 77);
    EXPECT_EQ(a.header.arg1, 36);
    EXPECT_EQ(ProtocolAnalysis::getAlphaParam(a), 0xBEEF);
    EXPECT_EQ(ProtocolAnalysis::getAlphaAction(a), 2);
    EXPECT_EQ(ProtocolAnalysis::getAlphaType(a), 9);
    EXPECT_EQ(ProtocolAnalysis::getAlphaWhat(a), WHAT_PICKER_RECEIVER);
    EXPECT_EQ(a.data, QByteArray(R"({"a":1})"));
}

// length and data are compared only when parsed is true.
struct ParseCase {
    const char* name;
    QByteArray frame;
    std::int32_t length;
    QByteArray data;
    bool parsed;
};

class ProtocolParse : public ::testing::TestWithParam<ParseCase> { };

TEST_P(ProtocolParse, PayloadAndUntouchedRecord)
{
    const ParseCase& c = GetParam();
    Alpha a;
    a.header.sequence = 99; // left alone when the magic is not ours
    ProtocolAnalysis::analysisRcvData(c.frame, a);
    if (!c.parsed) {
        // A magic of 0 is how a caller recognises a frame that was refused.
        EXPECT_EQ(a.header.magic, 0u);
        EXPECT_EQ(a.header.sequence, 99);
        EXPECT_TRUE(a.data.isEmpty());
        return;
    }
    EXPECT_EQ(a.header.length, c.length);
    EXPECT_EQ(a.data, c.data);
}

// The length field and the real payload size are set independently, so the two can contradict each
// other.
QByteArray headerWithLength(std::int32_t length, const QByteArray& payload)
{
    testsupport::SimFrame f;
    f.lengthOverride = length;
    f.payload = payload.toStdString();
    return QByteArray::fromStdString(testsupport::simEncode(f));
}

// The header keeps the length as sent, even where it does not match the data: 100 with 30 bytes
// gives those 30, -5 gives all of "abc", and 2 cuts "abcd" to "ab". Code that needs the payload
// size must take it from data. The "LZ" literal is given its size of 4 because it contains zero
// bytes, at which QByteArray would otherwise stop.
INSTANTIATE_TEST_SUITE_P(Cases, ProtocolParse,
    ::testing::Values(ParseCase {"shortPayload", headerWithLength(100, QByteArray(30, 'x')), 100,
                          QByteArray(30, 'x'), true},
        ParseCase {"negativeLengthTakesAll", headerWithLength(-5, "abc"), -5, "abc", true},
        ParseCase {"extraBytesCut", headerWithLength(2, "abcd"), 2, "ab", true},
        ParseCase {"exactHeader", headerWithLength(0, ""), 0, "", true},
        ParseCase {"wrongMagic", QByteArray("XXXX") + headerWithLength(0, "").mid(4), 0, "", false},
        ParseCase {"secondKind", QByteArray("LZ\0\0", 4) + QByteArray(40, '\1'), 0, "", false},
        ParseCase {"tooShortForMagic", QByteArray("LIU"), 0, "", false},
        ParseCase {"empty", QByteArray(), 0, "", false}),
    testsupport::caseName);

// Ten bytes hold just the magic, the sequence and the type. The command 7 starts at byte 10 and is
// cut off, so it reads as 0, and such a frame still counts as parsed.
TEST(ProtocolAnalysis, TruncatedHeaderReadsMissingBytesAsZero)
{
    const QByteArray frame = build(0x01020304, FRAME_TYPE_REQUEST, 7, 0, false, {}).left(10);
    Alpha a;
    ProtocolAnalysis::analysisRcvData(frame, a);
    EXPECT_EQ(a.header.sequence, 0x01020304);
    EXPECT_EQ(a.header.type, 0x5251);
    EXPECT_EQ(a.header.arg1, 0);
    EXPECT_EQ(a.header.length, 0);
    EXPECT_TRUE(a.data.isEmpty());
}

// getRecArg2 and getAlphaParam are not inverses for the param: 0x1234 comes back as 0x3412, while
// type and action return unchanged. The argument order also differs from getSendArg2, which takes
// the param first.
TEST(ProtocolAnalysis, RecArg2SwapsTheParamBytes)
{
    Alpha a;
    a.header.arg2 = ProtocolAnalysis::getRecArg2(2, 3, 0x1234);
    EXPECT_EQ(ProtocolAnalysis::getAlphaType(a), 2);
    EXPECT_EQ(ProtocolAnalysis::getAlphaAction(a), 3);
    EXPECT_EQ(ProtocolAnalysis::getAlphaParam(a), 0x3412);
}

} // namespace
