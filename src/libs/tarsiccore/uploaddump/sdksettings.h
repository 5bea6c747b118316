#pragma once

#include "tarsiccore_global.h"

#include <string>

// The three values of the settings file that start-up and the crash reports read, taken once
// per process from Settings ("./config/conf.ini" beside the executable, and its environment
// overrides) on first use and never read again. A value of another JSON type than its own leaves
// the default.
class TARSIC_EXPORT SdkSettings {
public:
    static const SdkSettings& instance();

    // The host application's version, written into crash side files and crash reports.
    std::string version() const { return m_version; }
    // Post crash dumps to the crash collectors (at the next start).
    bool uploadDumpFile() const { return m_uploadDumpFile; }
    // Run the usage-record upload at start-up.
    bool buryPoint() const { return m_buryPoint; }

    static constexpr const char* versionKey = "version";
    static constexpr const char* uploadDumpFileKey = "uploadDumpFile";
    static constexpr const char* buryPointKey = "buryPoint";

private:
    SdkSettings();

    std::string m_version;
    bool m_uploadDumpFile = false;
    bool m_buryPoint = true;
};
