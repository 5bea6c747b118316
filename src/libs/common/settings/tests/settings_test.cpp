#include "settings/settings.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void write(const std::string& text)
    {
        std::ofstream(m_dir.file("conf.ini")) << text;
        Settings::load(m_dir.file("conf.ini"));
    }
    testsupport::TempDir m_dir;
};

TEST_F(SettingsTest, EnvironmentNameSplitsCamelCase)
{
    EXPECT_EQ(Settings::environmentName("ftpPasswordSuffix"), "TARSIC_FTP_PASSWORD_SUFFIX");
    EXPECT_EQ(Settings::environmentName("buryPoint"), "TARSIC_BURY_POINT");
    EXPECT_EQ(Settings::environmentName("version"), "TARSIC_VERSION");
}

TEST_F(SettingsTest, FileValuesFallbacksAndOverrides)
{
    write(R"({"version":"1.2.3","buryPoint":false,"retries":4,"host":"a.invalid"})");
    EXPECT_EQ(Settings::text("version"), "1.2.3");
    EXPECT_FALSE(Settings::flag("buryPoint", true));
    EXPECT_EQ(Settings::number("retries", 0), 4);
    EXPECT_EQ(Settings::text("missing", "fallback"), "fallback");
    EXPECT_TRUE(Settings::flag("missing", true));

    setenv("TARSIC_HOST", "b.invalid", 1);
    setenv("TARSIC_BURY_POINT", "1", 1);
    EXPECT_EQ(Settings::text("host"), "b.invalid");
    EXPECT_TRUE(Settings::flag("buryPoint", false));
    unsetenv("TARSIC_HOST");
    unsetenv("TARSIC_BURY_POINT");
}

TEST_F(SettingsTest, MissingOrBrokenFileGivesFallbacks)
{
    write("{not json");
    EXPECT_TRUE(Settings::document().is_object());
    EXPECT_EQ(Settings::text("version", "x"), "x");
    Settings::load(m_dir.file("absent.ini"));
    EXPECT_EQ(Settings::number("retries", 7), 7);
}

} // namespace
