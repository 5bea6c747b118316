/*
 * Looks up settings by key, first in an environment variable named after the key and then in a
 * JSON file, and falls back to the caller's value. The file is read once, on first use or by
 * load(), into a document that all threads share under one mutex. The typed readers work on a copy
 * of it. The plain readers convert between types where they can, while the exact ones take a file
 * value only if it has the right type.
 */
#include "settings.h"

#include "spdlogger/spdlogger.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>

// Guards s_document and s_loaded.
std::mutex Settings::s_mutex;
nlohmann::json Settings::s_document = nlohmann::json::object();
bool Settings::s_loaded = false;

namespace {

nlohmann::json readDocument(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nlohmann::json::object();
    // With false as the last argument a syntax error throws nothing; it gives a discarded value,
    // which is no object and so ends as an empty document.
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    return doc.is_object() ? doc : nlohmann::json::object();
}

const char* overrideOf(const std::string& key)
{
    // A variable that is set but empty is not null, so it still overrides the file.
    return std::getenv(Settings::environmentName(key).c_str());
}

// A JSON number that is a whole number within long long, checked before it is converted (a
// conversion out of range is undefined: 1e20 came out as the lowest number).
std::optional<long long> wholeNumber(const nlohmann::json& value)
{
    // Must come before the integer test, which is true for unsigned numbers as well and would let
    // 2^63 through.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        return n <= static_cast<std::uint64_t>(LLONG_MAX) ? std::optional<long long>(n)
                                                          : std::nullopt;
    }
    if (value.is_number_integer())
        return value.get<long long>();
    if (!value.is_number_float())
        return std::nullopt;
    // -2^63 is the lowest long long; 2^63, the first double past the range, is not one.
    constexpr double bound = 9223372036854775808.0;
    const double d = value.get<double>();
    // 3.0 passes as 3, while 2.5 and 1e20 are refused.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -bound || d >= bound)
        return std::nullopt;
    return static_cast<long long>(d);
}

long long refused(const std::string& key, const std::string& what, long long fallback)
{
    TLOG_WARN("setting {}: {} is no whole number from {} to {}, {} is used", key, what, LLONG_MIN,
        LLONG_MAX, fallback);
    return fallback;
}

} // namespace

std::string Settings::applicationFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminating NUL, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    const std::string executable(path, static_cast<std::size_t>(n));
    const auto slash = executable.rfind('/');
    // "/opt/app/tool" gives "/opt/app", and "/tool" gives "/" instead of an empty string.
    return slash == std::string::npos || slash == 0 ? std::string(slash == 0 ? "/" : ".")
                                                    : executable.substr(0, slash);
}

std::string Settings::filePath()
{
    // Here an empty variable counts as not set.
    if (const char* path = std::getenv(fileVariable); path && *path)
        return path;
    const std::string folder = applicationFolder();
    return (folder == "/" ? std::string() : folder) + "/" + defaultPath;
}

std::string Settings::withScheme(const std::string& host)
{
    const auto startsWith = [&host](const std::string& scheme) {
        if (host.size() < scheme.size())
            return false;
        // The schemes are given in lower case, so only the host's letters are lowered. The cast is
        // needed because tolower is undefined for negative values.
        for (std::size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(host[i])) != scheme[i])
                return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://") ? host : "https://" + host;
}

std::string Settings::environmentName(const std::string& key)
{
    std::string name = "TARSIC_";
    for (size_t i = 0; i < key.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(key[i]);
        // An underscore goes before a capital that follows a non-capital: rsaPublicKey becomes
        // TARSIC_RSA_PUBLIC_KEY, and a run such as URL stays together.
        if (std::isupper(c) && i > 0 && !std::isupper(static_cast<unsigned char>(key[i - 1])))
            name += '_';
        name += static_cast<char>(std::toupper(c));
    }
    return name;
}

void Settings::load(const std::string& path)
{
    // The file is read before the lock is taken, so readers do not wait for the disk.
    nlohmann::json doc = readDocument(path);
    std::lock_guard<std::mutex> lock(s_mutex);
    s_document = std::move(doc);
    // Set even if the file was missing, so that a later lookup does not replace the document with
    // the default file.
    s_loaded = true;
}

const nlohmann::json& Settings::fileDocument()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_loaded) {
        s_document = readDocument(filePath());
        s_loaded = true;
    }
    return s_document;
}

nlohmann::json Settings::document()
{
    // This call takes and releases the mutex itself. Locking before it would deadlock, as
    // std::mutex is not recursive. The copy is then made under the lock.
    const nlohmann::json& doc = fileDocument();
    std::lock_guard<std::mutex> lock(s_mutex);
    return doc;
}

std::string Settings::text(const std::string& key, const std::string& fallback)
{
    if (const char* value = overrideOf(key))
        return value;
    const nlohmann::json doc = document();
    auto it = doc.find(key);
    if (it == doc.end())
        return fallback;
    // Other types come back as their JSON text: 5 as "5", null as "null".
    return it->is_string() ? it->get<std::string>() : it->dump();
}

bool Settings::flag(const std::string& key, bool fallback)
{
    if (const char* value = overrideOf(key)) {
        const std::string v = value;
        // Any other value, an empty one included, means false and not the fallback.
        return v == "1" || v == "true" || v == "TRUE" || v == "True";
    }
    const nlohmann::json doc = document();
    auto it = doc.find(key);
    // A text such as "true" in the file is not converted and gives the fallback.
    if (it == doc.end() || !(it->is_boolean() || it->is_number()))
        return fallback;
    return it->is_boolean() ? it->get<bool>() : it->get<double>() != 0;
}

long long Settings::number(const std::string& key, long long fallback)
{
    if (const char* value = overrideOf(key)) {
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // be taken for a new one.
        errno = 0;
        const long long v = std::strtoll(value, &end, 10);
        // Refuses a value without digits, one with a rest such as "12ms", and one out of range.
        if (end == value || *end != '\0' || errno == ERANGE)
            return refused(key, "the value of " + environmentName(key), fallback);
        return v;
    }
    const nlohmann::json doc = document();
    auto it = doc.find(key);
    if (it == doc.end())
        return fallback;
    if (const std::optional<long long> v = wholeNumber(*it))
        return *v;
    // A number is shown as read; a text is not (it may be anything).
    return refused(key,
        it->is_number() ? it->dump() : "a value of type " + std::string(it->type_name()), fallback);
}

long long Settings::boundMs(const std::string& key, long long fallback)
{
    const long long value = number(key, fallback);
    // Zero and negative values do not mean "no limit"; they give the fallback.
    if (value <= 0)
        return fallback;
    return value < maxBoundMs ? value : maxBoundMs;
}

std::string Settings::exactText(const std::string& key, const std::string& fallback)
{
    if (const char* value = overrideOf(key))
        return value;
    const nlohmann::json doc = document();
    auto it = doc.find(key);
    return it != doc.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool Settings::exactFlag(const std::string& key, bool fallback)
{
    // The strict type rule applies to the file alone, since an environment value is always text.
    if (overrideOf(key))
        return flag(key, fallback);
    const nlohmann::json doc = document();
    auto it = doc.find(key);
    // A 1 in the file gives the fallback here, but true in flag().
    return it != doc.end() && it->is_boolean() ? it->get<bool>() : fallback;
}
