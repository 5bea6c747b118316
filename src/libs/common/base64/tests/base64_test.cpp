/*
 * Checks the encoders and both decoders against fixed vectors, then by round trips, then each
 * decoder alone on irregular text. The last two tests show where the decoders part: one skips
 * foreign characters, the other gives them a place in a group.
 */
#include "base64/base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64, EncodesTheRfcVectors)
{
    // The last row consists of the values 62 and 63 only, the two places where the URL-safe
    // alphabet would differ.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xfb\xff\xbf", 3), "+/+/"},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(encode_base64(v.first, 0), v.second);
        // Flag 1 must give the same text as flag 0, specials included.
        EXPECT_EQ(encode_base64(v.first, 1), v.second);
        EXPECT_EQ(base64EncodeBytes(reinterpret_cast<const unsigned char*>(v.first.data()),
                      static_cast<unsigned>(v.first.size())),
            v.second);
        EXPECT_EQ(decode_base64(v.second, 0), v.first);
        EXPECT_EQ(base64DecodeText(v.second.c_str(), static_cast<int>(v.second.size())), v.first);
    }
    EXPECT_EQ(base64EncodeBytes(nullptr, 5), "");
}

TEST(Base64, AllBytesRoundTrip)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    for (size_t n = 0; n <= all.size(); n += 37) {
        // Adding n % 3 bytes varies the padding: n = 0, 37 and 74 give 0, 38 and 76 bytes, which
        // leave remainders 0, 2 and 1.
        const std::string part = all.substr(0, n) + all.substr(all.size() - n % 3);
        const std::string text = encode_base64(part, 0);
        EXPECT_EQ(text.size(), (part.size() + 2) / 3 * 4);
        EXPECT_EQ(decode_base64(text, 0), part);
        EXPECT_EQ(base64DecodeText(text.c_str(), static_cast<int>(text.size())), part);
    }
}

TEST(Base64, LenientDecoding)
{
    EXPECT_EQ(decode_base64(" Zm9v\r\nYmFy \n", 0), "foobar");
    EXPECT_EQ(decode_base64("Zm8", 0), "fo");
    EXPECT_EQ(decode_base64("Zg", 0), "f");
    // One character carries six bits, too few for a byte.
    EXPECT_EQ(decode_base64("Z", 0), "");
    // The values 62, 63 and 60 make 18 bits: 0xfb, 0xff and two bits that are dropped.
    EXPECT_EQ(decode_base64("-_8", 1), std::string("\xfb\xff", 2));
    EXPECT_EQ(decode_base64("-_8", 0), ""); // only "8": six bits, no byte
    EXPECT_EQ(decode_base64("+/8", 1), ""); // the standard specials are skipped too
    EXPECT_EQ(decode_base64("+/8", 0), std::string("\xfb\xff", 2));
    EXPECT_EQ(decode_base64("Zm=9v", 0), "foo"); // "=" is skipped wherever it stands
    EXPECT_EQ(decode_base64("", 0), "");
}

TEST(Base64, GroupDecoding)
{
    auto decode = [](const std::string& text) {
        return base64DecodeText(text.c_str(), static_cast<int>(text.size()));
    };
    EXPECT_EQ(decode("Zm9v\r\nYmFy\n"), "foobar");
    EXPECT_EQ(decode("\r\n\r\n"), "");
    // Padding ends its own group only, so decoding goes on with "Zg==".
    EXPECT_EQ(decode("Zm8=Zg=="), "fof");
    EXPECT_EQ(decode("Zm9"), "fo"); // a group cut short ends at the end of the text
    EXPECT_EQ(decode("Z"), std::string(1, '\x64'));
    EXPECT_EQ(decode("Zm9!"), "fo@"); // "!" reads as 0
    // The length counts, not the terminator: only the first four characters are read.
    EXPECT_EQ(base64DecodeText("Zm9vYmFy", 4), "foo");
    EXPECT_EQ(base64DecodeText(nullptr, 4), "");
    EXPECT_EQ(base64DecodeText("Zm9v", -1), "");
}

} // namespace
