// The usage-record upload of the core's start-up thread: it runs when the "buryPoint" setting
// allows it and not otherwise; and the end of the process ends the start-up thread's posts (the
// crash dumps', the usage records') at once, however long a silent service would hold them. Each
// case runs in a child process, as the SDK starts once per process; this program's own process
// touches no part of the SDK.

#include "childrun.h"
#include "httptestserver.h"
#include "multipartform.h"
#include "tempdir.h"
#include "testfiles.h"
#include "waituntil.h"

#include "exporttarsiccoreasync.h"
#include "http/httpttools.h"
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

// The usage records' storage grant, naming the server's "/upload" as the storage.
std::string grantReply(const testsupport::HttpTestServer& server)
{
    return nlohmann::json {{"status", {0}},
        {"data",
            {{"accessId", "id"}, {"signature", "s"}, {"expire", "0"},
                {"host", server.baseUrl() + "/upload"}, {"dir", "d/"}, {"policy", "p"}}}}
        .dump();
}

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
        const std::string auth = grantReply(server);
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

// The process ends while the start-up thread waits on a service that took the request and never
// answers (its own bounds are 10 s for the grant and 30 s for a post): the exit ends the request
// after the ending grace instead of waiting them out.
TEST(BuryPointStartupTest, TheProcessEndsWithinTheGraceWhileAStartUpPostWaitsOnASilentService)
{
    struct Case {
        const char* name;
        const char* silentPath; // the service's path that never answers
        std::size_t requests; // requests made when the silent one has arrived
    };
    const std::vector<Case> cases = {
        {"a crash dump's post", "/crashreports", 1},
        {"the usage records' grant", "/oss/ossAuthorization", 1},
        {"a usage record's post", "/upload", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string root = dir.path() + "/sdk";
        testsupport::HttpTestServer server;
        ASSERT_TRUE(server.start());
        const std::string auth = grantReply(server);
        nlohmann::json responses = nlohmann::json::array();
        responses.push_back({{"path", c.silentPath}, {"silent", true}});
        responses.push_back({{"path", "/oss/ossAuthorization"}, {"status", 200}, {"body", auth}});
        server.setScript(nlohmann::json {{"responses", responses}});
        const bool dumps = std::string(c.silentPath) == "/crashreports";
        const std::string base = server.baseUrl();
        const std::string serial = TarsicCommon().getHardWare();

        // The moment the silent request had arrived, as the child saw it (the steady clock is
        // the system's, the same in both processes).
        const std::string arrivedFile = dir.path() + "/arrived";
        const ::testing::AssertionResult child = testsupport::runInChild([&] {
            ::setenv("TARSIC_BURY_POINT", dumps ? "false" : "true", 1);
            ::setenv("TARSIC_UPLOAD_DUMP_FILE", dumps ? "true" : "false", 1);
            ::setenv("TARSIC_CRASH_COLLECTOR_HOST", base.c_str(), 1);
            ::setenv("TARSIC_STORAGE_AUTH_HOST", base.c_str(), 1);
            ::setenv("TARSIC_USAGE_RECORD_TOKEN", kToken.c_str(), 1);
            ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
            ASSERT_EQ(::mkdir((root + "/apicalled").c_str(), 0700), 0);
            ASSERT_EQ(::mkdir((root + "/dump").c_str(), 0700), 0);
            std::ofstream(root + "/apicalled/" + serial + "_2020-01-01.json")
                << "{\"APIName\":\"getVolume\"}\n";
            std::ofstream(root + "/dump/a.dmp") << "the dump";
            ASSERT_EQ(zlInit(root.c_str(), "credentials"), 0);
            ASSERT_TRUE(server.waitForRequests(c.requests, std::chrono::seconds(10)));
            std::ofstream(arrivedFile)
                << std::chrono::steady_clock::now().time_since_epoch().count();
            // The child's exit() follows: the core's end joins the start-up thread.
        });
        EXPECT_TRUE(child);
        const std::chrono::steady_clock::time_point arrived(std::chrono::steady_clock::duration(
            std::stoll(testsupport::readWholeFile(arrivedFile))));
        const auto ended = std::chrono::steady_clock::now() - arrived;
        EXPECT_LT(ended, httptTools::endingGrace + std::chrono::seconds(3))
            << std::chrono::duration_cast<std::chrono::milliseconds>(ended).count()
            << " ms from the request to the child's end";
        EXPECT_EQ(server.requests().back().path, c.silentPath);
    }
}

} // namespace
