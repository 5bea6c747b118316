#pragma once

#include "zlcommon_global.h"

#include <string>
#include <string_view>

// Hides secrets before a request, reply or frame text reaches a log.
class ZLCOMMON_EXPORT LogMask {
public:
    // The text with the values of "password", "newPassword", "token", "sharedSecretKey",
    // "accessKeySecret" and "credentials" replaced by "******", at any depth, also inside
    // JSON texts carried as string values. A valid JSON text comes back compact; any other
    // text (cut short, with a binary prefix, ...) is masked in place, key by key.
    static std::string maskSecrets(const std::string& text);

    // False when the text cannot hold a secret (no masked key name occurs in it): it may then be
    // logged as it is, without the copy that maskSecrets returns.
    static bool mayHoldSecret(std::string_view text);

    // A JSON library error text about source, fit for the log: its "; last read: '...'" quotes
    // the text the parser stopped in, which can be a secret's value (a request cut short inside
    // its password), so that part is left out when source may hold a secret.
    static std::string maskErrorText(const std::string& what, std::string_view source);

    static constexpr const char* mask = "******";

    // True for a key whose value is masked.
    static bool isSecretKey(const std::string& key);
};
