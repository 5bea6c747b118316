#pragma once

#include "zlcommon_global.h"

#include <string>
#include <string_view>

// Hides secrets before a request, reply or frame text reaches a log.
class ZLCOMMON_EXPORT LogMask {
public:
    // The text with the values of the secret keys (isSecretKey) replaced by "******", at any
    // depth, also inside JSON texts carried as string values; keys are compared by the name they
    // read as, escapes undone, in any letter case. A bare true or false stays: a switch under a
    // secret's name ("hasPassWord") tells that there is one, not what it is. Links lose their
    // secret parts (withoutQueries). A valid JSON text comes back compact; any other text (cut
    // short, with a binary prefix, ...) is masked in place, key by key. Text that is not JSON
    // (the whole text, or a string value or key of a JSON text) and still holds a secret in a
    // form without JSON's quotes (a secret name before ':' or '=', either also percent-encoded
    // once or twice, as a script's dictionary, bare keys, a form, a header or a value carried
    // inside another link write it, a bearer credential) is told by its length (lengthOnly).
    static std::string maskSecrets(const std::string& text);

    // False when the text cannot hold a secret (no secret name in any case, no escape that could
    // spell one, no link with a query, fragment or user part, its slashes spelled in any way):
    // it may then be logged as it is, without the copy that maskSecrets returns.
    static bool mayHoldSecret(std::string_view text);

    // The text with the query and fragment of every link in it ("scheme:" and two or more
    // slashes, or "//host..." after a quote, a blank, '=', '(', '[', '<' or ',', up to a blank,
    // quote or angle bracket) replaced by "******", and its user part too
    // ("https://******@host/..."): signed links carry their grant there, and a user part its
    // password. The link is read with its JSON escapes undone ("https:\/\/h\/p?..." at any
    // depth, "\u002f" and the like) and its marks percent-encoded ("https%3A%2F%2Fh%2Fp%3F...",
    // "%253A" too, "\u0025" for '%'); a backslash in it reads as '/', as browsers read one
    // ("https:\\h\p?...").
    static std::string withoutQueries(std::string_view text);

    // A credential that is the whole text (a bare token, a plaintext to encrypt), told by its
    // length only: "****** (N bytes)".
    static std::string lengthOnly(std::string_view text);

    // A host's request (or any text meant to be JSON) as a log line may show it: a JSON text
    // masked as maskSecrets does; any other text by its length and the byte the parser stopped
    // at, "****** (N bytes, no JSON from byte P)". Without its JSON structure a secret cannot
    // be told by its key: a script's dictionary quotes with ', a hand-written one leaves keys
    // bare or writes = for :. A text nested deeper than JsonDepth::limit, which the SDK refuses
    // unread, is told by its length too ("****** (N bytes, nested deeper than 128 levels)").
    static std::string maskRequest(const std::string& text);

    // A text that holds a JSON library error (an exception text, an answer carrying one) fit
    // for the log: a parse error's "; last read: '...'" quotes the text the parser stopped in,
    // which can be a secret's value (a request or a reply cut short inside it), so it is left
    // out, with all that follows it.
    static std::string maskErrorText(const std::string& what);

    static constexpr const char* mask = "******";

    // True for a key whose value is masked: its name in any letter case is a secret field of the
    // records or a usual name of a credential ("password", "newPassword", "token",
    // "sharedSecretKey", "accessKeySecret", "credentials"; one-time codes "verifyCode",
    // "emailCode", "phoneCode"; upload grants "accessid", "OSSAccessKeyId", "policy",
    // "signature", "sessionID"; a signed request's "sign"; "pwd", "passwd", "pass", "cookie",
    // "authorization", "client_secret", ...), or it ends with "password", "token" or "secret"
    // ("oldPassword", "accessToken", "appSecret"), or "password", "token", "secret", "pwd" or
    // "passwd" stands in it as a word before a digit, '_', '-' or '.' ("password_new",
    // "password2", "secret_key"). A name that only holds one ("signal", "design", "playPolicy",
    // "tokens_left", "passwordless") is no secret.
    static bool isSecretKey(std::string_view key);
};
