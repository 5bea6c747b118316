/*
 * Runs RSA over byte strings with keys given as PEM text, through OpenSSL's EVP calls. Both
 * directions take the same path: the text becomes a memory BIO, the BIO a key, the key a context
 * with its padding set, and the operation then runs twice, first for the size and then for the
 * bytes. A failing step returns an empty string, and the owning pointers free what was made before
 * it. The settings readers stand apart: a caller fetches a key with them and passes it in.
 */
#include "rsacodec.h"

#include "settings/settings.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <vector>

namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Context = std::unique_ptr<EVP_PKEY_CTX, ContextFree>;

// Leaves no entries in the thread's OpenSSL error queue, where a later TLS user of the
// same thread would find them.
struct ClearErrors {
    ~ClearErrors() { ERR_clear_error(); }
};

// No password: an encrypted key fails instead of asking on the terminal.
int noPassword(char*, int, int, void*)
{
    return 0;
}

// The key text up to its first NUL, as the C string it is read from.
Bio keyBio(const std::string& pem)
{
    // The length -1 makes OpenSSL use strlen. The BIO reads the caller's text in place, so pem
    // must outlive it.
    return Bio(BIO_new_mem_buf(pem.c_str(), -1));
}

bool isRsa(EVP_PKEY* key)
{
    // The null test lets a failed PEM parse and a key of another type, such as EC, end in one
    // refusal.
    return key && EVP_PKEY_is_a(key, "RSA");
}

Context rsaContext(EVP_PKEY* key, bool encrypt)
{
    Context ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!ctx)
        return nullptr;
    // The padding can be set only once the init call has chosen the operation. Failures may be 0
    // or negative, hence <= 0.
    if ((encrypt ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get())) <= 0
        || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
        return nullptr;
    return ctx;
}

std::string keySetting(const char* key)
{
    std::string text = Settings::text(key, "");
    // Text that already has a real line break is left as it is. Otherwise each two-character \n
    // shrinks to one character, so the search goes on at pos + 1, just behind it.
    if (text.find('\n') == std::string::npos) {
        for (auto pos = text.find("\\n"); pos != std::string::npos; pos = text.find("\\n", pos + 1))
            text.replace(pos, 2, "\n");
    }
    return text;
}

} // namespace

std::string rsa_Decode(std::string cipher, unsigned int bufferLength, std::string privateKeyPem)
{
    // Declared first, so it is destroyed last, after the key and context are freed.
    ClearErrors clearErrors;
    Bio bio = keyBio(privateKeyPem);
    if (!bio)
        return std::string();
    Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassword, nullptr));
    if (!isRsa(key.get()))
        return std::string();
    Context ctx = rsaContext(key.get(), false);
    if (!ctx)
        return std::string();
    const auto* in = reinterpret_cast<const unsigned char*>(cipher.data());
    size_t size = 0;
    if (EVP_PKEY_decrypt(ctx.get(), nullptr, &size, in, cipher.size()) <= 0)
        return std::string();
    // The extra byte keeps data() from being null at size 0, which would turn the second call into
    // another size query.
    std::vector<unsigned char> out(size + 1, 0);
    // size goes in as the room and comes back as the real length: 256 becomes 5 for "hello" under
    // a 2048-bit key.
    if (EVP_PKEY_decrypt(ctx.get(), out.data(), &size, in, cipher.size()) <= 0)
        return std::string();
    // The caller's buffer would not have held it.
    if (size > bufferLength)
        return std::string();
    return std::string(reinterpret_cast<const char*>(out.data()), size);
}

std::string rsa_encrypt(const std::string& plain, const std::string& publicKeyPem)
{
    ClearErrors clearErrors;
    Bio bio = keyBio(publicKeyPem);
    if (!bio)
        return std::string();
    Key key(PEM_read_bio_PUBKEY(bio.get(), nullptr, noPassword, nullptr));
    if (!isRsa(key.get()))
        return std::string();
    Context ctx = rsaContext(key.get(), true);
    if (!ctx)
        return std::string();
    const auto* in = reinterpret_cast<const unsigned char*>(plain.data());
    size_t size = 0;
    if (EVP_PKEY_encrypt(ctx.get(), nullptr, &size, in, plain.size()) <= 0)
        return std::string();
    std::vector<unsigned char> out(size + 1, 0);
    // The padding holds random bytes, so the same plain text gives a different cipher each time.
    if (EVP_PKEY_encrypt(ctx.get(), out.data(), &size, in, plain.size()) <= 0)
        return std::string();
    return std::string(reinterpret_cast<const char*>(out.data()), size);
}

std::string rsaPublicKeySetting()
{
    return keySetting("rsaPublicKey");
}

std::string rsaPrivateKeySetting()
{
    return keySetting("rsaPrivateKey");
}
