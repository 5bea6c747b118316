/*
 * Tests the RSA functions with keys that the openssl command line tool writes into a temporary
 * folder. The suite setup makes the keys once, and the cases read them from there and add files of
 * their own beside them. The cases cover round trips, exchange with the tool in both directions,
 * the failures that must give an empty string, and keys taken from the settings. The last of these
 * changes the loaded settings and the environment of the whole process.
 */
#include "rsa/rsacodec.h"
#include "settings/settings.h"

#include "tempdir.h"

#include <gtest/gtest.h>
#include <openssl/opensslv.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string readAll(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so a missing key shows up as a failed
    // expectation later.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeAll(const std::string& path, const std::string& data)
{
    // The temporary stream is closed at the end of the statement, so the data is on file before a
    // tool or readAll opens it.
    std::ofstream(path, std::ios::binary) << data;
}

// Keys are made by the openssl tool for this run only.
class RsaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Must come before the first run(), since file() goes through s_dir.
        s_dir = new testsupport::TempDir;
        run("openssl genrsa -out " + file("pkcs8.pem") + " 2048");
        // The -traditional option asks for the PKCS#1 form of the same key, so both private files
        // match pub.pem.
        run("openssl rsa -in " + file("pkcs8.pem") + " -traditional -out " + file("pkcs1.pem"));
        run("openssl rsa -in " + file("pkcs8.pem") + " -pubout -out " + file("pub.pem"));
        run("openssl genrsa -out " + file("other.pem") + " 2048");
        run("openssl genrsa -aes256 -passout pass:secret -out " + file("locked.pem") + " 2048");
        run("openssl ecparam -name prime256v1 -genkey -noout -out " + file("ec.pem"));
        run("openssl ec -in " + file("ec.pem") + " -pubout -out " + file("ecpub.pem"));
    }
    static void TearDownTestSuite() { delete s_dir; }
    static void run(const std::string& command)
    {
        // Input from /dev/null keeps a command from waiting at a terminal. ASSERT_EQ returns from
        // run() alone, which therefore has to be void.
        ASSERT_EQ(std::system((command + " 2>/dev/null </dev/null").c_str()), 0) << command;
    }
    static std::string file(const std::string& name) { return s_dir->file(name); }
    static std::string key(const std::string& name) { return readAll(file(name)); }
    static testsupport::TempDir* s_dir;
};
testsupport::TempDir* RsaTest::s_dir = nullptr;

TEST_F(RsaTest, RoundTripWithBothPrivateKeyForms)
{
    // 245 is the longest plain text for a 2048-bit key: 256 - 11. The last sample is given its
    // length 7, because it starts with a NUL that would otherwise end it at once.
    for (const std::string& plain : {std::string("hello"), std::string(), std::string(245, 'x'),
             std::string("\0\xff\x01zero", 7)}) {
        const std::string cipher = rsa_encrypt(plain, key("pub.pem"));
        // A cipher is as long as the modulus, 2048 / 8 = 256 bytes, whatever the length of the
        // plain text.
        ASSERT_EQ(cipher.size(), 256u);
        EXPECT_EQ(rsa_Decode(cipher, 256, key("pkcs8.pem")), plain);
        EXPECT_EQ(rsa_Decode(cipher, 256, key("pkcs1.pem")), plain);
    }
    EXPECT_EQ(rsa_encrypt(std::string(246, 'x'), key("pub.pem")), "");
}

TEST_F(RsaTest, AgreesWithTheOpensslTool)
{
    writeAll(file("plain.bin"), "message for the tool");
    // A mistake shared by both library functions would cancel out in a round trip. Here the tool
    // encrypts and the library decrypts, and below the roles are swapped.
    run("openssl pkeyutl -encrypt -pubin -inkey " + file("pub.pem")
        + " -pkeyopt rsa_padding_mode:pkcs1 -in " + file("plain.bin") + " -out "
        + file("tool.bin"));
    EXPECT_EQ(rsa_Decode(readAll(file("tool.bin")), 256, key("pkcs1.pem")), "message for the tool");

    writeAll(file("ours.bin"), rsa_encrypt("from the library", key("pub.pem")));
    run("openssl pkeyutl -decrypt -inkey " + file("pkcs8.pem")
        + " -pkeyopt rsa_padding_mode:pkcs1 -in " + file("ours.bin") + " -out " + file("back.bin"));
    EXPECT_EQ(readAll(file("back.bin")), "from the library");
}

TEST_F(RsaTest, EveryFailureIsEmpty)
{
    const std::string cipher = rsa_encrypt("secret text", key("pub.pem"));
    ASSERT_FALSE(cipher.empty());
    const std::string wrong = rsa_Decode(cipher, 256, key("other.pem"));
    // Holds for every OpenSSL version, unlike the stricter check below.
    EXPECT_NE(wrong, "secret text");
#if OPENSSL_VERSION_NUMBER < 0x30200000L
    EXPECT_EQ(wrong, ""); // later versions answer bad padding with random text
#endif
    EXPECT_EQ(rsa_Decode(cipher, 256, "not a key"), "");
    EXPECT_EQ(rsa_Decode(cipher, 256, ""), "");
    EXPECT_EQ(rsa_Decode(cipher, 256, key("pub.pem")), "");
    EXPECT_EQ(rsa_Decode(cipher, 256, key("locked.pem")), ""); // never asks for a password
    EXPECT_EQ(rsa_Decode(cipher, 256, key("ec.pem")), "");
    // Cut at its end: without its first byte a cipher that starts with 0 is the same number.
    EXPECT_EQ(rsa_Decode(cipher.substr(0, cipher.size() - 1), 256, key("pkcs8.pem")), "");
    EXPECT_EQ(rsa_Decode("", 256, key("pkcs8.pem")), "");
    EXPECT_EQ(rsa_Decode(cipher, 5, key("pkcs8.pem")), ""); // would not fit the buffer
    // The plain text has 11 bytes, so a room of 11 is just enough; the limit itself is still
    // accepted.
    EXPECT_EQ(rsa_Decode(cipher, 11, key("pkcs8.pem")), "secret text");
    // A NUL ends the key text.
    EXPECT_EQ(
        rsa_Decode(cipher, 256, key("pkcs8.pem").substr(0, 40) + '\0' + key("pkcs8.pem")), "");

    // A private key file has no PUBLIC KEY block, so the parse fails. The EC key on the next line
    // does parse and is refused for its type.
    EXPECT_EQ(rsa_encrypt("x", key("pkcs8.pem")), "");
    EXPECT_EQ(rsa_encrypt("x", key("ecpub.pem")), "");
    EXPECT_EQ(rsa_encrypt("x", ""), "");
    // The PEM frame is right, but AAAA decodes to three zero bytes, which are no key structure.
    EXPECT_EQ(rsa_encrypt("x", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"), "");
}

TEST_F(RsaTest, KeyPairFromTheSettings)
{
    // A missing file loads as an empty document. The variables are removed too, because they win
    // over the file.
    Settings::load(file("no-such-conf.ini"));
    unsetenv("TARSIC_RSA_PUBLIC_KEY");
    unsetenv("TARSIC_RSA_PRIVATE_KEY");
    EXPECT_EQ(rsaPublicKeySetting(), "");
    EXPECT_EQ(rsaPrivateKeySetting(), "");

    // An environment value with the line breaks written as \n.
    std::string escaped;
    // The result is one line without a real line break, the condition under which the reader turns
    // \n back.
    for (char c : key("pub.pem"))
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    setenv("TARSIC_RSA_PUBLIC_KEY", escaped.c_str(), 1);
    EXPECT_EQ(rsaPublicKeySetting(), key("pub.pem"));
    // A settings file value (JSON keeps the line breaks).
    writeAll(
        file("conf.ini"), "{\"rsaPrivateKey\":" + nlohmann::json(key("pkcs8.pem")).dump() + "}");
    // From here the public key comes from the environment and the private key from the file, so
    // the round trip below joins both sources.
    Settings::load(file("conf.ini"));
    EXPECT_EQ(rsaPrivateKeySetting(), key("pkcs8.pem"));
    EXPECT_EQ(
        rsa_Decode(rsa_encrypt("via settings", rsaPublicKeySetting()), 256, rsaPrivateKeySetting()),
        "via settings");
    // Left set, the variable would override the file for later tests in the same process.
    unsetenv("TARSIC_RSA_PUBLIC_KEY");
}

} // namespace
