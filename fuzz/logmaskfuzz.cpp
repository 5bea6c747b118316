// The log's preparation of texts from hosts and peers: the mask never fails, a JSON text comes
// back as JSON, a request that is not JSON is told by its length alone, and the escaped, capped
// form of any bytes is one well-formed UTF-8 line without control bytes and within its cap.
//
// For a text the JSON library reads, an oracle of its own finds what must not be shown: the
// values of the secret keys and the queries, fragments and user parts of links, at any depth
// (JSON texts inside string values included) and with every escape undone. No form the log
// shows of the text holds one of them, unless the text shows it elsewhere too.

#include "logmask/logmask.h"
#include "logmask/logtext.h"
#include "utf8text/utf8text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// Appends the UTF-8 form of a code point (a lone surrogate as U+FFFD).
void appendUtf8(std::string& out, unsigned cp)
{
    if (cp >= 0xD800 && cp <= 0xDFFF)
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// One pass of JSON's escapes undone where they read (\\, \/, \", \uXXXX); others are kept.
std::string unescapeOnce(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const char e = s[i + 1];
        if (e == '\\' || e == '/' || e == '"') {
            out += e;
            ++i;
        } else if (e == 'u' && i + 6 <= s.size()) {
            unsigned cp = 0;
            bool ok = true;
            for (std::size_t k = i + 2; k < i + 6; ++k) {
                const char c = s[k];
                const int d = c >= '0' && c <= '9' ? c - '0'
                    : c >= 'a' && c <= 'f'         ? c - 'a' + 10
                    : c >= 'A' && c <= 'F'         ? c - 'A' + 10
                                                   : -1;
                ok = ok && d >= 0;
                cp = cp * 16 + static_cast<unsigned>(d < 0 ? 0 : d);
            }
            if (!ok) {
                out += s[i];
                continue;
            }
            appendUtf8(out, cp);
            i += 5;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The text as it reads with escapes undone at every depth.
std::string unescaped(std::string s)
{
    for (int pass = 0; pass < 12; ++pass) {
        std::string next = unescapeOnce(s);
        if (next == s)
            break;
        s = std::move(next);
    }
    return s;
}

// What the oracle counts as a secret key, written apart from the mask's own table: the secret
// fields of the records (log-in secrets, one-time codes, the grants of an object-storage upload,
// a signed request's "sign") and the usual names of credentials, in any letter case, alone or
// closing a longer name after a byte that is no letter or digit, and any name that ends in
// "password", "token" or "secret".
bool isSecretName(const std::string& key)
{
    static const char* const names[] = {"password", "newPassword", "token", "sharedSecretKey",
        "accessKeySecret", "credentials", "verifyCode", "emailCode", "phoneCode", "accessid",
        "accessId", "OSSAccessKeyId", "policy", "signature", "sessionID", "sign", "pwd", "passwd",
        "pass", "secret", "cookie", "authorization", "client_secret", "api-key", "private-key"};
    const auto lower = [](std::string text) {
        for (char& c : text)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        return text;
    };
    const std::string name = lower(key);
    // A name may also close a longer one after a byte that is no letter or digit.
    for (const char* secret : names) {
        const std::string n = lower(secret);
        if (name.size() >= n.size() && name.compare(name.size() - n.size(), n.size(), n) == 0
            && (name.size() == n.size()
                || std::isalnum(static_cast<unsigned char>(name[name.size() - n.size() - 1])) == 0))
            return true;
    }
    for (const std::string ending : {"password", "token", "secret"})
        if (name.size() >= ending.size()
            && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    // A word of these that the name goes on from after a digit, '_', '-' or '.': "password_2".
    for (const std::string word : {"password", "token", "secret", "pwd", "passwd"}) {
        for (std::size_t at = name.find(word); at != std::string::npos;
             at = name.find(word, at + 1)) {
            const std::size_t after = at + word.size();
            const bool goesOn = after < name.size()
                && (std::isdigit(static_cast<unsigned char>(name[after])) != 0
                    || std::strchr("_-.", name[after]) != nullptr);
            const bool starts = at == 0
                || std::isalnum(static_cast<unsigned char>(name[at - 1])) == 0
                || (word != "pwd" && word != "passwd");
            if (goesOn && starts && name[after] != '\0')
                return true;
        }
    }
    return false;
}

bool isUrlByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte != 0x7F && c != '"' && c != '\'' && c != '\\' && c != '<'
        && c != '>';
}

class Oracle {
public:
    // Parts of a secret worth looking for: runs of bytes that cannot be the JSON around a value
    // (quotes, brackets, commas, colons, backslashes, blanks, controls), four bytes or longer.
    void secret(const std::string& text)
    {
        for (const std::string& form : {text, unescaped(text)}) {
            std::string run;
            for (const char c : form + '"') {
                const auto byte = static_cast<unsigned char>(c);
                if (byte > 0x20 && byte != 0x7F && std::strchr("\"\\{}[],:", c) == nullptr) {
                    run += c;
                } else {
                    if (run.size() >= 4)
                        m_secrets.push_back(run);
                    run.clear();
                }
            }
        }
    }

    // A key or value not under a secret key: a JSON text is read as one, any other text is
    // shown, but for the secret parts of its links.
    void open(const std::string& text, int depth)
    {
        if (depth < 6 && Json::accept(text)) {
            read(text, depth + 1);
            return;
        }
        const std::string plain = unescaped(text);
        std::vector<bool> hidden(plain.size(), false);
        const auto hide = [&](std::size_t from, std::size_t to) {
            secret(plain.substr(from, to - from));
            for (std::size_t i = from; i < to; ++i)
                hidden[i] = true;
        };
        // A backslash that escapes nothing reads as '/' in a link (as browsers read one), after
        // its scheme too; a run before a quote or an escape's letter may be an escape.
        std::string slashed = plain;
        for (std::size_t i = 0; i < slashed.size();) {
            std::size_t run = i;
            while (run < slashed.size() && slashed[run] == '\\')
                ++run;
            if (run > i
                && (run == slashed.size() || std::strchr("bfnrtu\"'", slashed[run]) == nullptr))
                std::fill(slashed.begin() + static_cast<std::ptrdiff_t>(i),
                    slashed.begin() + static_cast<std::ptrdiff_t>(run), '/');
            i = run > i ? run : i + 1;
        }
        for (std::size_t scheme = slashed.find("://"); scheme != std::string::npos;
             scheme = slashed.find("://", scheme + 1)) {
            const std::size_t authority = scheme + 3;
            std::size_t end = authority;
            while (end < slashed.size() && isUrlByte(slashed[end]))
                ++end;
            const std::string link = slashed.substr(authority, end - authority);
            const std::size_t user = link.substr(0, link.find_first_of("/?#")).rfind('@');
            if (user != std::string::npos)
                hide(authority, authority + user);
            if (const std::size_t query = link.find_first_of("?#"); query != std::string::npos)
                hide(authority + query + 1, end);
        }
        std::string shown;
        for (std::size_t i = 0; i < plain.size(); ++i)
            shown += hidden[i] ? '\x01' : plain[i];
        m_shown.push_back(shown);
    }

    // A value shown as it is.
    void openScalar(const std::string& text) { m_shown.push_back(text); }

    void read(const std::string& text, int depth);

    // A finding: a secret part that a shown form holds and the text shows nowhere else.
    const std::string* leaked(const std::string& shownForm) const
    {
        std::string form = unescaped(shownForm);
        // Masks and the lengths they tell are the log's own.
        for (std::size_t at = form.find(LogMask::mask); at != std::string::npos;
             at = form.find(LogMask::mask, at)) {
            std::size_t end = at + std::strlen(LogMask::mask);
            if (form.compare(end, 2, " (") == 0) {
                const std::size_t close = form.find(')', end);
                end = close == std::string::npos ? form.size() : close + 1;
            }
            form.replace(at, end - at, "\x01");
        }
        for (const std::string& s : m_secrets) {
            if (form.find(s) == std::string::npos)
                continue;
            bool shownElsewhere = false;
            for (const std::string& open : m_shown)
                shownElsewhere = shownElsewhere || open.find(s) != std::string::npos;
            if (!shownElsewhere)
                return &s;
        }
        return nullptr;
    }

private:
    std::vector<std::string> m_secrets;
    std::vector<std::string> m_shown;
};

// Every key and value of a JSON text, duplicates included, told by whether a secret key holds it.
class Walk : public nlohmann::json_sax<Json> {
public:
    Walk(Oracle& oracle, int depth)
        : m_oracle(oracle)
        , m_depth(depth)
    {
    }

    bool null() override { return scalar("null"); }
    // A switch under a secret's name is shown: it tells that there is one, not what it is.
    bool boolean(bool v) override
    {
        if (under())
            return scalar(v ? "true" : "false");
        m_pending = false;
        m_oracle.openScalar(v ? "true" : "false");
        return true;
    }
    bool number_integer(number_integer_t v) override { return scalar(std::to_string(v)); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(std::to_string(v)); }
    bool number_float(number_float_t, const string_t& text) override { return scalar(text); }
    bool string(string_t& v) override
    {
        if (hidden())
            m_oracle.secret(v);
        else
            m_oracle.open(v, m_depth);
        return true;
    }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return open(); }
    bool key(string_t& k) override
    {
        if (under()) {
            m_oracle.secret(k);
        } else {
            m_oracle.open(k, m_depth);
            m_pending = isSecretName(k);
        }
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return false;
    }

private:
    bool under() const { return !m_stack.empty() && m_stack.back(); }
    bool hidden()
    {
        const bool h = under() || m_pending;
        m_pending = false;
        return h;
    }
    bool scalar(const std::string& text)
    {
        if (hidden())
            m_oracle.secret(text);
        else
            m_oracle.openScalar(text);
        return true;
    }
    bool open()
    {
        m_stack.push_back(hidden());
        return true;
    }
    bool close()
    {
        m_stack.pop_back();
        return true;
    }

    Oracle& m_oracle;
    int m_depth;
    std::vector<bool> m_stack;
    bool m_pending = false;
};

void Oracle::read(const std::string& text, int depth)
{
    Walk walk(*this, depth);
    Json::sax_parse(text, &walk);
}

void expectHidden(const std::string& text)
{
    Oracle oracle;
    oracle.read(text, 0);
    for (const std::string& shown : {LogMask::maskSecrets(text), LogMask::maskRequest(text),
             LogText::maskedNetwork(text), LogText::maskedRequest(text), LogText::answer(text)}) {
        if (const std::string* secret = oracle.leaked(shown)) {
            std::fprintf(
                stderr, "secret part \"%s\" shown in: %s\n", secret->c_str(), shown.c_str());
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string masked = LogMask::maskSecrets(text);
    const bool json = nlohmann::json::accept(text);
    if (LogMask::mayHoldSecret(text) && json) {
        const auto doc = nlohmann::json::parse(text, nullptr, false);
        if ((doc.is_object() || doc.is_array()) && !nlohmann::json::accept(masked))
            std::abort();
    }
    const std::string request = LogMask::maskRequest(text);
    if (!json
        && request.rfind(std::string(LogMask::mask) + " (" + std::to_string(size) + " bytes", 0)
            != 0)
        std::abort();
    for (const std::string& shown : {LogText::network(text), LogText::maskedNetwork(text),
             LogText::maskedRequest(text), LogText::answer(text), LogText::parseError(text)}) {
        if (!Utf8Text::isWellFormed(shown) || shown.size() > LogText::networkCap + 40)
            std::abort();
        for (const char c : shown) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F)
                std::abort();
        }
    }
    LogMask::withoutQueries(text);
    if (json)
        expectHidden(text);
    return 0;
}
