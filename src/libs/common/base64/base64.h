#pragma once

#include "zlcommon_global.h"

#include <string>

// Base64 of RFC 4648 with "=" padding and no line breaks; the flag has no effect.
ZLCOMMON_EXPORT std::string encode_base64(std::string bytes, int flag);
// Flag 1 reads the URL-safe alphabet ("-" and "_"), any other flag the standard one
// ("+" and "/"). Characters outside the alphabet are skipped; trailing bits that make no
// whole byte are dropped. Never fails.
ZLCOMMON_EXPORT std::string decode_base64(std::string text, int flag);
ZLCOMMON_EXPORT std::string base64EncodeBytes(const unsigned char* data, unsigned int length);
// Decodes groups of four characters, skipping CR and LF between groups; a character
// outside the standard alphabet reads as 0, and "=" in the third or fourth place ends the
// group. A group cut short by the end of the text ends there.
ZLCOMMON_EXPORT std::string base64DecodeText(const char* text, int length);
