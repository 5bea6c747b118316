#pragma once

#include "zlcommon_global.h"

#include <QByteArray>

// Little-endian integers in a byte array (the terminal frame header). A write past the end
// grows the array (new bytes are 0 until written); a read past the end gives 0.
class ZLCOMMON_EXPORT BitConverter {
public:
    static void ByteToBytes(QByteArray& array, unsigned int index, unsigned char value);
    static void ShortToBytes(QByteArray& array, unsigned int index, unsigned short value);
    static void IntToBytes(QByteArray& array, unsigned int index, unsigned int value);
    static unsigned short ByteToShort(const QByteArray& array);
    static unsigned int ByteToInt(const QByteArray& array);
    // The bytes (as UTF-8 text, re-encoded) written as hex digits and read as a number:
    // for ASCII bytes, a big-endian number. ok tells whether it fits.
    static unsigned int ByteToASCIIToInt(const QByteArray& array, bool* ok);
    static unsigned short ByteToASCIIToShort(const QByteArray& array, bool* ok);
    static void ReverseByteArray(QByteArray& array);

    // Writes at or beyond this index are ignored: the array could not hold them.
    static constexpr unsigned int maxIndex = 0x7ffffff0u;
};
