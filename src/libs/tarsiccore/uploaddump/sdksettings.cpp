#include "uploaddump/sdksettings.h"

#include "settings/settings.h"

SdkSettings::SdkSettings()
    : m_version(Settings::exactText(versionKey, ""))
    , m_uploadDumpFile(Settings::exactFlag(uploadDumpFileKey, false))
    , m_buryPoint(Settings::exactFlag(buryPointKey, true))
{
}

const SdkSettings& SdkSettings::instance()
{
    // Never destroyed: threads of the SDK read it until the process ends.
    static const SdkSettings* settings = new SdkSettings();
    return *settings;
}
