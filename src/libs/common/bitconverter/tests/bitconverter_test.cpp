/*
 * Checks the byte array writes in one running sequence, then the reads with too few and too many
 * bytes, then the conversions through hex text. In the first test each step builds on the array
 * the steps before it left behind.
 */
#include "bitconverter/bitconverter.h"

#include <gtest/gtest.h>

namespace {

QByteArray bytes(std::initializer_list<unsigned char> list)
{
    QByteArray array;
    for (unsigned char b : list)
        array.append(static_cast<char>(b));
    return array;
}

TEST(BitConverter, WritesGrowAndOverwrite)
{
    QByteArray array;
    // Starting at index 4 of an empty array also creates the four zero bytes in front.
    BitConverter::IntToBytes(array, 4, 0x12345678u);
    EXPECT_EQ(array, bytes({0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}));
    // Replaces the two low bytes only; 0x34 and 0x12 must survive.
    BitConverter::ShortToBytes(array, 4, 0xBEEF);
    EXPECT_EQ(array, bytes({0, 0, 0, 0, 0xEF, 0xBE, 0x34, 0x12}));
    BitConverter::ByteToBytes(array, 0, 0xAA);
    // Skips index 8, which must appear as 0.
    BitConverter::ByteToBytes(array, 9, 0x01);
    EXPECT_EQ(array, bytes({0xAA, 0, 0, 0, 0xEF, 0xBE, 0x34, 0x12, 0, 0x01}));
    BitConverter::ByteToBytes(array, 0xFFFFFFFFu, 1); // cannot be held: ignored
    BitConverter::IntToBytes(array, 0xFFFFFFFEu, 1); // index + 2 would wrap to 0
    BitConverter::ShortToBytes(array, 0xFFFFFFFFu, 1);
    // The three refused writes must not have grown the array; the reversed comparison below also
    // shows that its bytes are unchanged.
    EXPECT_EQ(array.size(), 10);
    BitConverter::ReverseByteArray(array);
    EXPECT_EQ(array, bytes({0x01, 0, 0x12, 0x34, 0xBE, 0xEF, 0, 0, 0, 0xAA}));
}

TEST(BitConverter, ReadsArePaddedWithZero)
{
    EXPECT_EQ(BitConverter::ByteToInt(bytes({0x34, 0x12})), 0x1234u);
    EXPECT_EQ(BitConverter::ByteToInt(QByteArray()), 0u);
    EXPECT_EQ(BitConverter::ByteToInt(bytes({1, 2, 3, 4, 5})), 0x04030201u);
    // Would expose sign extension of a high byte only in part, since all bits are set here anyway.
    EXPECT_EQ(BitConverter::ByteToInt(bytes({0xFF, 0xFF, 0xFF, 0xFF})), 0xFFFFFFFFu);
    EXPECT_EQ(BitConverter::ByteToShort(bytes({0x34})), 0x34u);
    EXPECT_EQ(BitConverter::ByteToShort(bytes({0x34, 0x12, 0x99})), 0x1234u);
}

TEST(BitConverter, TextNumbers)
{
    // The rows separate the two widths: four bytes fit an int but not a short. The characters '1'
    // and '2' count by their codes, 0x31 and 0x32, not as digits.
    struct {
        QByteArray in;
        unsigned int value;
        bool ok;
        unsigned short shortValue;
        bool shortOk;
    } cases[] = {
        {bytes({0x12, 0x34}), 0x1234u, true, 0x1234, true},
        {bytes({'1', '2'}), 0x3132u, true, 0x3132, true},
        {bytes({1, 2, 3, 4}), 0x01020304u, true, 0, false},
        {bytes({1, 2, 3, 4, 5}), 0, false, 0, false}, {QByteArray(), 0, false, 0, false},
        {bytes({0xFF}), 0xEFBFBDu, true, 0, false}, // not UTF-8: read as U+FFFD
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so a call that leaves ok untouched fails.
        bool ok = !c.ok;
        EXPECT_EQ(BitConverter::ByteToASCIIToInt(c.in, &ok), c.value) << c.in.toHex().data();
        EXPECT_EQ(ok, c.ok) << c.in.toHex().data();
        ok = !c.shortOk;
        EXPECT_EQ(BitConverter::ByteToASCIIToShort(c.in, &ok), c.shortValue) << c.in.toHex().data();
        EXPECT_EQ(ok, c.shortOk) << c.in.toHex().data();
    }
    // ok may be null; the value is returned all the same.
    EXPECT_EQ(BitConverter::ByteToASCIIToInt(bytes({0x12}), nullptr), 0x12u);
    EXPECT_EQ(BitConverter::ByteToASCIIToShort(bytes({0x12}), nullptr), 0x12u);
}

} // namespace
