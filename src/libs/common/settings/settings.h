#pragma once

#include "zlcommon_global.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <string>

// The SDK's settings: the JSON file "./config/conf.ini" in the folder of the running program's
// executable (read once per process, on first use; TARSIC_SETTINGS_FILE names another file)
// with environment overrides. The variable for key "ftpPasswordSuffix" is
// TARSIC_FTP_PASSWORD_SUFFIX: "TARSIC_" and the key in upper case, a "_" before each
// capital. An override always wins over the file.
class ZLCOMMON_EXPORT Settings {
public:
    static std::string text(const std::string& key, const std::string& fallback = {});
    static bool flag(const std::string& key, bool fallback);
    // A whole number within long long; any other value (1e20, 1.5, "12", an override that is
    // no decimal number of that range) gives the fallback and a log line.
    static long long number(const std::string& key, long long fallback);
    // A bound in milliseconds: number(key, fallback), a value that is not positive taking the
    // fallback and a larger one than maxBoundMs (a user's way to switch a check off) acting as
    // maxBoundMs, so that the nanoseconds it is compared in cannot overflow.
    static long long boundMs(const std::string& key, long long fallback);
    // About 24.8 days; also fits whole seconds and milliseconds into an int.
    static constexpr long long maxBoundMs = 2147483000;

    // Like text and flag, but a file value of another JSON type (a number for a text, a text
    // or number for a flag) is ignored and the fallback stays. Overrides apply as above.
    static std::string exactText(const std::string& key, const std::string& fallback = {});
    static bool exactFlag(const std::string& key, bool fallback);

    // The whole file as read (an empty object when it is missing or not JSON).
    static nlohmann::json document();

    // A host setting as the start of a service address: as it is when it names its scheme
    // ("http://" or "https://" in any case; a test server on loopback says "http://"), otherwise
    // "https://" + host. A host whose name merely begins with "http" names no scheme.
    static std::string withScheme(const std::string& host);

    // Name of the environment variable that overrides a key.
    static std::string environmentName(const std::string& key);

    // Reads the file again from another path; for tests and for hosts that keep their
    // settings elsewhere.
    static void load(const std::string& path);

    // The file that the first use reads: TARSIC_SETTINGS_FILE when set, otherwise defaultPath
    // in the application folder (the folder of the executable).
    static std::string filePath();
    static std::string applicationFolder();

    static constexpr const char* defaultPath = "config/conf.ini";
    static constexpr const char* fileVariable = "TARSIC_SETTINGS_FILE";

private:
    static const nlohmann::json& fileDocument();
    static std::mutex s_mutex;
    static nlohmann::json s_document;
    static bool s_loaded;
};
