/*
 * Runs FtpClient against a local FTP server that serves a folder on disk, and checks the FtpHelper
 * pool without any server. A typical test writes a random file, transfers it through the client
 * and compares MD5 sums between the local folder and the server's folder. Results arrive through a
 * callback that into() stores in an Answer. The client derives its password from the serial number
 * and an environment setting, so that setting must be in place before a log-in, and the server is
 * given the password built from the same suffix.
 */
#include "ftp/ftpclient.h"
#include "ftp/ftphelper.h"
#include "spdlogger/spdlogger.h"

#include "callbackrecorder.h"
#include "forgedpeertext.h"
#include "ftpservertest.h"
#include "ftptestserver.h"
#include "tempdir.h"
#include "testfiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The test's own password suffix, through the setting, as a deployment would configure it.
constexpr const char* suffix = "Tq7#xZ!2k";
// Only the last eight characters, EFGH9876, enter the password, so a second terminal in these
// tests needs a serial number that differs there.
const std::string serialNumber = "TS-0042-ABCDEFGH9876";

std::string passwordFor(const std::string& sn)
{
    return testsupport::terminalFtpPassword(sn, suffix);
}

using testsupport::writeRandomFile;
const auto md5Of = testsupport::md5OfFile;

// The code starts at 0xFFFF because 0 means success: a callback that was never made cannot pass
// for a good transfer. The call count lets a test check that exactly one answer came.
struct Answer {
    unsigned short code = 0xFFFF;
    std::string text;
    int calls = 0;
};

// The returned callback keeps a reference, so the Answer must outlive the transfer. A local one
// does, because get and put answer before they return.
std::function<void(unsigned short, const char*)> into(Answer& a)
{
    return [&a](unsigned short code, const char* text) {
        a.code = code;
        // Building a std::string from a null pointer is undefined, so a null text is stored as an
        // empty one.
        a.text = text ? text : "";
        ++a.calls;
    };
}

class FtpClientTest : public testsupport::FtpServerTest {
protected:
    FtpClientTest()
        : FtpServerTest(serialNumber, passwordFor(serialNumber))
    {
    }
    // Runs once before the first test of the suite, so each client made in it finds the suffix
    // that passwordFor used for the server. The last argument, 1, replaces a value already in the
    // environment.
    static void SetUpTestSuite() { setenv("TARSIC_FTP_PASSWORD_SUFFIX", suffix, 1); }
};

} // namespace

TEST(FtpPassword, LastEightCharactersOfTheSerialNumberAndTheSuffix)
{
    // This test does not use the fixture, so it sets the suffix itself and also passes when run
    // alone.
    setenv("TARSIC_FTP_PASSWORD_SUFFIX", suffix, 1);
    // The rows cover a serial number longer than eight characters (cut to its end), shorter ones
    // (filled with zeros on the left, so 12345 gives 00012345) and one of exactly eight, which
    // stays as it is.
    const struct {
        std::string sn;
        std::string expected;
    } rows[] = {
        {"ABCD12345678", std::string("12345678") + suffix},
        {"12345", std::string("00012345") + suffix},
        {"", std::string("00000000") + suffix},
        {"87654321", std::string("87654321") + suffix},
    };
    TarsicCommon common;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sn);
        EXPECT_EQ(common.getFtpPassword(row.sn), row.expected);
        // Eight characters of the serial number and nine of the suffix make 17, whatever the
        // length of the serial number.
        EXPECT_EQ(common.getFtpPassword(row.sn).size(), 17u);
    }
}

TEST_F(FtpClientTest, PutIntoNewNestedFolderGetBackAndList)
{
    FtpClient client;
    ASSERT_EQ(client.connect(param("", "")), 0);
    EXPECT_EQ(client.connect(param("", "")), 0) << "a second connect is a no-op";

    const std::string source = local() + "/clip.bin";
    // 3 * 1024 * 1024 + 17 is 3145745 bytes: enough for many buffers, with a short last one, so a
    // lost or padded tail would change both the size and the MD5 sum.
    writeRandomFile(source, 3 * 1024 * 1024 + 17, 1);
    writeRandomFile(local() + "/small.txt", 2048, 2);

    Answer put;
    const ns::FtpParam up = param("/media/new/deeper/clip.bin", source);
    client.put(up, into(put));
    ASSERT_EQ(put.calls, 1);
    ASSERT_EQ(put.code, 0) << put.text;
    // The success text is the parameter record, compact, and reads back.
    ns::FtpParam reported;
    ns::from_json(nlohmann::json::parse(put.text), reported);
    EXPECT_EQ(reported.remotePath, up.remotePath);
    EXPECT_EQ(reported.localPath, up.localPath);
    // Compact JSON puts no blanks between its tokens. The check also relies on the paths in the
    // record having none, so keep blanks out of the names used here.
    EXPECT_EQ(put.text.find(' '), std::string::npos);
    EXPECT_EQ(md5Of(root() + "/media/new/deeper/clip.bin"), md5Of(source));
    const ns::Progress upProgress = client.getUploadProgress();
    EXPECT_EQ(upProgress.m_curBytes, static_cast<std::int64_t>(fs::file_size(source)));
    EXPECT_EQ(upProgress.m_totalBytes, 0) << "the upload does not announce its size";

    Answer second;
    client.put(param("/media/new/deeper/small.txt", local() + "/small.txt"), into(second));
    ASSERT_EQ(second.code, 0) << second.text;
    // Made directly on the server's disk, this gives the listing a folder that it has to leave
    // out: two files are expected from three entries.
    fs::create_directories(root() + "/media/new/deeper/folder");

    Answer get;
    const std::string back = local() + "/back.bin";
    client.get(param("/media/new/deeper/clip.bin", back), into(get));
    ASSERT_EQ(get.calls, 1);
    EXPECT_EQ(get.code, 0);
    EXPECT_EQ(get.text, "Success");
    EXPECT_EQ(md5Of(back), md5Of(source));
    EXPECT_TRUE(testsupport::sideFilesBelow(local()).empty());
    const ns::Progress downProgress = client.getDownloadProgress();
    EXPECT_EQ(downProgress.m_curBytes, static_cast<std::int64_t>(fs::file_size(source)));
    EXPECT_EQ(downProgress.m_totalBytes, static_cast<std::int64_t>(fs::file_size(source)));

    // The listing logs in as "admin" whatever user the record names; folders are left out.
    ns::FtpParam listing = param("media/new/deeper", local());
    listing.username = "somebody-else";
    const ns::FileInfos files = client.getFileLists(listing);
    ASSERT_EQ(files.fileInfos.size(), 2u);
    // Sizes are looked up by name, so the test does not depend on the order in which the server
    // lists the files.
    std::map<std::string, int> sizes;
    for (const auto& f : files.fileInfos)
        sizes[f.name] = f.size;
    EXPECT_EQ(sizes["clip.bin"], 3 * 1024 * 1024 + 17);
    EXPECT_EQ(sizes["small.txt"], 2048);
    // The listing is kept in memory: nothing of it is left in the local folder.
    EXPECT_FALSE(fs::exists(local() + "/filelist.txt"));
    EXPECT_FALSE(fs::exists(local() + "/filelistresult.txt"));
    ns::FileInfos same;
    EXPECT_EQ(client.listFiles(listing, same), 0);
    EXPECT_EQ(same.fileInfos.size(), 2u);
    ns::FileInfos none;
    EXPECT_EQ(
        client.listFiles(param("media/not-there", local()), none), ERR_CURL_REMOTE_ACCESS_DENIED);
    EXPECT_TRUE(none.fileInfos.empty());
    client.closeFtp();
}

// A client that is logged in to one terminal and is asked for another (another address or
// port, user or serial number and so password) logs in to the one asked for, and its transfers
// reach that terminal; asked for the first again, it goes back.
TEST_F(FtpClientTest, ConnectToAnotherTerminalLogsInThere)
{
    // Differs from the fixture's serial number within the last eight characters (VUTS5432 against
    // EFGH9876), so the two servers expect different passwords and a log-in with the wrong one is
    // refused.
    const std::string otherSerial = "TS-0042-ZYXWVUTS5432";
    const std::string otherRoot = m_dir.path() + "/other";
    fs::create_directories(otherRoot);
    testsupport::FtpTestServer other(otherRoot, passwordFor(otherSerial));
    ASSERT_TRUE(other.start()) << "pyftpdlib did not start";
    ns::FtpParam second = param("", "");
    second.port = other.port();
    second.sn = otherSerial;

    const std::string source = local() + "/a.bin";
    writeRandomFile(source, 4096, 3);
    FtpClient client;
    ASSERT_EQ(client.connect(param("", "")), 0);
    // No closeFtp comes between the two log-ins: connect itself has to notice the other terminal
    // and replace the open connection. A client that took this for a repeated connect would still
    // return 0, which is why the upload below is checked in the second server's folder.
    ASSERT_EQ(client.connect(second), 0);
    Answer put;
    second.remotePath = "/to-second.bin";
    second.localPath = source;
    client.put(second, into(put));
    EXPECT_EQ(put.code, 0) << put.text;
    EXPECT_EQ(md5Of(otherRoot + "/to-second.bin"), md5Of(source));

    // Back to the first terminal; then a serial number whose password the first refuses.
    ASSERT_EQ(client.connect(param("", "")), 0);
    Answer back;
    client.put(param("/to-first.bin", source), into(back));
    EXPECT_EQ(back.code, 0) << back.text;
    EXPECT_EQ(md5Of(root() + "/to-first.bin"), md5Of(source));
    ns::FtpParam refused = param("", "");
    refused.sn = otherSerial;
    // connect hands on libcurl's own code, here 67 for a denied log-in, not a TarsicError code.
    // The next line checks that a refused log-in does not keep the client from logging in again.
    EXPECT_EQ(client.connect(refused), 67);
    EXPECT_EQ(client.connect(param("", "")), 0);
}

// Names with characters that mean something in an address ("#" fragment, "?" query, "%"
// escape, ";type=" transfer mode, blanks, non-ASCII) are stored, fetched and listed under
// exactly their own names, folders included.
TEST_F(FtpClientTest, NamesWithAddressCharactersKeepTheirNames)
{
    FtpClient client;
    ASSERT_EQ(client.connect(param("", "")), 0);
    const std::string folder = "dir with space";
    // The slash makes this two nested folders, "#new?" and "%41 b". Neither exists at first, so
    // the upload must encode the names when it creates folders as well as when it stores the file.
    const std::string created = "#new?/%41 b"; // made by the upload, "%41" is no "A"
    // One name holds text that looks like the date column of a listing, along with double blanks
    // and a blank before its extension. A listing parser that splits at blanks or searches for a
    // date would cut it wrongly.
    const std::string remotes[] = {
        "/a b.txt",
        "/" + folder + "/50%.log",
        "/" + folder + "/x#1.ttf",
        "/" + folder + "/what?.mp4",
        "/" + folder + "/ü.png",
        "/" + folder + "/100%25;type=a.bin",
        "/" + folder + "/two  blanks Jan 01 12:00 .log",
        "/" + created + "/c+d&e=f@g,h[1].txt",
    };
    std::map<std::string, std::map<std::string, int>> listed; // folder -> name -> size
    std::set<std::string> expected;
    for (std::size_t i = 0; i < std::size(remotes); ++i) {
        const std::string& remote = remotes[i];
        SCOPED_TRACE(remote);
        const std::string source = local() + "/source" + std::to_string(i) + ".bin";
        // Sizes run from 1000 to 1259 in steps of 37 and the seeds differ too, so a file stored or
        // listed under another one's name shows up as a wrong size or MD5 sum.
        const int size = 1000 + static_cast<int>(i) * 37;
        writeRandomFile(source, static_cast<std::size_t>(size), 10 + static_cast<unsigned>(i));

        Answer put;
        client.put(param(remote, source), into(put));
        ASSERT_EQ(put.code, 0) << put.text;
        // u8path reads the name as UTF-8, the form the client sends, so the non-ASCII name is
        // looked up as the same bytes.
        const fs::path onDisk = fs::u8path(root() + remote);
        ASSERT_TRUE(fs::exists(onDisk)) << "not stored under its own name";
        EXPECT_EQ(md5Of(onDisk.string()), md5Of(source));

        Answer get;
        const std::string back = local() + "/back" + std::to_string(i) + ".bin";
        client.get(param(remote, back), into(get));
        ASSERT_EQ(get.code, 0) << get.text;
        EXPECT_EQ(md5Of(back), md5Of(source));

        // Gives the folder without its leading slash, the form used for listing below: "/dir with
        // space/50%.log" is kept under "dir with space". The file in the root gets an empty key,
        // and the loop over the two folders does not list it.
        const std::string parent = fs::path(remote).parent_path().string().substr(1);
        listed[parent][fs::path(remote).filename().string()] = size;
        expected.insert(remote.substr(1));
    }
    // Exactly the uploaded files, nothing under an encoded or cut name.
    std::set<std::string> stored;
    for (const auto& entry : fs::recursive_directory_iterator(root()))
        if (entry.is_regular_file())
            stored.insert(fs::relative(entry.path(), root()).u8string());
    EXPECT_EQ(stored, expected);

    // Listings name the files as the server holds them, decoded, blanks and all.
    for (const std::string& dir : {folder, created}) {
        SCOPED_TRACE(dir);
        std::map<std::string, int> sizes;
        for (const auto& f : client.getFileLists(param(dir, local())).fileInfos)
            sizes[f.name] = f.size;
        // Comparing whole maps also catches an extra or missing entry, such as a name split in
        // two.
        EXPECT_EQ(sizes, listed[dir]);
    }
    client.closeFtp();
}

TEST_F(FtpClientTest, ProgressIsReportedWhileTransfersRun)
{
    FtpClient client;
    ASSERT_EQ(client.connect(param("", "")), 0);
    const std::string source = local() + "/big.bin";
    // Large enough that the poller, which looks about once a millisecond, should find the transfer
    // under way. A much smaller file could finish between two samples and fail the midway check.
    const std::int64_t size = 96 * 1024 * 1024;
    writeRandomFile(source, static_cast<std::size_t>(size), 3);

    // The upload has to come first, since the download pass fetches the file that it leaves on the
    // server.
    for (const bool upload : {true, false}) {
        SCOPED_TRACE(upload ? "upload" : "download");
        std::atomic<bool> running {true};
        std::vector<ns::Progress> samples;
        // Only this thread touches samples until it is joined, so the vector needs no lock. The
        // running flag is shared by both threads and is therefore atomic.
        std::thread poller([&] {
            while (running) {
                samples.push_back(
                    upload ? client.getUploadProgress() : client.getDownloadProgress());
                std::this_thread::sleep_for(1ms);
            }
        });
        Answer a;
        if (upload)
            client.put(param("/big.bin", source), into(a));
        else
            client.get(param("/big.bin", local() + "/big.back"), into(a));
        running = false;
        // The join comes before the ASSERT below, which returns from the test on failure:
        // destroying a thread that is still joinable would end the whole program.
        poller.join();
        ASSERT_EQ(a.code, 0) << a.text;
        std::int64_t last = 0;
        int midway = 0;
        for (const auto& s : samples) {
            EXPECT_GE(s.m_curBytes, last) << "progress went backwards";
            last = s.m_curBytes;
            // Samples at 0 or at the full size prove nothing about progress during the transfer,
            // and the total may not be known before the first byte. Only those strictly in between
            // are counted and have their total checked.
            if (s.m_curBytes > 0 && s.m_curBytes < size) {
                ++midway;
                EXPECT_EQ(s.m_totalBytes, upload ? 0 : size);
            }
        }
        EXPECT_GT(midway, 0) << "no progress seen during the transfer";
    }
    EXPECT_EQ(md5Of(local() + "/big.back"), md5Of(source));
}

TEST_F(FtpClientTest, TerminateDuringUploadAndDownloadGives2062)
{
    FtpClient client;
    ASSERT_EQ(client.connect(param("", "")), 0);
    const std::string source = local() + "/big.bin";
    const std::int64_t size = 128 * 1024 * 1024;
    writeRandomFile(source, static_cast<std::size_t>(size), 4);
    // An earlier copy of the target must survive a stopped download.
    const std::string target = local() + "/target.bin";
    writeRandomFile(target, 1000, 5);
    const std::string before = md5Of(target);

    for (const bool upload : {true, false}) {
        SCOPED_TRACE(upload ? "upload" : "download");
        if (!upload) { // the file to fetch, in a new run after the stopped upload
            ASSERT_EQ(client.connect(param("", "")), 0);
            Answer seed;
            client.put(param("/whole.bin", source), into(seed));
            ASSERT_EQ(seed.code, 0);
        }
        std::atomic<bool> done {false};
        // Stops the transfer only once bytes have moved, so the stop lands in a running transfer
        // and not before it. Each direction's counter is still 0 when its pass starts, as the
        // client has made no earlier transfer that way; the seeding upload moves only the upload
        // counter.
        std::thread stopper([&] {
            while (!done) {
                const ns::Progress p
                    = upload ? client.getUploadProgress() : client.getDownloadProgress();
                if (p.m_curBytes > 0) {
                    client.terminatePut();
                    return;
                }
                std::this_thread::sleep_for(200us);
            }
        });
        Answer a;
        if (upload)
            client.put(param("/stopped.bin", source), into(a));
        else
            client.get(param("/whole.bin", target), into(a));
        // Lets the stopper leave its loop if the transfer ended before it saw a byte move; without
        // this the join could wait forever.
        done = true;
        stopper.join();
        EXPECT_EQ(a.calls, 1);
        EXPECT_EQ(a.code, 2062);
        EXPECT_EQ(a.text, "FTP_ABORTED_BY_CALLBACK");
    }
    EXPECT_EQ(md5Of(target), before) << "a stopped download replaced the earlier file";
    EXPECT_TRUE(testsupport::sideFilesBelow(fs::path(target).parent_path()).empty());

    // The stop holds until the next log-in starts a new run.
    Answer refused;
    client.get(param("/whole.bin", target), into(refused));
    EXPECT_EQ(refused.code, 2062);
    ASSERT_EQ(client.connect(param("", "")), 0);
    Answer again;
    client.get(param("/whole.bin", target), into(again));
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(md5Of(target), md5Of(source));
}

TEST_F(FtpClientTest, FailuresReportTheirCodes)
{
    const std::string existing = local() + "/exists.bin";
    writeRandomFile(existing, 100, 6);
    const int closedPort = testsupport::closedLoopbackPort();

    {
        SCOPED_TRACE("wrong password");
        FtpClient client;
        ns::FtpParam p = param("", "");
        p.sn = "ANOTHER-SERIAL";
        // Codes from connect are libcurl's own, while get and put report them shifted by 2020: a
        // refused connection is 7 from connect and 2027 from get in the next block.
        EXPECT_EQ(client.connect(p), 67);
    }
    {
        SCOPED_TRACE("server not listening");
        FtpClient client;
        ns::FtpParam p = param("", "");
        p.port = closedPort;
        EXPECT_EQ(client.connect(p), 7);
        Answer a; // the handle of the failed connect stays and reports the transfer failure
        client.get(p, into(a));
        EXPECT_EQ(a.code, 2027);
        EXPECT_EQ(a.text, "FTP_COULDNT_CONNECT");
    }
    {
        SCOPED_TRACE("malformed address");
        FtpClient client;
        ns::FtpParam p = param("", "");
        p.hostIp = "127.0.0.1:99999x";
        EXPECT_EQ(client.connect(p), 3);
    }
    {
        SCOPED_TRACE("no connect before the transfer");
        FtpClient client;
        Answer put;
        client.put(param("/x.bin", existing), into(put));
        // With no connect there is no transfer handle, and the two directions answer with
        // different codes: 2072 for put and 2063 for get. The get must also leave neither the
        // target nor a .part file behind.
        EXPECT_EQ(put.code, 2072);
        EXPECT_EQ(put.text, "FTP_GOT_NOTHING");
        Answer get;
        client.get(param("/x.bin", local() + "/never.bin"), into(get));
        EXPECT_EQ(get.code, 2063);
        EXPECT_FALSE(fs::exists(local() + "/never.bin"));
        EXPECT_FALSE(fs::exists(local() + "/never.bin.part"));
    }

    FtpClient client;
    ASSERT_EQ(client.connect(param("", "")), 0);
    // The victim for the rows with a line break: if the text after the break reached the server as
    // a command, DELE would remove this file, which is checked after the loop.
    writeRandomFile(root() + "/keep.bin", 100, 7);
    // In the "unwritable target" row /a.bin is missing on the server too, yet the local code 2105
    // is expected and not 2098, so the local file must be the first thing to fail.
    const struct {
        const char* name;
        bool upload;
        std::string remote;
        std::string localPath;
        unsigned short code;
        const char* text;
    } rows[] = {
        {"missing local file", true, "/a.bin", local() + "/missing.bin", 2105,
            "FTP_LOCAL_FILE_NOT_EXIST"},
        {"unwritable target", false, "/a.bin", local() + "/no/such/folder/a.bin", 2105,
            "FTP_LOCAL_FILE_NOT_EXIST"},
        {"remote file missing", false, "/not-there.bin", local() + "/fetched.bin", 2098,
            "FTP_REMOTE_FILE_NOT_FOUND"},
        // A line break in a name must not reach the control connection as a command.
        {"line break in an upload name", true, "/x\r\nDELE keep.bin", existing, 2023,
            "FTP_URL_MALFORMAT"},
        {"line break in a download name", false, "/x\r\nDELE keep.bin", local() + "/fetched.bin",
            2023, "FTP_URL_MALFORMAT"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Answer a;
        if (row.upload)
            client.put(param(row.remote, row.localPath), into(a));
        else
            client.get(param(row.remote, row.localPath), into(a));
        EXPECT_EQ(a.calls, 1);
        EXPECT_EQ(a.code, row.code);
        EXPECT_EQ(a.text, row.text);
        if (!row.upload) {
            // Holds because none of the download rows names a local file that existed before. A
            // new row must keep to that or the check would fail on the earlier file.
            EXPECT_FALSE(fs::exists(row.localPath)) << "a failed download left a file";
            EXPECT_TRUE(testsupport::sideFilesBelow(fs::path(row.localPath).parent_path()).empty());
        }
    }
    EXPECT_TRUE(fs::exists(root() + "/keep.bin"));
    // The client still works after the failures.
    Answer ok;
    client.put(param("/after.bin", existing), into(ok));
    EXPECT_EQ(ok.code, 0);
}

// A terminal's greeting with escape sequences and a forged log line: the client's log of the
// server's reply lines shows each one escaped on its own log line.
TEST_F(FtpClientTest, ServerReplyLinesReachTheLogEscaped)
{
    testsupport::TempDir logDir;
    const std::string logFile = logDir.path() + "/ftp.log";
    ASSERT_TRUE(SpdLogger::init(logFile, 10, 2, LogLevel::Debug, nullptr, true));
    // The greeting is sent when a client connects, so the server is restarted with the new text
    // before the client below opens its first connection.
    m_server->stop();
    m_server->setBanner(testsupport::forgedPeerText());
    ASSERT_TRUE(m_server->start());
    FtpClient client;
    // A listing does not use the handle that connect makes, so it reaches the server, and its
    // greeting, without a log-in first. Its result does not matter here; only the logged replies
    // do.
    client.getFileLists(param("", local()));
    // Pushes buffered log lines out to the file, which is read right afterwards.
    SpdLogger::getSpdLog()->flush();
    // The server sends the line end of the greeting as a reply line end of its own: the part
    // before it is one reply line, what follows another.
    EXPECT_TRUE(testsupport::holdsForgedTextEscaped(
        testsupport::readWholeFile(logFile), R"(PLAIN-PEER\x1b[2J\x07\xc2\x9b2J)"));
}

TEST(FtpHelper, OneClientPerSerialNumber)
{
    FtpHelper pool;
    EXPECT_FALSE(pool.isExitClient("A"));
    EXPECT_EQ(pool.getClient("A"), nullptr);
    EXPECT_TRUE(pool.getClients().empty()) << "getClient must not add an entry";

    // The concrete type goes to make_shared and the result is held through the interface. The
    // shared pointer remembers how to destroy an FtpClient, which matters because the interface's
    // destructor is protected and not virtual.
    const std::shared_ptr<IFtpClient> first = std::make_shared<FtpClient>();
    const std::shared_ptr<IFtpClient> second = std::make_shared<FtpClient>();
    pool.insertClient("A", first);
    pool.insertClient("A", second);
    EXPECT_EQ(pool.getClient("A"), first) << "the first client stays";
    // The same client that was dropped under A is accepted under B: the pool compares serial
    // numbers, not clients.
    pool.insertClient("B", second);
    EXPECT_EQ(pool.getClients().size(), 2u);
    EXPECT_TRUE(pool.removeClient("A"));
    // The second removal finds no entry and answers false, and B stays untouched by both.
    EXPECT_FALSE(pool.removeClient("A"));
    EXPECT_FALSE(pool.isExitClient("A"));
    EXPECT_TRUE(pool.isExitClient("B"));
}
