// The usage-record upload of the core's start-up thread: it runs when the "buryPoint" setting
// allows it and not otherwise. Each case runs in a child process, as the SDK starts once per
// process; this program's own process touches no part of the SDK.

#include "childrun.h"
#include "httptestserver.h"
#include "multipartform.h"
#include "tempdir.h"
#include "testfiles.h"
#include "waituntil.h"

#include "exporttarsiccoreasync.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccommon/tarsiccommon.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kToken = "Qp3Rs8Tu1Vw6Xy0Za4Bc9De2Fg7Hi5Jk"; // 32 letters and digits

bool exists(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0;
}

TEST(BuryPointStartupTest, TheStartUpThreadUploadsOnlyWhenTheSettingAllowsIt)
{
    struct Case {
        const char* name;
        const char* buryPoint; // TARSIC_BURY_POINT, nullptr: not set (the default true)
        bool uploads;
    };
    const std::vector<Case> cases = {
        {"default", nullptr, true},
        {"allowed", "true", true},
        {"switched off", "false", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string root = dir.path() + "/sdk";
        testsupport::HttpTestServer server;
        ASSERT_TRUE(server.start());
        const std::string auth = nlohmann::json {{"status", {0}},
            {"data",
                {{"accessId", "id"}, {"signature", "s"}, {"expire", "0"},
                    {"host", server.baseUrl() + "/upload"}, {"dir", "d/"}, {"policy", "p"}}}}
                                     .dump();
        server.setScript(nlohmann::json {{"responses",
            {{{"path", "/oss/ossAuthorization"}, {"status", 200}, {"body", auth}},
                {{"path", "/upload"}, {"status", 200}, {"body", ""}}}}});
        const std::string base = server.baseUrl();
        // Named with this machine's own disk serial (empty where it cannot be read).
        const std::string serial = TarsicCommon().getHardWare();
        const std::string record = root + "/apicalled/" + serial + "_2020-01-01.json";

        const ::testing::AssertionResult child = testsupport::runInChild([&] {
            if (c.buryPoint)
                ::setenv("TARSIC_BURY_POINT", c.buryPoint, 1);
            else
                ::unsetenv("TARSIC_BURY_POINT");
            ::setenv("TARSIC_STORAGE_AUTH_HOST", base.c_str(), 1);
            ::setenv("TARSIC_USAGE_RECORD_TOKEN", kToken.c_str(), 1);
            ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
            ASSERT_EQ(::mkdir((root + "/apicalled").c_str(), 0700), 0);
            std::ofstream(record) << "{\"APIName\":\"getVolume\"}\n";
            ASSERT_EQ(zlInit(root.c_str(), "credentials"), 0);
            const std::string logFile = root + "/log/tarsiccore.log";
            const std::string done = c.uploads ? "BuryPoint::getOSSUploadBuryPointInfo end"
                                               : "getBuryPoint() return false";
            // The start-up thread runs on its own; its last line ends the wait.
            EXPECT_TRUE(testsupport::waitUntil(
                [&] {
                    SpdLogger::getSpdLog()->flush();
                    return testsupport::readWholeFile(logFile).find(done) != std::string::npos;
                },
                std::chrono::seconds(10)));
            SpdLogger::getSpdLog()->flush();
            const std::string log = testsupport::readWholeFile(logFile);
            EXPECT_EQ(log.find(kToken), std::string::npos);
            EXPECT_EQ(log.find("BuryPoint::uploadInit begin") != std::string::npos, c.uploads);
        });
        EXPECT_TRUE(child);

        int gets = 0;
        int posts = 0;
        for (const testsupport::HttpRequestRecord& r : server.requests()) {
            if (r.path == "/oss/ossAuthorization") {
                ++gets;
                EXPECT_EQ(r.header("token"), kToken);
            } else if (r.path == "/upload") {
                ++posts;
            }
        }
        EXPECT_EQ(gets, c.uploads ? 1 : 0);
        EXPECT_EQ(posts, c.uploads ? 1 : 0);
        EXPECT_EQ(exists(record), !c.uploads);
    }
}

} // namespace
