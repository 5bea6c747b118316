#include "ftp/ftpclient.h"

#include "callbackrecorder.h"
#include "ftpservertest.h"
#include "ftptestserver.h"
#include "tempdir.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* suffix = "Tq7#xZ!2k";
const std::string serialNumber = "TS-0042-FAULTS01";
const std::string password = std::string("FAULTS01") + suffix;

// An FTP server that dies in the middle of a transfer: the transfer ends in one failure
// answer on the caller's thread, leaves no thread behind and no half file in place of the
// earlier one, and the same client works with the next server.
class FtpServerKilledTest : public testsupport::FtpServerTest {
protected:
    FtpServerKilledTest()
        : FtpServerTest(serialNumber, password)
    {
    }
    static void SetUpTestSuite() { setenv("TARSIC_FTP_PASSWORD_SUFFIX", suffix, 1); }
};

} // namespace

TEST_F(FtpServerKilledTest, InTheMiddleOfAPutAndOfAGet)
{
    const std::string source = local() + "/big.bin";
    testsupport::writeRandomFile(source, 256 * 1024 * 1024, 7);
    const std::string sourceDigest = testsupport::md5OfFile(source);
    const std::string target = local() + "/target.bin";
    testsupport::writeRandomFile(target, 1000, 8);
    const std::string targetDigest = testsupport::md5OfFile(target);

    FtpClient client;
    ASSERT_EQ(client.connect(param("", "")), 0);
    for (const bool upload : {true, false}) {
        SCOPED_TRACE(upload ? "put" : "get");
        if (!upload) { // the file to fetch, from a fresh server
            startServer();
            testsupport::CallbackRecorder seed;
            client.put(param("/whole.bin", source), seed.callback());
            ASSERT_EQ(seed.count(), 1u);
            ASSERT_EQ(seed.at(0).code, 0) << seed.at(0).text;
        }
        const std::size_t threadsBefore = testsupport::processThreadNames().size();
        std::atomic<bool> done {false};
        std::atomic<bool> killed {false};
        std::thread killer([&] {
            while (!done) {
                const ns::Progress p
                    = upload ? client.getUploadProgress() : client.getDownloadProgress();
                if (p.m_curBytes > 0) {
                    m_server->stop();
                    killed = true;
                    return;
                }
                std::this_thread::sleep_for(200us);
            }
        });
        testsupport::CallbackRecorder answer;
        if (upload)
            client.put(param("/stopped.bin", source), answer.callback());
        else
            client.get(param("/whole.bin", target), answer.callback());
        done = true;
        killer.join();
        ASSERT_TRUE(killed) << "the transfer ended before the server could be stopped";
        ASSERT_EQ(answer.count(), 1u);
        EXPECT_NE(answer.at(0).code, 0);
        EXPECT_FALSE(answer.at(0).text.empty());
        EXPECT_EQ(answer.at(0).thread, std::this_thread::get_id());
        EXPECT_TRUE(answer.staysAt(1, 100ms)); // time for an answer too many
        EXPECT_EQ(testsupport::processThreadNames().size(), threadsBefore);
    }
    EXPECT_EQ(testsupport::md5OfFile(source), sourceDigest) << "the upload changed its source";
    EXPECT_EQ(testsupport::md5OfFile(target), targetDigest)
        << "a broken download replaced the earlier file";
    EXPECT_TRUE(testsupport::sideFilesBelow(fs::path(target).parent_path()).empty());

    // The next server serves the same client at once.
    startServer();
    testsupport::CallbackRecorder again;
    client.get(param("/whole.bin", target), again.callback());
    ASSERT_EQ(again.count(), 1u);
    EXPECT_EQ(again.at(0).code, 0) << again.at(0).text;
    EXPECT_EQ(testsupport::md5OfFile(target), sourceDigest);
}
