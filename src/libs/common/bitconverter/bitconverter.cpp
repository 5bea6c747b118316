/*
 * Writes integers into a byte array and reads them back, lowest byte first. The wider writes go
 * through ByteToBytes, the one place that grows the array, and the plain reads go through byteAt.
 * The two ASCII reads go through hex text and Qt's number parser instead, which puts the highest
 * byte first.
 */
#include "bitconverter.h"

#include <QString>

#include <algorithm>

namespace {

unsigned int byteAt(const QByteArray& array, int index)
{
    // Without the cast a byte of 0x80 or more could turn negative and fill the higher bytes with
    // ones.
    return index < array.size() ? static_cast<unsigned char>(array[index]) : 0u;
}

QString asHexText(const QByteArray& array)
{
    // Bytes that are not valid UTF-8 change on the way through QString: 0xFF comes out as
    // "efbfbd".
    return QString::fromLatin1(QString::fromUtf8(array).toUtf8().toHex());
}

} // namespace

void BitConverter::ByteToBytes(QByteArray& array, unsigned int index, unsigned char value)
{
    if (index >= maxIndex)
        return;
    const int at = static_cast<int>(index);
    if (at >= array.size())
        array.append(QByteArray(at + 1 - array.size(), '\0'));
    array[at] = static_cast<char>(value);
}

void BitConverter::ShortToBytes(QByteArray& array, unsigned int index, unsigned short value)
{
    if (index >= maxIndex - 1)
        return; // also keeps index + 1 from wrapping to the front
    ByteToBytes(array, index, static_cast<unsigned char>(value & 0xff));
    ByteToBytes(array, index + 1, static_cast<unsigned char>(value >> 8));
}

void BitConverter::IntToBytes(QByteArray& array, unsigned int index, unsigned int value)
{
    // Checked for all four bytes before the first write, so either the whole value is written or
    // nothing, and index + i cannot wrap.
    if (index >= maxIndex - 3)
        return;
    for (unsigned int i = 0; i < 4; ++i)
        ByteToBytes(array, index + i, static_cast<unsigned char>((value >> (8 * i)) & 0xff));
}

unsigned short BitConverter::ByteToShort(const QByteArray& array)
{
    return static_cast<unsigned short>(byteAt(array, 0) | (byteAt(array, 1) << 8));
}

unsigned int BitConverter::ByteToInt(const QByteArray& array)
{
    return byteAt(array, 0) | (byteAt(array, 1) << 8) | (byteAt(array, 2) << 16)
        | (byteAt(array, 3) << 24);
}

unsigned int BitConverter::ByteToASCIIToInt(const QByteArray& array, bool* ok)
{
    bool parsed = false;
    // Parsing fails for an empty array and for a value above 32 bits.
    const unsigned int value = asHexText(array).toUInt(&parsed, 16);
    if (ok)
        *ok = parsed;
    return parsed ? value : 0;
}

unsigned short BitConverter::ByteToASCIIToShort(const QByteArray& array, bool* ok)
{
    bool parsed = false;
    const unsigned short value = asHexText(array).toUShort(&parsed, 16);
    if (ok)
        *ok = parsed;
    return parsed ? value : 0;
}

void BitConverter::ReverseByteArray(QByteArray& array)
{
    std::reverse(array.begin(), array.end());
}
