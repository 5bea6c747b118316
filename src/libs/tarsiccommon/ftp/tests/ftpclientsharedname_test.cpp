// Downloads and listings of runs that share a local folder: two downloads to one local name
// each write a file of their own, and the name ends as the whole file of one that answered 0;
// the files of downloads killed on the way are removed by the next download to the name, while
// one that still runs in another process keeps its own; a listing needs nothing of the local
// disk, so a full disk neither empties it nor leaves anything behind, while a download into
// that disk fails with its code.
#include "ftp/ftpclient.h"

#include "callbackrecorder.h"
#include "childprocess.h"
#include "ftpservertest.h"
#include "fulldisk.h"
#include "testfiles.h"
#include "together.h"
#include "waituntil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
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

// Three downloads killed (SIGKILL) while they write, as a host restarted during its downloads:
// their side files hold most of a file each, and the next download to the name removes them
// and only them, not the side file of a download that is still running in another process.
TEST_F(FtpSharedNameTest, TheNextDownloadRemovesWhatKilledDownloadsLeft)
{
    const std::size_t size = 8 * 1024 * 1024;
    testsupport::writeRandomFile(root() + "/big.bin", size, 9);
    const std::string digest = testsupport::md5OfFile(root() + "/big.bin");
    const std::string target = local() + "/big.bin";
    // A slow terminal: a download from it takes some 16 s.
    testsupport::FtpTestServer slow(root(), m_password);
    slow.setRateLimit(512 * 1024);
    ASSERT_TRUE(slow.start());
    ns::FtpParam slowParam = param("/big.bin", target);
    slowParam.port = slow.port();

    const auto sideFiles = [&] {
        std::map<std::string, std::uintmax_t> sizes;
        for (const std::string& path : testsupport::sideFilesBelow(local())) {
            std::error_code error;
            sizes[path] = fs::file_size(path, error);
        }
        return sizes;
    };
    // Forked before this process starts a thread of its own.
    const auto download = [&](testsupport::ChildProcess& child) {
        ASSERT_TRUE(child.startForked([&] {
            FtpClient client;
            if (client.connect(slowParam) != 0)
                ::_exit(3);
            client.get(slowParam, [](unsigned short, const char*) {});
        }));
    };
    // Each of count side files has this many bytes at least.
    const auto writing = [&](std::size_t count, std::uintmax_t bytes) {
        return testsupport::waitUntil(
            [&] {
                const auto now = sideFiles();
                std::size_t n = 0;
                for (const auto& entry : now)
                    n += entry.second >= bytes ? 1 : 0;
                return n >= count;
            },
            std::chrono::seconds(30));
    };

    testsupport::ChildProcess live;
    download(live);
    ASSERT_TRUE(writing(1, 1)) << "the live download wrote nothing";
    const std::string liveSide = sideFiles().begin()->first;
    struct stat liveBefore { };
    ASSERT_EQ(::stat(liveSide.c_str(), &liveBefore), 0);

    testsupport::ChildProcess killed[3];
    for (auto& child : killed)
        download(child);
    ASSERT_TRUE(writing(4, 256 * 1024)) << "the downloads wrote too little";
    for (auto& child : killed)
        child.kill();
    const auto left = sideFiles();
    ASSERT_EQ(left.size(), 4u);
    for (const auto& [path, bytes] : left)
        EXPECT_LT(bytes, size) << path << " is whole: the download was not killed on its way";

    FtpClient client;
    ASSERT_EQ(client.connect(param("", "")), 0);
    testsupport::CallbackRecorder answer;
    client.get(param("/big.bin", target), answer.callback());
    ASSERT_EQ(answer.count(), 1u);
    EXPECT_EQ(answer.at(0).code, 0) << answer.at(0).text;
    EXPECT_EQ(testsupport::md5OfFile(target), digest);
    const auto after = sideFiles();
    ASSERT_EQ(after.size(), 1u) << "side files of killed downloads stayed";
    EXPECT_EQ(after.begin()->first, liveSide);
    struct stat liveAfter { };
    ASSERT_EQ(::stat(liveSide.c_str(), &liveAfter), 0);
    EXPECT_EQ(liveAfter.st_ino, liveBefore.st_ino);
    EXPECT_TRUE(live.running()) << "the live download ended before the check";
    live.kill();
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
