#include "logmask.h"

#include "jsondepth/jsondepth.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstring>

namespace {

constexpr std::array<const char*, 6> kSecretKeys
    = {"password", "newPassword", "token", "sharedSecretKey", "accessKeySecret", "credentials"};

void maskTree(nlohmann::json& value);

// A string value may itself be a JSON text (a request's "data", for example).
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

std::string maskText(const std::string& text)
{
    std::string out = text;
    for (const char* keyText : kSecretKeys) {
        const std::string key = keyText;
        size_t from = 0;
        while ((from = out.find(key, from)) != std::string::npos) {
            const size_t keyEnd = from + key.size();
            const size_t next = from + 1;
            if (from == 0 || out[from - 1] != '"') {
                from = next;
                continue;
            }
            // The level is told by the backslashes in front of the opening quote; the
            // closing quote must carry the same escapes.
            const size_t run = backslashesBefore(out, from - 1);
            size_t level = 0;
            while (level < 16 && (size_t(1) << level) - 1 != run)
                ++level;
            const std::string escapes(run, '\\');
            const size_t closing = keyEnd + run;
            if (level == 16 || out.compare(keyEnd, run, escapes) != 0
                || !isQuoteAtLevel(out, closing, level)) {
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
            const bool quoted = out.compare(pos, run, escapes) == 0 && pos + run < out.size()
                && out[pos + run] == '"';
            const size_t start = pos;
            const size_t end
                = quoted ? valueEnd(out, pos + run, level, true) : valueEnd(out, pos, level, false);
            const std::string quote = escapes + "\"";
            const std::string replacement = quote + LogMask::mask + quote;
            out.replace(start, end - start, replacement);
            from = start + replacement.size();
        }
    }
    return out;
}

} // namespace

bool LogMask::isSecretKey(const std::string& key)
{
    for (const char* secret : kSecretKeys)
        if (key == secret)
            return true;
    return false;
}

bool LogMask::mayHoldSecret(std::string_view text)
{
    for (const char* key : kSecretKeys)
        if (text.find(key) != std::string_view::npos)
            return true;
    return false;
}

std::string LogMask::maskErrorText(const std::string& what, std::string_view source)
{
    static constexpr std::string_view kLastRead = "; last read: ";
    const std::size_t at = what.find(kLastRead);
    if (at == std::string::npos || !mayHoldSecret(source))
        return what;
    return what.substr(0, at) + std::string(kLastRead) + mask;
}

std::string LogMask::maskSecrets(const std::string& text)
{
    if (!mayHoldSecret(text))
        return text;
    // The tree walk and the writer recurse once per level: a deep text is masked as text.
    if (JsonDepth::exceeds(text, JsonDepth::limit))
        return maskText(text);
    try {
        nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        if (!doc.is_discarded() && (doc.is_object() || doc.is_array())) {
            maskTree(doc);
            return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }
        return maskText(text);
    } catch (...) {
        // Never let a log line's preparation fail; say nothing rather than leak.
        return mask;
    }
}
