// The removal of a half file on a terminal's FTP server (pyftpdlib): a terminal that carries out
// its DELE late gets as long as the FTP stall bound, and a stop ends the wait.
#include "updatehelper/remotecleanup.h"

#include "ftptestserver.h"
#include "sdktestenvironment.h"
#include "tempdir.h"
#include "testfiles.h"
#include "waituntil.h"

#include "ftp/ftpclient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

auto& environment = testsupport::SdkTestEnvironment::install("remotecleanup.log");

constexpr const char* kPassword = "half-file-password";

TEST(RemoteCleanup, ALateDeleteIsAwaitedUpToTheStallBoundAndAStopEndsTheWait)
{
    // A stall bound above the terminal's delay, which is above the old fixed 10 s.
    ::setenv("TARSIC_FTP_STALL_TIMEOUT_MS", "25000", 1);
    struct Case {
        const char* name;
        bool stopped; // a stop comes once the terminal has begun its late DELE
    };
    for (const Case& c :
        {Case {"a DELE answered 15 s late", false}, Case {"a stop while the DELE waits", true}}) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string root = dir.path() + "/ftp";
        fs::create_directories(root);
        testsupport::writeRandomFile(root + "/half.tupak", 4096, 3);
        testsupport::FtpTestServer server(root, kPassword, "supervisor");
        server.setLateDelete(15);
        ASSERT_TRUE(server.start());
        ns::FtpParam parameters;
        parameters.hostIp = "127.0.0.1";
        parameters.port = server.port();
        parameters.username = "supervisor";
        parameters.remotePath = "/half.tupak";

        std::atomic<bool> stop {false};
        std::thread stopper;
        if (c.stopped)
            stopper = std::thread([&] {
                if (testsupport::waitUntil([&] { return server.deletingLate(); }, 10s))
                    stop = true;
            });
        const bool removed
            = remotecleanup::removeRemoteFile(parameters, kPassword, [&] { return stop.load(); });
        const bool answeredBeforeTheEnd = server.lateDeleteAnswered();
        if (stopper.joinable())
            stopper.join();
        EXPECT_TRUE(server.deletingLate());
        if (c.stopped) {
            EXPECT_TRUE(stop.load());
            EXPECT_FALSE(removed);
            EXPECT_FALSE(answeredBeforeTheEnd) << "the wait ended before the terminal answered";
        } else {
            EXPECT_TRUE(removed);
            EXPECT_TRUE(answeredBeforeTheEnd);
            EXPECT_FALSE(fs::exists(root + "/half.tupak"));
        }
    }
    ::unsetenv("TARSIC_FTP_STALL_TIMEOUT_MS");
}

} // namespace
