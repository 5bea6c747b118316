#include "logmask.h"

#include "jsondepth/jsondepth.h"
#include "utf8text/utf8text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace {

// The names of secret values, in lower case: log-in secrets, one-time log-in codes, the grants
// of an object-storage upload (the usage-record grant names its identifier "accessId", the
// upload form "OSSAccessKeyId"), the signature of a signed request ("sign"), and the usual names
// of credentials in headers, forms and other services' texts. A name is secret when it reads as
// one of kSecretNames in any letter case (alone or after a byte that is no letter or digit,
// "Proxy-Authorization", "user_pwd"), or ends with one of kSecretEndings ("accessToken",
// "appSecret", "oldPassword"); a name that merely holds one ("signal", "design", "passengers",
// "playPolicy") is not.
constexpr std::array<std::string_view, 23> kSecretNames = {"pwd", "passwd", "pass", "credentials",
    "sharedsecretkey", "verifycode", "emailcode", "phonecode", "accessid", "ossaccesskeyid",
    "policy", "signature", "sessionid", "sign", "cookie", "set-cookie", "authorization", "apikey",
    "api_key", "api-key", "privatekey", "private_key", "private-key"};
constexpr std::array<std::string_view, 3> kSecretEndings = {"password", "token", "secret"};
// Names that are secret also as a word that more of a longer name follows, before a digit, '_',
// '-' or '.' ("password2", "password_new", "token_value", "secret_key", "pwd-hash"): a name that
// goes on in letters ("tokens", "passwordless", "tokenExpire") is no secret.
constexpr std::array<std::string_view, 5> kSecretWords
    = {"password", "token", "secret", "pwd", "passwd"};

// The most bytes of a key name the textual mask reads (escapes undone).
constexpr std::size_t kLongestKey = 64;

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool equalsLower(std::string_view text, std::string_view lowerName)
{
    if (text.size() != lowerName.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (lowerAscii(text[i]) != lowerName[i])
            return false;
    return true;
}

bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A byte of a key name as the textual mask reads one.
bool isKeyByte(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
}

// Whether one of kSecretWords stands in the name as a word that more of the name follows: after
// its start or a byte that is no letter or digit (an ending also after letters, "accessToken_2"),
// and before a digit, '_', '-' or '.'.
bool holdsSecretWord(std::string_view name)
{
    for (const std::string_view word : kSecretWords) {
        const bool ending
            = std::find(kSecretEndings.begin(), kSecretEndings.end(), word) != kSecretEndings.end();
        for (std::size_t at = 0; at + word.size() < name.size(); ++at) {
            const char after = name[at + word.size()];
            if (!equalsLower(name.substr(at, word.size()), word)
                || !(
                    (after >= '0' && after <= '9') || after == '_' || after == '-' || after == '.'))
                continue;
            if (ending || at == 0 || !isAsciiAlnum(name[at - 1]))
                return true;
        }
    }
    return false;
}

void maskTree(nlohmann::json& value);
std::string maskPlainText(const std::string& text);

// A string value may itself be a JSON text (a request's "data", for example), a link or text
// with secrets in some other form.
void maskString(nlohmann::json& value)
{
    const std::string& text = value.get_ref<const std::string&>();
    if (LogMask::mayHoldSecret(text))
        value = LogMask::maskSecrets(text);
}

// A key is text like any value: it may hold a link (or a whole request).
bool keyHoldsSecret(const std::string& key)
{
    return LogMask::mayHoldSecret(key) && LogMask::maskSecrets(key) != key;
}

void maskTree(nlohmann::json& value)
{
    if (value.is_object()) {
        bool renamed = false;
        for (auto it = value.begin(); it != value.end(); ++it) {
            // A secret's name may itself be a link ("https://h/p?sig=...&x=token").
            if (LogMask::isSecretKey(it.key())) {
                if (!it.value().is_boolean())
                    it.value() = LogMask::mask;
            } else
                maskTree(it.value());
            renamed = renamed || keyHoldsSecret(it.key());
        }
        if (renamed) {
            nlohmann::json masked = nlohmann::json::object();
            for (auto it = value.begin(); it != value.end(); ++it)
                masked[LogMask::maskSecrets(it.key())] = std::move(it.value());
            value = std::move(masked);
        }
    } else if (value.is_array()) {
        for (auto& item : value)
            maskTree(item);
    } else if (value.is_string()) {
        maskString(value);
    }
}

// --- Text read with its escapes undone. ---
//
// A text may carry JSON escapes at any depth (a JSON text inside a string inside a log line): a
// run of backslashes before '/', a quote or 'u' and four hex digits stands for that character,
// and "\u005c" adds to the run. Characters beyond ASCII read as kOther, control escapes as a
// line feed, a run before anything else as a backslash.
constexpr char kOther = static_cast<char>(0x80);

struct Logical {
    char c;
    std::size_t next; // where the character after it starts
};

int hexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0'
        : c >= 'a' && c <= 'f'  ? c - 'a' + 10
        : c >= 'A' && c <= 'F'  ? c - 'A' + 10
                                : -1;
}

int hexUnit(std::string_view s, std::size_t at)
{
    if (at + 4 > s.size())
        return -1;
    int unit = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int digit = hexDigit(s[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

Logical readChar(std::string_view s, std::size_t at)
{
    if (s[at] != '\\')
        return {s[at], at + 1};
    std::size_t i = at;
    for (;;) {
        while (i < s.size() && s[i] == '\\')
            ++i;
        if (i >= s.size())
            return {'\\', i};
        const char e = s[i];
        if (e == 'u') {
            const int unit = hexUnit(s, i + 1);
            if (unit < 0)
                return {'\\', i};
            if (unit == '\\') {
                i += 5;
                continue;
            }
            return {unit < 0x80 ? static_cast<char>(unit) : kOther, i + 5};
        }
        if (e == '/' || e == '"' || e == '\'')
            return {e, i + 1};
        if (std::strchr("bfnrt", e) != nullptr)
            return {'\n', i + 1};
        return {'\\', i};
    }
}

// The text as it reads with every escape undone.
std::string decoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Logical l = readChar(text, at);
        out += l.c;
        at = l.next;
    }
    return out;
}

bool isUrlByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte != 0x7F && c != '"' && c != '\'' && c != '\\' && c != '<'
        && c != '>';
}

// Two hex digits from `at`, each as readChar reads it ("\u0032F"); at moves past them.
int escapedHexPair(std::string_view s, std::size_t& at)
{
    if (at >= s.size())
        return -1;
    const Logical high = readChar(s, at);
    if (high.next >= s.size())
        return -1;
    const Logical low = readChar(s, high.next);
    const int h = hexDigit(high.c);
    const int l = hexDigit(low.c);
    if (h < 0 || l < 0)
        return -1;
    at = low.next;
    return h * 16 + l;
}

// A character of a link as readChar reads it, but a mark of a link's parts percent-encoded
// ("%3A", "%2f", "%253F" encoded twice, the percent sign or its digits written as escapes,
// "\u0025\u0032F") reads as that mark. Any other percent-encoded byte is a byte of the link,
// whatever it stands for ('%').
Logical linkChar(std::string_view s, std::size_t at)
{
    const Logical percent = readChar(s, at);
    if (percent.c != '%')
        return percent;
    std::size_t i = percent.next;
    int unit = escapedHexPair(s, i);
    for (std::size_t again = i; unit == '%';) {
        const int inner = escapedHexPair(s, again);
        if (inner < 0)
            break;
        unit = inner;
        i = again;
    }
    if (unit <= 0)
        return {'%', percent.next};
    const char mark = static_cast<char>(unit);
    return {std::strchr(":/?#@\\", mark) != nullptr ? mark : '%', i};
}

// Whether the "//" of a link without a scheme starts at `at` (in any spelling).
bool twoSlashesAt(std::string_view s, std::size_t at, std::size_t& authority)
{
    for (int slash = 0; slash < 2; ++slash) {
        if (at >= s.size() || (s[at] != '/' && s[at] != '\\' && s[at] != '%'))
            return false;
        const Logical l = linkChar(s, at);
        if (l.c != '/')
            return false;
        at = l.next;
    }
    authority = at;
    return true;
}

// Whether a link's slashes follow the colon at `colon`: two or more of '/' and '\\', as
// browsers read a backslash there ("https:\\h", "https:/\\h"), each in any spelling. A run of
// backslashes counts byte by byte: it is the same link escaped once more or not at all.
bool linkAfterColon(std::string_view s, std::size_t colon, std::size_t& authority)
{
    std::size_t at = colon;
    int slashes = 0;
    while (at < s.size()) {
        const char c = s[at];
        if (c == '/' || (c == '\\' && (at + 1 >= s.size() || s[at + 1] != 'u'))) {
            ++at;
        } else if (c == '\\' || c == '%') {
            const Logical l = linkChar(s, at);
            if (l.c != '/' && l.c != '\\')
                break;
            at = l.next;
        } else {
            break;
        }
        ++slashes;
    }
    authority = at;
    return slashes >= 2;
}

// Whether a link starts at `at`: the colon after its scheme, or the "//" of a link without one
// after a quote, a blank, '=' or an opening bracket or comma (or at the text's start), a host
// after it; in any spelling. authority is where its host starts; next where the character at
// `at` ends.
bool linkAt(std::string_view s, std::size_t at, std::size_t& authority, std::size_t& next)
{
    const Logical l = linkChar(s, at);
    next = l.next;
    if (l.c == ':')
        return linkAfterColon(s, l.next, authority);
    const bool opens
        = at == 0 || (s[at - 1] != '\0' && std::strchr("\"' \t=([<,", s[at - 1]) != nullptr);
    if (l.c != '/' || !opens || !twoSlashesAt(s, at, authority) || authority >= s.size())
        return false;
    const char host = linkChar(s, authority).c;
    return isUrlByte(host) && std::strchr("/?#@", host) == nullptr;
}

// --- Names that mark a secret in text that is not JSON. ---
//
// Without JSON's structure a secret is told by a secret name in any letter case, followed by a
// colon or an equals sign (a script's dictionary, bare keys, a form or a query, a header), or by
// a bearer credential. A name of kSecretNames (and "bearer") starts where no letter or digit
// stands before it; an ending of kSecretEndings may end any name.
class SecretNames {
public:
    enum class Kind { Name, Ending, Bearer };

    static const SecretNames& get()
    {
        // Never destroyed: a thread that still logs while the process exits must not meet it
        // gone.
        static const SecretNames& names = *new SecretNames;
        return names;
    }

    // Calls found(length, kind) for each name that starts at text[at], until it returns true;
    // true when it did. Names are looked up by their first two letters: most places of a text
    // start none.
    template <class Found> bool each(std::string_view text, std::size_t at, Found&& found) const
    {
        if (at + 1 >= text.size())
            return false;
        const int first = letter(text[at]);
        const int second = letter(text[at + 1]);
        if (first < 0 || second < 0)
            return false;
        std::uint32_t bits = m_pairs[static_cast<std::size_t>(first * 26 + second)];
        if (bits == 0)
            return false;
        const bool starts = at == 0 || !isAlnum(text[at - 1]) || afterEncodedMark(text, at);
        for (std::size_t k = 0; bits != 0; ++k, bits >>= 1) {
            if ((bits & 1) == 0 || (m_kinds[k] != Kind::Ending && !starts)
                || !matches(text, at, m_names[k]))
                continue;
            if (found(m_names[k].size(), m_kinds[k]))
                return true;
        }
        return false;
    }

    bool mayStart(char c) const { return m_starts[static_cast<unsigned char>(c)]; }

    // Whether the byte may start a name or be a mark of a link (mayHoldSecret looks at no other).
    bool mayMatter(char c) const { return m_matters[static_cast<unsigned char>(c)]; }

private:
    SecretNames()
    {
        for (const std::string_view name : kSecretNames)
            add(name, Kind::Name);
        for (const std::string_view ending : kSecretEndings)
            add(ending, Kind::Ending);
        add("bearer", Kind::Bearer);
        m_matters = m_starts;
        for (const char mark : std::string_view(":/\\%?#@"))
            m_matters[static_cast<unsigned char>(mark)] = true;
    }

    void add(std::string_view name, Kind kind)
    {
        const std::size_t k = m_names.size();
        m_names.emplace_back(name);
        m_kinds.push_back(kind);
        const auto first = static_cast<std::size_t>(letter(name[0]));
        m_starts[static_cast<unsigned char>(name[0])] = true;
        m_starts[static_cast<unsigned char>(name[0] - 32)] = true;
        m_pairs[first * 26 + static_cast<std::size_t>(letter(name[1]))] |= std::uint32_t(1) << k;
    }

    static bool isAlnum(char c) { return letter(c) >= 0 || (c >= '0' && c <= '9'); }

    // Whether a byte that is no letter or digit, percent-encoded once or twice, ends at `at`
    // ("a%3D1%26pwd%3D...", "%2526pwd": a form or a link inside another text).
    static bool afterEncodedMark(std::string_view text, std::size_t at)
    {
        if (at < 3)
            return false;
        if (text[at - 3] != '%'
            && (at < 5 || text[at - 5] != '%' || text[at - 4] != '2' || text[at - 3] != '5'))
            return false;
        const int high = hexDigit(text[at - 2]);
        const int low = hexDigit(text[at - 1]);
        return high >= 0 && low >= 0 && !isAlnum(static_cast<char>(high * 16 + low));
    }

    static int letter(char c)
    {
        const char l = lowerAscii(c);
        return l >= 'a' && l <= 'z' ? l - 'a' : -1;
    }

    static bool matches(std::string_view text, std::size_t at, const std::string& name)
    {
        if (text.size() - at < name.size())
            return false;
        for (std::size_t i = 2; i < name.size(); ++i)
            if (lowerAscii(text[at + i]) != name[i])
                return false;
        return true;
    }

    std::vector<std::string> m_names;
    std::vector<Kind> m_kinds;
    std::array<bool, 256> m_starts {};
    std::array<bool, 256> m_matters {};
    std::array<std::uint32_t, 26 * 26> m_pairs {};
};
static_assert(kSecretNames.size() + kSecretEndings.size() + 1 <= 32, "one bit per name");

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether the value at `at` is a bare true or false, which the mask shows: a switch under a
// secret's name ("hasPassWord", "needToken") says that there is one, never what it is.
bool isSwitchAt(std::string_view text, std::size_t at)
{
    for (const std::string_view word : {std::string_view("true"), std::string_view("false")}) {
        if (text.compare(at, word.size(), word) != 0)
            continue;
        const std::size_t after = at + word.size();
        return after == text.size() || isBlank(text[after])
            || std::strchr(",;&}])\"'`", text[after]) != nullptr;
    }
    return false;
}

// The length of the ':' or '=' at `at`, also percent-encoded once or twice ("password%3D..." in
// a form value or a link carried inside another text, "%253D"), or 0.
std::size_t separatorAt(std::string_view text, std::size_t at)
{
    if (at >= text.size())
        return 0;
    if (text[at] == ':' || text[at] == '=')
        return 1;
    if (text[at] != '%')
        return 0;
    const std::size_t digits = text.compare(at, 3, "%25") == 0 ? at + 3 : at + 1;
    if (digits + 2 > text.size() || text[digits] != '3')
        return 0;
    const char mark = lowerAscii(text[digits + 1]);
    return mark == 'a' || mark == 'd' ? digits + 2 - at : 0;
}

// Whether a value stands after a name that ends at `at`: the name's closing quote, a colon or an
// equals sign (in any spelling separatorAt reads) and a value that is neither empty, a bare
// true or false, nor the mask (or, for a bearer credential, a
// blank and the credential).
bool valueFollows(std::string_view text, std::size_t at, bool bearer)
{
    const auto skip = [&text, &at](const char* set) {
        while (at < text.size() && std::strchr(set, text[at]) != nullptr && text[at] != '\0')
            ++at;
    };
    if (bearer) {
        if (at >= text.size() || !isBlank(text[at]))
            return false;
        skip(" \t\r\n");
    } else {
        skip("\"'`");
        skip(" \t\r\n");
        const std::size_t separator = separatorAt(text, at);
        if (separator == 0)
            return false;
        at += separator;
        skip(" \t\r\n");
        skip("\"'`");
    }
    if (at >= text.size() || isBlank(text[at]) || std::strchr(",;&}])\"'`", text[at]) != nullptr
        || isSwitchAt(text, at))
        return false;
    return text.substr(at, std::strlen(LogMask::mask)) != LogMask::mask;
}

// Whether a value stands after the name that starts at `at`, or after the longer name that one of
// kSecretWords begins ("password_new=...").
// Out of line: the scan that calls it passes most bytes of a long text.
[[gnu::noinline]] bool valueAfterName(
    std::string_view text, std::size_t at, std::size_t length, bool bearer)
{
    if (valueFollows(text, at + length, bearer))
        return true;
    if (bearer || !holdsSecretWord(text.substr(at, length + 1)))
        return false;
    std::size_t end = at + length;
    while (end < text.size() && end - at < kLongestKey && isKeyByte(text[end]))
        ++end;
    return valueFollows(text, end, false);
}

// Whether text that is not JSON still holds a secret in a form of its own, escapes undone.
bool holdsLooseSecret(std::string_view raw)
{
    std::string store;
    std::string_view text = raw;
    if (raw.find('\\') != std::string_view::npos) {
        store = decoded(raw);
        text = store;
    }
    const SecretNames& names = SecretNames::get();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!names.mayStart(text[i]))
            continue;
        if (names.each(text, i, [text, i](std::size_t length, SecretNames::Kind kind) {
                return valueAfterName(text, i, length, kind == SecretNames::Kind::Bearer);
            }))
            return true;
    }
    return false;
}

// --- Textual masking for texts that are not JSON as a whole. ---
//
// A key may stand at nesting level d of escaped JSON texts: at level 0 its quotes are plain,
// at level 1 (JSON inside a JSON string) they read \" and so on. At level d a quote is
// preceded by a run of backslashes whose length c satisfies c % 2^(d+1) == 2^d - 1.

size_t backslashesBefore(const std::string& s, size_t pos)
{
    size_t n = 0;
    while (pos > n && s[pos - n - 1] == '\\')
        ++n;
    return n;
}

bool isQuoteAtLevel(const std::string& s, size_t pos, size_t level)
{
    if (pos >= s.size() || s[pos] != '"' || level > 16)
        return false;
    const size_t period = size_t(1) << (level + 1);
    return backslashesBefore(s, pos) % period == (period / 2) - 1;
}

size_t skipBlanks(const std::string& s, size_t pos)
{
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\r' || s[pos] == '\n'))
        ++pos;
    return pos;
}

// Position just after the value that starts at pos, for a string value at the given level
// (pos at its opening quote) or any other value (up to the next ',', '}' or ']' outside
// brackets). A value cut short by the end of the text runs to the end.
size_t valueEnd(const std::string& s, size_t pos, size_t level, bool quoted)
{
    if (quoted) {
        for (size_t i = pos + 1; i < s.size(); ++i)
            if (isQuoteAtLevel(s, i, level))
                return i + 1;
        return s.size();
    }
    int depth = 0;
    bool inString = false;
    for (size_t i = pos; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' && isQuoteAtLevel(s, i, level)) {
            inString = !inString;
        } else if (inString) {
            continue;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                return i;
            if (--depth == 0)
                return i + 1;
        } else if (c == ',' && depth == 0) {
            return i;
        }
    }
    return s.size();
}

// The most bytes a key name the mask reads takes in a text at the given level: every character
// written as a \uXXXX escape, each backslash doubled once per level.
std::size_t keyBound(std::size_t level)
{
    return kLongestKey * ((std::size_t(1) << level) + 5);
}

// A byte of a key name as the textual mask reads one ("client_secret", "Set-Cookie", "X.Sign").
// The key name a quoted text stands for: the text between the quotes of nesting level `level`
// read as a JSON string level + 1 times. Empty when it does not read.
std::string decodedKey(const std::string& body, std::size_t level)
{
    if (body.find('\\') == std::string::npos)
        return body;
    std::string text = body;
    for (std::size_t i = 0; i <= level; ++i) {
        const nlohmann::json value = nlohmann::json::parse("\"" + text + "\"", nullptr, false);
        if (value.is_discarded() || !value.is_string())
            return {};
        text = value.get<std::string>();
    }
    return text;
}

// Whether the text between a key's quotes names a secret.
bool isSecretName(std::string_view body, std::size_t level)
{
    if (body.find('\\') != std::string_view::npos)
        return LogMask::isSecretKey(decodedKey(std::string(body), level));
    return LogMask::isSecretKey(body);
}

// Every quoted text followed by a colon is a key; it is compared by the name it reads as, so a
// key written with escapes ("pass\u0077ord") is found as well.
//
// A text without a backslash holds no escaped key: there only the places where a secret name
// stands in quotes are looked at, instead of every quote (a long text has one every few bytes).
class KeyQuotes {
public:
    explicit KeyQuotes(const std::string& text)
        : m_plain(text.find('\\') == std::string::npos)
    {
    }

    // The next quote at or after from that may open a secret key: in a plain text, the quote
    // before the key bytes ahead of a secret name or an ending that a quote closes.
    std::size_t next(const std::string& out, std::size_t from) const
    {
        if (!m_plain)
            return out.find('"', from);
        const SecretNames& names = SecretNames::get();
        for (std::size_t i = from + 1; i < out.size(); ++i) {
            if (!names.mayStart(out[i]))
                continue;
            std::size_t quote = std::string::npos;
            names.each(out, i, [&out, &quote, i, from](std::size_t length, SecretNames::Kind) {
                // A word a longer name goes on from ("password_new"): the quote after the name.
                std::size_t end = i + length;
                if (end < out.size() && out[end] != '"'
                    && !std::isalpha(static_cast<unsigned char>(out[end])))
                    while (end < out.size() && end - i < kLongestKey && isKeyByte(out[end]))
                        ++end;
                if (end >= out.size() || out[end] != '"')
                    return false;
                std::size_t q = i - 1;
                while (q > from && i - q < kLongestKey && isKeyByte(out[q]))
                    --q;
                if (q < from || out[q] != '"')
                    return false;
                quote = q;
                return true;
            });
            if (quote != std::string::npos)
                return quote;
        }
        return std::string::npos;
    }

private:
    bool m_plain;
};

std::string maskText(const std::string& text)
{
    std::string out = text;
    KeyQuotes candidates(text);
    std::size_t from = 0;
    while ((from = candidates.next(out, from)) != std::string::npos) {
        const std::size_t next = from + 1;
        // A key name starts with a letter (or its escape): a closing quote is passed at once.
        if (next >= out.size()
            || !(std::isalpha(static_cast<unsigned char>(out[next])) || out[next] == '\\')) {
            from = next;
            continue;
        }
        // The level is told by the backslashes in front of the opening quote; the closing quote
        // must carry the same escapes.
        const size_t run = backslashesBefore(out, from);
        size_t level = 0;
        while (level < 16 && (size_t(1) << level) - 1 != run)
            ++level;
        if (level == 16) {
            from = next;
            continue;
        }
        std::size_t closing = std::string::npos;
        const std::size_t last = std::min(out.size(), next + keyBound(level) + run + 1);
        // Key names are letters and digits, so an escaped one holds nothing but those and
        // backslashes: any other byte ends the look at this quote.
        for (std::size_t i = next; i < last; ++i) {
            if (isQuoteAtLevel(out, i, level)) {
                closing = i;
                break;
            }
            if (!isKeyByte(out[i]) && out[i] != '\\')
                break;
        }
        if (closing == std::string::npos || closing - next < run
            || !isSecretName(std::string_view(out).substr(next, closing - run - next), level)) {
            from = next;
            continue;
        }
        size_t pos = skipBlanks(out, closing + 1);
        if (pos >= out.size() || out[pos] != ':') {
            from = next;
            continue;
        }
        pos = skipBlanks(out, pos + 1);
        if (pos >= out.size()) {
            from = next;
            continue;
        }
        // Value start: at level d a string opens with 2^d - 1 backslashes and a quote.
        const std::string escapes(run, '\\');
        const bool quoted = out.compare(pos, run, escapes) == 0 && pos + run < out.size()
            && out[pos + run] == '"';
        const size_t start = pos;
        const size_t end
            = quoted ? valueEnd(out, pos + run, level, true) : valueEnd(out, pos, level, false);
        if (!quoted && isSwitchAt(std::string_view(out).substr(0, end), pos)) {
            from = end;
            continue;
        }
        const std::string quote = escapes + "\"";
        const std::string replacement = quote + LogMask::mask + quote;
        out.replace(start, end - start, replacement);
        from = start + replacement.size();
    }
    return out;
}

// Tells whether a text is JSON, and where the parser stopped when it is not, without building
// the document: the parser keeps its own stack, so a deep text costs no recursion.
struct JsonCheck {
    using Json = nlohmann::json;

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(Json::string_t&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    // The parser's last token is the text it stopped in: only its position is kept.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&)
    {
        errorAt = position;
        return false;
    }

    std::size_t errorAt = 0;
};

// Whether text is one JSON value as the JSON library reads it, told without the library: every
// begin line checks its request, and the library's check costs more than the rest of the line.
// Only an acceptance is taken from here; a text refused here is looked at by the library.
class JsonScan {
public:
    explicit JsonScan(std::string_view text)
        : m_text(text)
    {
    }

    bool valid()
    {
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
            m_at = 3;
        std::vector<char> open; // '{' or '[' for each container standing open
        for (;;) {
            Read read = Read::Opened;
            while (read == Read::Opened) {
                blanks();
                read = value(open);
            }
            if (read == Read::Failed)
                return false;
            for (;;) {
                blanks();
                if (open.empty())
                    return m_at == m_text.size();
                const char c = next();
                if (c == ',') {
                    if (open.back() == '{' && !member())
                        return false;
                    break;
                }
                if (c != (open.back() == '{' ? '}' : ']'))
                    return false;
                open.pop_back();
            }
        }
    }

private:
    enum class Read { Failed, Done, Opened };

    char next() { return m_at < m_text.size() ? m_text[m_at++] : '\0'; }
    char peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }

    void blanks()
    {
        while (m_at < m_text.size()
            && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n'
                || m_text[m_at] == '\r'))
            ++m_at;
    }

    // A key and its colon; the value follows.
    bool member()
    {
        blanks();
        if (next() != '"' || !string())
            return false;
        blanks();
        return next() == ':';
    }

    // A value, or the opening of a container: `open` grows, the key of an object's first
    // member is read, and its value or the array's first item is read on the next turn.
    Read value(std::vector<char>& open)
    {
        const auto done = [](bool ok) { return ok ? Read::Done : Read::Failed; };
        const char c = next();
        if (c == '{' || c == '[') {
            blanks();
            if (peek() == (c == '{' ? '}' : ']')) {
                ++m_at;
                return Read::Done;
            }
            open.push_back(c);
            return c == '{' && !member() ? Read::Failed : Read::Opened;
        }
        if (c == '"')
            return done(string());
        if (c == '-' || (c >= '0' && c <= '9'))
            return done(number(m_at - 1));
        for (const std::string_view word : {"true", "false", "null"})
            if (c == word[0])
                return done(m_text.substr(m_at - 1, word.size()) == word
                    && (m_at += word.size() - 1, true));
        return Read::Failed;
    }

    bool string()
    {
        for (;;) {
            if (m_at >= m_text.size())
                return false;
            const auto byte = static_cast<unsigned char>(m_text[m_at]);
            if (byte == '"') {
                ++m_at;
                return true;
            }
            if (byte < 0x20)
                return false;
            if (byte == '\\') {
                ++m_at;
                const char e = next();
                if (e == 'u') {
                    if (!escape())
                        return false;
                } else if (std::strchr("\"\\/bfnrt", e) == nullptr || e == '\0') {
                    return false;
                }
            } else if (byte < 0x80) {
                ++m_at;
            } else {
                const std::size_t length = Utf8Text::sequenceLength(m_text, m_at);
                if (length == 0)
                    return false;
                m_at += length;
            }
        }
    }

    // \uXXXX after its "\u": a high surrogate must have its low one right after it.
    bool escape()
    {
        int unit = hex();
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
            return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (next() != '\\' || next() != 'u')
                return false;
            unit = hex();
            return unit >= 0xDC00 && unit <= 0xDFFF;
        }
        return true;
    }

    int hex()
    {
        int unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit(next());
            if (digit < 0)
                return -1;
            unit = unit * 16 + digit;
        }
        return unit;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // A number from `start`; one the library would read as a float must be finite.
    bool number(std::size_t start)
    {
        m_at = start;
        if (peek() == '-')
            ++m_at;
        if (peek() == '0') {
            ++m_at;
        } else if (isDigit(peek())) {
            while (isDigit(peek()))
                ++m_at;
        } else {
            return false;
        }
        bool integer = true;
        if (peek() == '.') {
            ++m_at;
            integer = false;
            if (!isDigit(peek()))
                return false;
            while (isDigit(peek()))
                ++m_at;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_at;
            integer = false;
            if (peek() == '+' || peek() == '-')
                ++m_at;
            if (!isDigit(peek()))
                return false;
            while (isDigit(peek()))
                ++m_at;
        }
        // Integers of up to 18 digits always fit; anything else is left to the library.
        return integer && m_at - start <= 19;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

// A parsed text (doc) as the log shows it: an object or array walked and written back compact,
// any other value masked as text.
std::string maskedDocument(nlohmann::json& doc, const std::string& text)
{
    if (doc.is_object() || doc.is_array()) {
        maskTree(doc);
        return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return maskPlainText(text);
}

// Text that is not JSON as a whole: quoted keys masked where they stand, links without their
// secret parts; a secret left in any other form tells the whole text by its length.
std::string maskPlainText(const std::string& text)
{
    std::string out = LogMask::withoutQueries(maskText(text));
    return holdsLooseSecret(out) ? LogMask::lengthOnly(text) : out;
}

// The next byte from `at` on where a link may start (a colon, a slash, an escape or a
// percent sign).
std::size_t nextLinkMark(std::string_view text, std::size_t at)
{
    while (at < text.size() && text[at] != ':' && text[at] != '/' && text[at] != '\\'
        && text[at] != '%')
        ++at;
    return at;
}

} // namespace

bool LogMask::isSecretKey(std::string_view key)
{
    // As in text, a name may close a longer one after a byte that is no letter or digit
    // ("Proxy-Authorization", "x-api-key", "user_pwd").
    for (const std::string_view name : kSecretNames) {
        if (key.size() < name.size() || !equalsLower(key.substr(key.size() - name.size()), name))
            continue;
        const std::size_t before = key.size() - name.size();
        if (before == 0 || std::isalnum(static_cast<unsigned char>(key[before - 1])) == 0)
            return true;
    }
    for (const std::string_view ending : kSecretEndings)
        if (key.size() >= ending.size()
            && equalsLower(key.substr(key.size() - ending.size()), ending))
            return true;
    return holdsSecretWord(key);
}

bool LogMask::mayHoldSecret(std::string_view text)
{
    // A secret's name in any case, a key written with escapes, or a link with a query, a
    // fragment or a user part after it (a percent sign may spell one), in any spelling.
    const SecretNames& names = SecretNames::get();
    bool link = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!names.mayMatter(c))
            continue;
        if (names.mayStart(c)) {
            if (names.each(text, i, [](std::size_t, SecretNames::Kind) { return true; }))
                return true;
        } else if (link && (c == '?' || c == '#' || c == '@' || c == '%')) {
            return true;
        } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'u') {
            return true;
        } else if (!link && (c == ':' || c == '/' || c == '\\' || c == '%')) {
            std::size_t authority = 0;
            std::size_t next = 0;
            link = linkAt(text, i, authority, next);
        }
    }
    return false;
}

std::string LogMask::withoutQueries(std::string_view text)
{
    // The ranges to hide, found for every link start (a link's path or query may hold a link of
    // its own, a redirect's target): a link runs to the first byte that cannot be in one, its
    // authority ends at the first '/', '\\', '?' or '#', its user part at the authority's last
    // '@', and its query (or fragment) follows the first '?' or '#' after the authority. A link
    // inside another ends where the other does, so only its user part is new.
    std::vector<std::pair<std::size_t, std::size_t>> hidden;
    std::size_t linkEnd = 0;
    for (std::size_t at = nextLinkMark(text, 0); at < text.size(); at = nextLinkMark(text, at)) {
        std::size_t authority = 0;
        std::size_t next = 0;
        if (!linkAt(text, at, authority, next)) {
            at = next;
            continue;
        }
        std::size_t userEnd = authority;
        std::size_t end = authority;
        while (end < text.size()) {
            const Logical l = linkChar(text, end);
            if (!isUrlByte(l.c) || l.c == '/' || l.c == '?' || l.c == '#')
                break;
            if (l.c == '@')
                userEnd = end;
            end = l.next;
        }
        if (userEnd > authority)
            hidden.emplace_back(authority, userEnd);
        if (end >= linkEnd) {
            std::size_t query = std::string_view::npos;
            while (end < text.size()) {
                const Logical l = linkChar(text, end);
                if (!isUrlByte(l.c) && l.c != '\\')
                    break;
                if (query == std::string_view::npos && (l.c == '?' || l.c == '#'))
                    query = l.next;
                end = l.next;
            }
            linkEnd = end;
            if (query != std::string_view::npos)
                hidden.emplace_back(query, std::max(query, end));
        }
        at = authority;
    }
    if (hidden.empty())
        return std::string(text);
    std::sort(hidden.begin(), hidden.end());
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t k = 0; k < hidden.size();) {
        const std::size_t start = std::max(from, hidden[k].first);
        std::size_t stop = hidden[k].second;
        for (++k; k < hidden.size() && hidden[k].first <= stop; ++k)
            stop = std::max(stop, hidden[k].second);
        if (stop < start)
            continue;
        out.append(text.substr(from, start - from));
        out += mask;
        from = stop;
    }
    out.append(text.substr(from));
    return out;
}

std::string LogMask::lengthOnly(std::string_view text)
{
    return std::string(mask) + " (" + std::to_string(text.size()) + " bytes)";
}

std::string LogMask::maskErrorText(const std::string& what)
{
    const std::size_t at = what.find("; last read: ");
    return at == std::string::npos ? what : what.substr(0, at);
}

std::string LogMask::maskRequest(const std::string& text)
{
    const auto length
        = [&text] { return std::string(mask) + " (" + std::to_string(text.size()) + " bytes"; };
    // The SDK refuses such a request unread; its log line need not read it either.
    if (JsonDepth::exceeds(text, JsonDepth::limit))
        return length() + ", nested deeper than " + std::to_string(JsonDepth::limit) + " levels)";
    JsonCheck check;
    try {
        if (!mayHoldSecret(text)) {
            if (JsonScan(text).valid() || nlohmann::json::sax_parse(text, &check))
                return text;
        } else if (nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
                   !doc.is_discarded()) {
            return maskedDocument(doc, text);
        } else {
            nlohmann::json::sax_parse(text, &check);
        }
    } catch (...) {
        return mask;
    }
    return length() + ", no JSON from byte " + std::to_string(check.errorAt) + ")";
}

std::string LogMask::maskSecrets(const std::string& text)
{
    if (!mayHoldSecret(text))
        return text;
    // The tree walk and the writer recurse once per level: a deep text is masked as text.
    if (JsonDepth::exceeds(text, JsonDepth::limit))
        return maskPlainText(text);
    try {
        nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        if (!doc.is_discarded())
            return maskedDocument(doc, text);
        return maskPlainText(text);
    } catch (...) {
        // Never let a log line's preparation fail; say nothing rather than leak.
        return mask;
    }
}
