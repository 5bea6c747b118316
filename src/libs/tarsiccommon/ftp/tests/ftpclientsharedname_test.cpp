// Downloads and listings of runs that share a local folder: two downloads to one local name
// each write a file of their own, and the name ends as the whole file of one that answered 0;
// a listing needs nothing of the local disk, so a full disk neither empties it nor leaves
// anything behind, while a download into that disk fails with its code.
#include "ftp/ftpclient.h"

#include "callbackrecorder.h"
#include "ftpservertest.h"
#include "fulldisk.h"
#include "testfiles.h"
#include "together.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* suffix = "Vb4!pQ8rT";
const std::string serialNumber = "TS-0042-SAMENAME";

class FtpSharedNameTest : public testsupport::FtpServerTest {
protected:
    FtpSharedNameTest()
        : FtpServerTest(serialNumber, testsupport::terminalFtpPassword(serialNumber, suffix))
    {
    }
    static void SetUpTestSuite() { setenv("TARSIC_FTP_PASSWORD_SUFFIX", suffix, 1); }

    std::vector<std::string> localNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(local()))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

} // namespace

TEST_F(FtpSharedNameTest, TwoDownloadsToOneNameNeverMixTheirBytes)
{
    // Two different files of one size: a mix of the two is neither of them.
    const std::size_t size = 24 * 1024 * 1024;
    const std::string names[2] = {"first.bin", "second.bin"};
    std::string digests[2];
    for (int i = 0; i < 2; ++i) {
        testsupport::writeRandomFile(root() + "/" + names[i], size, 100 + i);
        digests[i] = testsupport::md5OfFile(root() + "/" + names[i]);
    }
    const std::string target = local() + "/shared.bin";
    FtpClient clients[2];
    for (FtpClient& client : clients)
        ASSERT_EQ(client.connect(param("", "")), 0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        testsupport::CallbackRecorder answers[2];
        testsupport::runTogether(2,
            [&](int i) { clients[i].get(param("/" + names[i], target), answers[i].callback()); });
        const std::string got = testsupport::md5OfFile(target);
        bool ownBytes = false;
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(answers[i].count(), 1u);
            EXPECT_EQ(answers[i].at(0).code, 0) << answers[i].at(0).text;
            ownBytes = ownBytes || (answers[i].at(0).code == 0 && got == digests[i]);
        }
        EXPECT_TRUE(ownBytes) << "the file holds bytes of neither download whole";
        EXPECT_EQ(localNames(), std::vector<std::string> {"shared.bin"}) << "a side file stayed";
    }
}

TEST_F(FtpSharedNameTest, AListingOnAFullDiskIsWholeAndADownloadThereFails)
{
    fs::create_directories(root() + "/logs");
    const std::map<std::string, std::int64_t> served = {{"a.log", 3000}, {"b.log", 70000}};
    for (const auto& [name, bytes] : served)
        testsupport::writeRandomFile(root() + "/logs/" + name, bytes, 7);
    const std::string folder = local();
    const auto run
        = testsupport::runOnFullDisk(64 * 1024, folder, [&](testsupport::FullDisk& disk) {
              ASSERT_TRUE(disk.fill());
              FtpClient client;
              ns::FileInfos files;
              EXPECT_EQ(client.listFiles(param("logs", folder), files), 0);
              std::map<std::string, std::int64_t> listed;
              for (const ns::FileInfo& f : files.fileInfos)
                  listed[f.name] = f.size;
              EXPECT_EQ(listed, served);
              EXPECT_EQ(client.getFileLists(param("logs", folder)).fileInfos.size(), 2u);

              ASSERT_EQ(client.connect(param("", "")), 0);
              testsupport::CallbackRecorder answer;
              client.get(param("/logs/b.log", folder + "/b.log"), answer.callback());
              ASSERT_EQ(answer.count(), 1u);
              EXPECT_EQ(answer.at(0).code, ERR_CURL_WRITE_ERROR) << answer.at(0).text;
              EXPECT_EQ(localNames(), std::vector<std::string> {"filler"});
          });
    if (run.skipped)
        GTEST_SKIP() << run.reason;
    EXPECT_TRUE(run.result);
}
