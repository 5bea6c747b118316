#include "logmask.h"

#include "jsondepth/jsondepth.h"
#include "utf8text/utf8text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace {

// Log-in secrets, one-time log-in codes and the grants of an object-storage upload (the
// usage-record grant names its identifier "accessId", the upload form "OSSAccessKeyId").
constexpr std::array<std::string_view, 15> kSecretKeys = {"password", "newPassword", "token",
    "sharedSecretKey", "accessKeySecret", "credentials", "verifyCode", "emailCode", "phoneCode",
    "accessid", "accessId", "OSSAccessKeyId", "policy", "signature", "sessionID"};

void maskTree(nlohmann::json& value);

// A string value may itself be a JSON text (a request's "data", for example) or a link.
void maskString(nlohmann::json& value)
{
    const std::string& text = value.get_ref<const std::string&>();
    if (LogMask::mayHoldSecret(text))
        value = LogMask::maskSecrets(text);
}

void maskTree(nlohmann::json& value)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (LogMask::isSecretKey(it.key()))
                it.value() = LogMask::mask;
            else
                maskTree(it.value());
        }
    } else if (value.is_array()) {
        for (auto& item : value)
            maskTree(item);
    } else if (value.is_string()) {
        maskString(value);
    }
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

// The longest secret key, and the most bytes it takes in a text at the given level: every
// character written as a \uXXXX escape, each backslash doubled once per level.
std::size_t longestKey()
{
    std::size_t longest = 0;
    for (const std::string_view key : kSecretKeys)
        longest = std::max(longest, key.size());
    return longest;
}

std::size_t keyBound(std::size_t level)
{
    static const std::size_t longest = longestKey();
    return longest * ((std::size_t(1) << level) + 5);
}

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

// Whether the text between a key's quotes names a secret. Most keys carry no escape and are
// compared where they stand: a long text holds a quote every few bytes.
bool isSecretName(std::string_view body, std::size_t level)
{
    if (body.find('\\') != std::string_view::npos)
        return LogMask::isSecretKey(decodedKey(std::string(body), level));
    return std::find(kSecretKeys.begin(), kSecretKeys.end(), body) != kSecretKeys.end();
}

// Every quoted text followed by a colon is a key; it is compared by the name it reads as, so a
// key written with escapes ("pass\u0077ord") is found as well.
//
// A text without a backslash holds no escaped key: there only the places where a secret's name
// stands in quotes are looked at, instead of every quote (a long text has one every few bytes).
class KeyQuotes {
public:
    explicit KeyQuotes(const std::string& text)
        : m_plain(text.find('\\') == std::string::npos)
    {
        m_next.fill(0);
    }

    // The next quote at or after from that may open a secret key.
    std::size_t next(const std::string& out, std::size_t from)
    {
        if (!m_plain)
            return out.find('"', from);
        std::size_t best = std::string::npos;
        for (std::size_t i = 0; i < kSecretKeys.size(); ++i) {
            if (m_next[i] != std::string::npos && m_next[i] < from)
                m_next[i] = find(out, from, i);
            best = std::min(best, m_next[i]);
        }
        return best;
    }

    // out's bytes [start, end) became `length` bytes of a mask (which names no key).
    void replaced(std::size_t start, std::size_t end, std::size_t length)
    {
        for (std::size_t& at : m_next) {
            if (at == std::string::npos)
                continue;
            if (at >= end)
                at = at - (end - start) + length;
            else if (at >= start)
                at = 0; // looked for again
        }
    }

private:
    // Where the quoted name of secret i stands next, from `from` on. A searcher that skips ahead
    // by the name's length: a plain find would stop at every quote.
    static std::size_t find(const std::string& out, std::size_t from, std::size_t i)
    {
        using Searcher = std::boyer_moore_horspool_searcher<std::string::const_iterator>;
        static const std::array<std::string, kSecretKeys.size()> names = [] {
            std::array<std::string, kSecretKeys.size()> all;
            for (std::size_t k = 0; k < kSecretKeys.size(); ++k)
                all[k] = "\"" + std::string(kSecretKeys[k]) + "\"";
            return all;
        }();
        static const std::vector<Searcher> searchers = [] {
            std::vector<Searcher> all;
            for (const std::string& name : names)
                all.emplace_back(name.begin(), name.end());
            return all;
        }();
        const auto at
            = std::search(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), searchers[i]);
        return at == out.end() ? std::string::npos : static_cast<std::size_t>(at - out.begin());
    }

    bool m_plain;
    std::array<std::size_t, kSecretKeys.size()> m_next {};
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
            if (!std::isalnum(static_cast<unsigned char>(out[i])) && out[i] != '\\')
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
        const std::string quote = escapes + "\"";
        const std::string replacement = quote + LogMask::mask + quote;
        out.replace(start, end - start, replacement);
        candidates.replaced(start, end, replacement.size());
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
            const char c = next();
            const int digit = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'             ? c - 'a' + 10
                : c >= 'A' && c <= 'F'             ? c - 'A' + 10
                                                   : -1;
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
    return LogMask::withoutQueries(maskText(text));
}

bool isUrlByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte != 0x7F && c != '"' && c != '\'' && c != '\\' && c != '<'
        && c != '>';
}

} // namespace

bool LogMask::isSecretKey(const std::string& key)
{
    return std::find(kSecretKeys.begin(), kSecretKeys.end(), key) != kSecretKeys.end();
}

bool LogMask::mayHoldSecret(std::string_view text)
{
    for (const std::string_view key : kSecretKeys)
        if (text.find(key) != std::string_view::npos)
            return true;
    // A key written with escapes, or a link with a query.
    if (text.find("\\u") != std::string_view::npos)
        return true;
    const std::size_t scheme = text.find("://");
    return scheme != std::string_view::npos && text.find('?', scheme) != std::string_view::npos;
}

std::string LogMask::withoutQueries(std::string_view text)
{
    std::string out;
    std::size_t from = 0;
    for (std::size_t scheme = text.find("://"); scheme != std::string_view::npos;
         scheme = text.find("://", from)) {
        std::size_t end = scheme + 3;
        while (end < text.size() && isUrlByte(text[end]))
            ++end;
        const std::size_t query = text.substr(0, end).find_first_of("?#", scheme + 3);
        if (query != std::string_view::npos) {
            out.append(text.substr(from, query + 1 - from));
            out += mask;
        } else {
            out.append(text.substr(from, end - from));
        }
        from = end;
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
        return withoutQueries(maskText(text));
    try {
        nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        if (!doc.is_discarded())
            return maskedDocument(doc, text);
        return withoutQueries(maskText(text));
    } catch (...) {
        // Never let a log line's preparation fail; say nothing rather than leak.
        return mask;
    }
}
