#include "settings/settings.h"

#include "spdlogger/spdlogger.h"
#include "tempdir.h"
#include "testfiles.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <fstream>
#include <vector>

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

// The bounds of the FTP transfers and the discovery window: above the cap a value acts as the
// cap (1e13 ms overflowed the nanoseconds it is compared in), and one that is not positive as
// the default.
TEST_F(SettingsTest, BoundsTakeAtMostTheCap)
{
    struct Case {
        const char* file;
        long long expected;
    };
    const std::vector<Case> cases = {
        {R"({"b":1500})", 1500},
        {R"({"b":2147483000})", Settings::maxBoundMs},
        {R"({"b":2147483001})", Settings::maxBoundMs},
        {R"({"b":10000000000000})", Settings::maxBoundMs},
        {R"({"b":9223372036854775807})", Settings::maxBoundMs},
        {R"({"b":0})", 77},
        {R"({"b":-5})", 77},
        {R"({})", 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file);
        EXPECT_EQ(Settings::boundMs("b", 77), c.expected);
    }
    setenv("TARSIC_B", "10000000000000", 1);
    EXPECT_EQ(Settings::boundMs("b", 77), Settings::maxBoundMs);
    unsetenv("TARSIC_B");
}

// A value that is no whole number within long long is checked before any conversion (1e20 once
// became the lowest number, which made a bound end every wait at once): it gives the default and
// says so in the log; the bound's cap stays for whole numbers in range.
TEST_F(SettingsTest, NoWholeNumberInRangeGivesTheDefaultAndALogLine)
{
    struct Case {
        const char* value; // in the file, or the override's text
        bool override;
        long long number;
        long long bound;
    };
    const long long lowest = -9223372036854775807LL - 1;
    const std::vector<Case> cases = {
        {"1e20", false, 77, 77},
        {"-1e20", false, 77, 77},
        {"1.5", false, 77, 77},
        {R"("12")", false, 77, 77},
        {"true", false, 77, 77},
        {"null", false, 77, 77},
        {"18446744073709551615", false, 77, 77},
        {"123456789012345678901234567890", false, 77, 77},
        {"9223372036854775808.0", false, 77, 77},
        {"-9223372036854775808.0", false, lowest, 77},
        {"9223372036854775807", false, 9223372036854775807LL, Settings::maxBoundMs},
        {"2.5e3", false, 2500, 2500},
        {"1e20", true, 77, 77},
        {"99999999999999999999", true, 77, 77},
        {"12ms", true, 77, 77},
        {"", true, 77, 77},
        {"9223372036854775807", true, 9223372036854775807LL, Settings::maxBoundMs},
    };
    const std::string log = m_dir.file("settings.log");
    ASSERT_TRUE(SpdLogger::init(log, 1, 1, LogLevel::Info, {}, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.override ? "TARSIC_B=" : "file: ") + c.value);
        if (c.override) {
            write("{}");
            setenv("TARSIC_B", c.value, 1);
        } else {
            write(std::string(R"({"b":)") + c.value + "}");
        }
        const std::size_t linesBefore
            = testsupport::occurrences(testsupport::readWholeFile(log), "setting b: ");
        EXPECT_EQ(Settings::number("b", 77), c.number);
        EXPECT_EQ(Settings::boundMs("b", 77), c.bound);
        const bool refused = c.number == 77;
        EXPECT_EQ(
            testsupport::occurrences(testsupport::readWholeFile(log), "setting b: ") - linesBefore,
            refused ? 2u : 0u);
        unsetenv("TARSIC_B");
    }
    const std::string text = testsupport::readWholeFile(log);
    EXPECT_NE(text.find("setting b: 1e+20 is no whole number from -9223372036854775808 to "
                        "9223372036854775807, 77 is used"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("setting b: a value of type string is no whole number"), std::string::npos);
    EXPECT_NE(text.find("setting b: the value of TARSIC_B is no whole number"), std::string::npos);
    spdlog::drop(SpdLogger::loggerName);
}

TEST_F(SettingsTest, ExactReadersIgnoreValuesOfAnotherType)
{
    write(R"({"version":3,"uploadDumpFile":"true","buryPoint":1,"name":"n","on":false})");
    EXPECT_EQ(Settings::exactText("version", "d"), "d");
    EXPECT_FALSE(Settings::exactFlag("uploadDumpFile", false));
    EXPECT_TRUE(Settings::exactFlag("buryPoint", true));
    EXPECT_FALSE(Settings::exactFlag("buryPoint", false));
    EXPECT_EQ(Settings::exactText("name"), "n");
    EXPECT_FALSE(Settings::exactFlag("on", true));
    // The loose readers keep their wider reading.
    EXPECT_EQ(Settings::text("version"), "3");
    EXPECT_TRUE(Settings::flag("buryPoint", false));

    setenv("TARSIC_VERSION", "9.9", 1);
    setenv("TARSIC_UPLOAD_DUMP_FILE", "true", 1);
    EXPECT_EQ(Settings::exactText("version"), "9.9");
    EXPECT_TRUE(Settings::exactFlag("uploadDumpFile", false));
    unsetenv("TARSIC_VERSION");
    unsetenv("TARSIC_UPLOAD_DUMP_FILE");
}

} // namespace

namespace {

// The file sits beside the running program, not in the working folder; the variable names
// another one.
TEST(SettingsFileLocation, BesideTheExecutableUnlessNamed)
{
    unsetenv(Settings::fileVariable);
    const std::string folder = Settings::applicationFolder();
    EXPECT_TRUE(std::ifstream(folder + "/zlcommon_settings_test").good()) << folder;
    EXPECT_EQ(Settings::filePath(), folder + "/config/conf.ini");
    setenv(Settings::fileVariable, "/elsewhere/my.ini", 1);
    EXPECT_EQ(Settings::filePath(), "/elsewhere/my.ini");
    unsetenv(Settings::fileVariable);
}

} // namespace

namespace {

TEST(SettingsHostValues, SchemeAddedUnlessNamed)
{
    // Only a leading "http://" or "https://" names a scheme; a host whose name begins with the
    // letters "http" is a host like any other and goes over TLS.
    struct Case {
        const char* host;
        const char* url;
    };
    const std::vector<Case> cases = {
        {"api.tarsic.invalid", "https://api.tarsic.invalid"},
        {"download.tarsic.invalid", "https://download.tarsic.invalid"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://x", "http://x"},
        {"https://x.invalid", "https://x.invalid"},
        {"HTTPS://x", "HTTPS://x"},
        {"Http://x", "Http://x"},
        {"httpsapi.example.com", "https://httpsapi.example.com"},
        {"httpapi.example.com", "https://httpapi.example.com"},
        {"httpx", "https://httpx"},
        {"http:/x", "https://http:/x"},
        {"https:x", "https://https:x"},
        {"x", "https://x"},
        {"", "https://"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(Settings::withScheme(c.host), c.url);
    }
}

} // namespace
