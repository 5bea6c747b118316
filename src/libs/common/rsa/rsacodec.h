#pragma once

#include "zlcommon_global.h"

#include <string>

// RSA with PKCS#1 v1.5 padding; keys are PEM texts. Any failure (a key that cannot be
// read, a wrong key, bad padding, input too long) gives "".

// Decrypts with a private key (PKCS#1 "RSA PRIVATE KEY" or PKCS#8 "PRIVATE KEY", not
// encrypted). bufferLength is the room for the plain text: at least the modulus size in
// bytes (256 for a 2048-bit key); a plain text longer than that gives "".
ZLCOMMON_EXPORT std::string rsa_Decode(
    std::string cipher, unsigned int bufferLength, std::string privateKeyPem);
// Encrypts at most modulus size - 11 bytes with a public key ("PUBLIC KEY", i.e.
// SubjectPublicKeyInfo).
ZLCOMMON_EXPORT std::string rsa_encrypt(const std::string& plain, const std::string& publicKeyPem);

// The SDK's own key pair, from the settings "rsaPublicKey" and "rsaPrivateKey" (PEM text;
// "\n" written as the two characters \ and n is read as a line break). Empty when not set.
ZLCOMMON_EXPORT std::string rsaPublicKeySetting();
ZLCOMMON_EXPORT std::string rsaPrivateKeySetting();
