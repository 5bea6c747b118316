/*
 * Drives the HTTP client class against a scripted server on the local machine and checks what
 * arrives there, what comes back and what is left on disk. A test sets the server's script, makes
 * a blocking call or starts one on a worker, then compares code, reply, recorded requests and
 * files; a worker's answer comes through a CallbackRecorder, which is waited on before it is read.
 * Error codes differ by call: many blocking calls return libcurl's own code, while downloads to a
 * file add 2020 to it. Environment settings, the stop-all call and the download progress are
 * process-wide, so one test can see what another left.
 */
#include "http/httpttools.h"

#include "callbackrecorder.h"
#include "httptestserver.h"
#include "multipartform.h"
#include "ownthreads/faultpoint.h"
#include "tempdir.h"
#include "testfiles.h"
#include "together.h"
#include "waituntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::HttpTestServer;
namespace fs = std::filesystem;

namespace {

// Builds one script entry that serves a file. A negative closeAfter leaves the key out, so by
// default the answer is sent whole; 0 or more is written down as the number of bytes after which
// the server drops the connection.
json fileAnswer(const std::string& path, bool range, int closeAfter = -1)
{
    // The nested braces make a JSON object because each inner pair starts with a string; a first
    // element of another type would turn the whole into an array.
    json entry {{"status", 200}, {"body_file", path}, {"range", range}};
    if (closeAfter >= 0)
        entry["close_after"] = closeAfter;
    return entry;
}

json script(const std::vector<json>& entries)
{
    // Started as an explicit array: a default json is null, so an empty entry list would otherwise
    // reach the server as null and not as an empty list.
    json list = json::array();
    for (const json& e : entries)
        list.push_back(e);
    return {{"responses", list}};
}

// Leaves the first bytes of a file under another name, as an interrupted download would. A count
// past the end gives the whole file, since substr cuts it to what is there.
void truncateCopy(const std::string& from, const std::string& to, std::size_t bytes)
{
    const std::string all = testsupport::readWholeFile(from);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // caller can use the file at once. Binary mode keeps the bytes, and so the length a resume
    // counts from, unchanged.
    std::ofstream(to, std::ios::binary) << all.substr(0, bytes);
}

// Gives each test a server and a temporary folder of its own. Members are destroyed in reverse
// order, so the server goes before the folder whose files it may be serving.
class HttpToolsTest : public ::testing::Test {
protected:
    // The storage grants of the form posts come from the feedback service, set here to the test
    // server's plain http (see StorageGrantAddresses).
    void SetUp() override
    {
        // Comes before the setting below because the address carries the port the server listens
        // on. A fatal failure here keeps googletest from running the test body.
        ASSERT_TRUE(m_server.start());
        setenv("TARSIC_FEEDBACK_HOST", m_server.baseUrl().c_str(), 1);
    }
    // The environment belongs to the whole process, so without this a later test would be pointed
    // at a server that is gone.
    void TearDown() override { unsetenv("TARSIC_FEEDBACK_HOST"); }
    testsupport::TempDir m_dir;
    HttpTestServer m_server;
};

} // namespace

TEST_F(HttpToolsTest, PostSendsTheBodyUnchangedAndPassesAnErrorStatusBody)
{
    // libcurl counts a completed exchange as success whatever its status, so this 500 comes back
    // as CURLE_OK and the caller learns of the error from the body alone.
    m_server.setScript(HttpTestServer::answer(
        500, "{\"status\":500,\"errmsg\":\"boom\"}", {{"Content-Type", "application/json"}}));
    // Filled beforehand so that appending and replacing give different results: a call that
    // assigned the reply would lose the "kept:" in front.
    std::string reply = "kept:";
    // The non-ASCII letter takes two bytes in UTF-8, so a length counted in letters would cut the
    // end of the body off.
    const std::string body = "{\"a\":\"ü\",\"b\":[1,2]}";
    EXPECT_EQ(httptTools::HttpPost(m_server.baseUrl() + "/Rest/x",
                  {"Content-Type:application/json", "token:abc"}, body, reply),
        CURLE_OK);
    EXPECT_EQ(reply, "kept:{\"status\":500,\"errmsg\":\"boom\"}") << "the reply is appended to";
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/Rest/x");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].header("token"), "abc");
    EXPECT_EQ(requests[0].body, body);
}

TEST_F(HttpToolsTest, DownloadResumesAPartialFileWhetherOrNotTheServerHonoursRange)
{
    const std::string source = m_dir.file("source.bin");
    // 5 MiB and 3 bytes make 5242883, which is no multiple of a usual buffer size, so the last
    // piece written is a short one.
    testsupport::writeRandomFile(source, 5 * 1024 * 1024 + 3, 11);
    for (const bool honour : {true, false}) {
        SCOPED_TRACE(honour ? "server honours Range" : "server ignores Range");
        m_server.clearRequests();
        m_server.setScript(script({fileAnswer(source, honour)}));
        const std::string target = m_dir.file(honour ? "a/b/resumed.bin" : "a/b/restarted.bin");
        fs::create_directories(m_dir.file("a/b"));
        // Byte offsets start at 0, so a part of 1234567 bytes lacks the bytes from offset 1234567
        // on. That is the number the Range header below must carry, and 4008316 bytes remain to be
        // fetched.
        truncateCopy(source, target, 1234567);
        EXPECT_EQ(httptTools::HttpGet(m_server.baseUrl() + "/file.bin", target), 0);
        EXPECT_EQ(testsupport::md5OfFile(target), testsupport::md5OfFile(source));
        const auto requests = m_server.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests[0].header("Range"), "bytes=1234567-");
        // Ignored: the range answer is refused and the file fetched again from its start.
        EXPECT_EQ(requests.size(), honour ? 1u : 2u);
        const ns::Progress p = httptTools::getDownloadProgress();
        // Progress counts the whole file and not just the transfer: after a resume that fetched
        // 4008316 bytes it still reads 5242883, the 1234567 bytes already on disk included. After
        // a restart from the beginning the figure is the same.
        EXPECT_EQ(p.m_curBytes, static_cast<std::int64_t>(fs::file_size(source)));
        EXPECT_EQ(p.m_totalBytes, static_cast<std::int64_t>(fs::file_size(source)));
    }
}

TEST_F(HttpToolsTest, ADownloadCutShortLeavesNothingUnderTheNameAndTheNextOneCompletesIt)
{
    const std::string source = m_dir.file("source.bin");
    testsupport::writeRandomFile(source, 2 * 1024 * 1024, 12);
    // The connection drops after 700000 of 2097152 bytes, so the client has been promised more
    // than it gets; libcurl reports that as a partial file.
    m_server.setScript(script({fileAnswer(source, true, 700000)}));
    const std::string target = m_dir.file("new/part.bin");
    // A libcurl failure of a file download is returned with 2020 added: CURLE_PARTIAL_FILE is 18,
    // so the caller sees 2038.
    EXPECT_EQ(httptTools::HttpGet(m_server.baseUrl() + "/f", target), 2020 + CURLE_PARTIAL_FILE);
    EXPECT_FALSE(fs::exists(target)) << "a partial file stands under the name";
    // The folder "new" did not exist before the call, so whatever is listed in it would have come
    // from the failed download, under any name.
    EXPECT_TRUE(testsupport::filesIn(m_dir.file("new")).empty()) << "a side file stayed";
    m_server.setScript(script({fileAnswer(source, true)}));
    // Nothing was kept from the first try, so there is no part to continue and this download has
    // to bring the whole file.
    EXPECT_EQ(httptTools::HttpGet(m_server.baseUrl() + "/f", target), 0);
    EXPECT_EQ(testsupport::md5OfFile(target), testsupport::md5OfFile(source));
    // A complete file asked for again: the server's 416 leaves it as it is.
    m_server.clearRequests();
    EXPECT_EQ(httptTools::HttpGet(m_server.baseUrl() + "/f", target), 0);
    EXPECT_EQ(testsupport::md5OfFile(target), testsupport::md5OfFile(source));
    ASSERT_EQ(m_server.requests().size(), 1u);
    // The local file holds 2097152 bytes with offsets 0 to 2097151, so the request asks for the
    // first byte past the end. Exactly one request shows that the refusal was taken as completion
    // and not followed by a second download.
    EXPECT_EQ(m_server.requests()[0].header("Range"), "bytes=2097152-");
    // A local file longer than the server's is no part of it: fetched again from the start.
    std::ofstream(target, std::ios::app | std::ios::binary) << "trailing junk";
    // The 13 added bytes make the local file 2097165 long, and its range again lies past the end
    // of the server's file. Leaving the file alone was right for equal lengths, but here it would
    // keep the junk, so the two cases must be told apart.
    EXPECT_EQ(httptTools::HttpGet(m_server.baseUrl() + "/f", target), 0);
    EXPECT_EQ(testsupport::md5OfFile(target), testsupport::md5OfFile(source));
    EXPECT_EQ(testsupport::filesIn(m_dir.file("new")), std::vector<std::string> {"part.bin"});
}

// Two downloads of different files to one local name at once: each writes a file of its own,
// and the name ends as the whole file of one that answered 0, never a mix of both.
TEST_F(HttpToolsTest, TwoDownloadsToOneNameNeverMixTheirBytes)
{
    // Both files have the same size, so a mixed or swapped result cannot be seen from the length
    // and the digests have to decide. At 16 MiB the two transfers also run long enough to overlap.
    const std::size_t size = 16 * 1024 * 1024;
    const std::string sources[2] = {m_dir.file("one.bin"), m_dir.file("two.bin")};
    std::string digests[2];
    for (int i = 0; i < 2; ++i) {
        testsupport::writeRandomFile(sources[i], size, 40 + i);
        digests[i] = testsupport::md5OfFile(sources[i]);
    }
    json one = fileAnswer(sources[0], true);
    // A path ties the entry to requests for that path, so the two downloads get different files
    // from one script although they start together.
    one["path"] = "/one";
    json two = fileAnswer(sources[1], true);
    two["path"] = "/two";
    m_server.setScript(script({one, two}));
    fs::create_directories(m_dir.file("to"));
    const std::string target = m_dir.file("to/shared.bin");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Without the removal, later rounds would begin with a complete file under the name and
        // test a resume instead of two fresh downloads. In the first round there is nothing to
        // remove, which is no error.
        fs::remove(target);
        // Starts as a failure, so a slot that was never written cannot pass for a download that
        // answered 0. Each thread writes its own slot and the array is read after both have ended,
        // so no lock is needed.
        TarsicError codes[2] = {ERR_COMMON, ERR_COMMON};
        testsupport::runTogether(2, [&](int i) {
            codes[i] = httptTools::HttpGet(m_server.baseUrl() + (i ? "/two" : "/one"), target);
        });
        const std::string got = testsupport::md5OfFile(target);
        bool ownBytes = false;
        // The digest has to belong to a download that reported success. If the name holds the
        // second file while only the first call answered 0, the check fails, even though the file
        // is whole.
        for (int i = 0; i < 2; ++i)
            ownBytes = ownBytes || (codes[i] == 0 && got == digests[i]);
        EXPECT_TRUE(ownBytes) << "codes " << codes[0] << ", " << codes[1];
        // The download that loses the race may fail, but just with 2053 (2020 and range error 33)
        // or 2042 (2020 and HTTP error 22). Any other code would mean that the two calls disturbed
        // each other in some other way.
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(codes[i] == 0 || codes[i] == 2020 + CURLE_RANGE_ERROR
                || codes[i] == 2020 + CURLE_HTTP_RETURNED_ERROR)
                << codes[i];
        EXPECT_EQ(testsupport::filesIn(m_dir.file("to")), std::vector<std::string> {"shared.bin"});
    }
}

TEST_F(HttpToolsTest, DownloadFailuresGiveTheirCodeAndLeaveNoFile)
{
    m_server.setScript(HttpTestServer::answer(404, "<html>not here</html>"));
    // A regular file used as a folder further down: a path below it needs a directory that cannot
    // be created, which makes the local failure certain without touching permissions.
    const std::string plainFile = m_dir.file("plain.txt");
    std::ofstream(plainFile) << "x";
    fs::create_directories(m_dir.file("isadir"));
    const int closedPort = testsupport::closedLoopbackPort();
    // Failures reported by libcurl get 2020 added, such as 2026 for an unresolved host (6) and
    // 2027 for a refused connection (7). Failures on the local disk have codes of their own, 65328
    // and 65373, although their address would have answered. Names under .invalid are reserved and
    // never resolve, so those rows do not depend on the network.
    const struct {
        const char* name;
        std::string url;
        std::string target;
        int code;
    } rows[] = {
        {"error status", m_server.baseUrl() + "/missing", m_dir.file("404.bin"),
            2020 + CURLE_HTTP_RETURNED_ERROR},
        {"parent cannot be made", m_server.baseUrl() + "/x", plainFile + "/sub/out.bin", 65328},
        {"target is a folder", m_server.baseUrl() + "/x", m_dir.file("isadir"), 65373},
        {"malformed address", "http://[127.0.0.1/x", m_dir.file("malformed.bin"),
            2020 + CURLE_URL_MALFORMAT},
        {"not http", "file:///etc/hostname", m_dir.file("local.bin"),
            2020 + CURLE_UNSUPPORTED_PROTOCOL},
        {"nothing listens", "http://127.0.0.1:" + std::to_string(closedPort) + "/x",
            m_dir.file("closed.bin"), 2020 + CURLE_COULDNT_CONNECT},
        {"unconfigured host", "http://download.tarsic.invalid/x", m_dir.file("invalid.bin"),
            2020 + CURLE_COULDNT_RESOLVE_HOST},
        {"unconfigured host without a scheme", "download.tarsic.invalid/x",
            m_dir.file("invalid2.bin"), 2020 + CURLE_COULDNT_RESOLVE_HOST},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(httptTools::HttpGet(row.url, row.target), row.code);
        // The folder row is left out because its target existed before the call and must still be
        // there. For the path below a regular file, exists answers false and does not throw.
        if (row.code != 65373) {
            EXPECT_FALSE(fs::exists(row.target)) << "a failed download left a file";
        }
    }
    // An error status on a resumed download leaves the part as it was.
    const std::string part = m_dir.file("part.bin");
    // The part makes the download send a Range, so the 404 page arrives as the answer to a
    // continuation. Written straight to the part, it would follow "first half" and spoil a later
    // resume.
    std::ofstream(part) << "first half";
    EXPECT_EQ(httptTools::HttpGet(m_server.baseUrl() + "/missing", part),
        2020 + CURLE_HTTP_RETURNED_ERROR);
    EXPECT_EQ(testsupport::readWholeFile(part), "first half");
}

// libcurl's error status begins at 400: a redirect (never followed), a 204 or a 304 is no file
// either, whether the download starts or continues one.
TEST_F(HttpToolsTest, DownloadsAnsweredWithoutAFileStatusFailAndLeaveTheNameAsItWas)
{
    const struct {
        int status;
        const char* body;
    } rows[] = {{301, "moved"}, {302, "moved"}, {302, ""}, {303, "other"}, {307, "moved"},
        {304, ""}, {204, ""}, {205, ""}, {202, "accepted"},
        // A part that was not asked for (the request for the whole file sent no Range; the
        // continued one asked from another offset).
        {206, "a part"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        // Location goes out with every status, so a client that followed it would leave a request
        // for /elsewhere in the record, which is checked after the loop.
        m_server.setScript(HttpTestServer::answer(row.status, row.body,
            {{"Location", m_server.baseUrl() + "/elsewhere"}, {"Content-Type", "text/html"}}));
        // Status 302 occurs twice and so reuses its names. That works because the first row must
        // leave no fresh file, and the part is truncated and written anew.
        const std::string target = m_dir.file("fresh-" + std::to_string(row.status) + ".bin");
        EXPECT_EQ(httptTools::HttpGet(m_server.baseUrl() + "/pkg", target),
            2020 + CURLE_HTTP_RETURNED_ERROR);
        EXPECT_FALSE(fs::exists(target)) << "a non-2xx answer took the target's name";
        const std::string part = m_dir.file("part-" + std::to_string(row.status) + ".bin");
        std::ofstream(part) << "first half";
        httptTools tools;
        EXPECT_EQ(tools.downloadFile(m_server.baseUrl() + "/pkg", part),
            2020 + CURLE_HTTP_RETURNED_ERROR);
        EXPECT_EQ(testsupport::readWholeFile(part), "first half");
        // Looks at the whole folder and not just the two names, so a side file left by either
        // download shows up whatever it is called.
        for (const auto& entry : fs::directory_iterator(m_dir.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.rfind("part-", 0) == 0 || name.rfind("fresh-", 0) == 0) << name;
        }
    }
    // The record is not cleared between rows, so this covers the requests of all of them.
    for (const testsupport::HttpRequestRecord& r : m_server.requests())
        EXPECT_EQ(r.path, "/pkg") << "a redirect was followed";
    // A continuation cut short (206, then the connection is dropped) leaves the part as it was.
    const std::string source = m_dir.file("source.bin");
    testsupport::writeRandomFile(source, 256 * 1024, 7);
    const std::string part = m_dir.file("part-cut.bin");
    truncateCopy(source, part, 1000);
    // The server starts at offset 1000 and drops the connection after 5000 bytes. The continuation
    // is joined to the part only when it is complete, so the size below stays 1000 and does not
    // become 6000.
    m_server.setScript(script({fileAnswer(source, true, 5000)}));
    httptTools tools;
    EXPECT_EQ(tools.downloadFile(m_server.baseUrl() + "/pkg", part), 2020 + CURLE_PARTIAL_FILE);
    EXPECT_EQ(fs::file_size(part), 1000u);
    // A plain 200 still is the file.
    m_server.setScript(HttpTestServer::answer(200, "whole"));
    EXPECT_EQ(httptTools::HttpGet(m_server.baseUrl() + "/pkg", m_dir.file("ok.bin")), 0);
    EXPECT_EQ(testsupport::readWholeFile(m_dir.file("ok.bin")), "whole");
}

TEST_F(HttpToolsTest, StopAllAbortsADownloadAndLeavesNothingUnderTheName)
{
    const std::string source = m_dir.file("big.bin");
    // 64 MiB keep the transfer under way long enough for the polling thread to catch it between
    // its first and last byte.
    testsupport::writeRandomFile(source, 64 * 1024 * 1024, 13);
    m_server.setScript(script({fileAnswer(source, true)}));
    const std::string target = m_dir.file("big.copy");
    // Ends the polling when the download finishes without having been caught. Without it, join
    // would wait for ever in that case.
    std::atomic<bool> done {false};
    // HttpGet blocks the test's own thread, so the stop has to come from a second one. It stops
    // after a first success, because a further stop could hit the download that is made
    // afterwards.
    std::thread stopper([&] {
        while (!done) {
            // The record may still hold an earlier test's finished download until this one
            // begins: only a download of this size under way counts.
            const ns::Progress p = httptTools::getDownloadProgress();
            if (p.m_totalBytes == 64 * 1024 * 1024 && p.m_curBytes > 0
                && p.m_curBytes < p.m_totalBytes) {
                httptTools::stopHttpOperate();
                return;
            }
            std::this_thread::sleep_for(100us);
        }
    });
    const TarsicError code = httptTools::HttpGet(m_server.baseUrl() + "/big", target);
    // Set before the join and with no assertion in between: an early return would destroy a thread
    // that is still joinable, and that terminates the process.
    done = true;
    stopper.join();
    // 2020 and libcurl's code 42, aborted by callback: the stop acts through a callback of the
    // running transfer.
    EXPECT_EQ(code, 2062);
    EXPECT_FALSE(fs::exists(target)) << "a partial file stands under the name";
    // The stop concerns the transfer that was running and leaves no lasting switch behind, so the
    // same download now runs to its end.
    EXPECT_EQ(httptTools::HttpGet(m_server.baseUrl() + "/big", target), 0);
    EXPECT_EQ(testsupport::md5OfFile(target), testsupport::md5OfFile(source));
}

TEST_F(HttpToolsTest, ObjectStorageFormArrivesAsTheSixParts)
{
    const std::string file = m_dir.file("log-2024.zip");
    testsupport::writeRandomFile(file, 300000, 14);
    m_server.setScript(HttpTestServer::answer(200, "{\"stored\":true}"));
    httptTools tools;
    std::string reply;
    const ns::UploadInfoOSS info {
        "AKID", "POLICY==", "SIG/+", "CALLBACK", "logs/dir/key.zip", file};
    // A header name with a colon and no value tells libcurl to leave out a header it would add
    // itself. Here that is Expect, which would make the client pause before the body for the
    // server's consent.
    EXPECT_EQ(tools.HttpFilePost(m_server.baseUrl() + "/oss", {"Expect:"}, info, reply), CURLE_OK);
    EXPECT_EQ(reply, "{\"stored\":true}");
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_FALSE(requests[0].hasHeader("Expect"));
    // The boundary between the parts is named in the received Content-Type, so the body cannot be
    // split without that header.
    const auto parts
        = testsupport::parseMultipart(requests[0].header("Content-Type"), requests[0].body);
    ASSERT_EQ(parts.size(), 6u);
    const std::vector<std::pair<std::string, std::string>> expected {{"OSSAccessKeyId", "AKID"},
        {"policy", "POLICY=="}, {"signature", "SIG/+"}, {"callback", "CALLBACK"},
        {"key", "logs/dir/key.zip"}};
    // Order matters as well as content: the five text fields are compared by position, and the
    // file has to follow them as the sixth part.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(parts[i].name, expected[i].first);
        EXPECT_EQ(parts[i].content, expected[i].second);
        EXPECT_FALSE(parts[i].hasFileName);
    }
    EXPECT_EQ(parts[5].name, "file");
    // The part carries the bare file name, not the local path it was read from.
    EXPECT_EQ(parts[5].fileName, "log-2024.zip");
    EXPECT_EQ(parts[5].content, testsupport::readWholeFile(file));
    const ns::Progress up = httptTools::getUploadProgress();
    // Upload progress counts the whole form, so it exceeds the 300000 bytes of the file by the
    // five fields, the part headers and the boundaries.
    EXPECT_GT(up.m_curBytes, 300000);
    EXPECT_EQ(up.m_curBytes, up.m_totalBytes);

    // A missing file is refused before anything is sent.
    ns::UploadInfoOSS missing = info;
    missing.file = m_dir.file("gone.zip");
    EXPECT_EQ(
        tools.HttpLogFilePost(m_server.baseUrl() + "/oss", {}, missing, reply), CURLE_READ_ERROR);
    // A fifo or a folder is no file to send (and a fifo without a writer is not waited on).
    ASSERT_EQ(::mkfifo(m_dir.file("fifo.zip").c_str(), 0600), 0);
    for (const char* name : {"fifo.zip", ""}) {
        missing.file = m_dir.file(name);
        EXPECT_EQ(tools.HttpLogFilePost(m_server.baseUrl() + "/oss", {}, missing, reply),
            CURLE_READ_ERROR)
            << name;
    }
    // Still the one request of the successful post: the refused files were found out before a
    // connection carried anything.
    EXPECT_EQ(m_server.requests().size(), 1u);
}

// The storage keeps a file only when it answers 2xx: a refusal (an expired grant's 403 with the
// storage's error page), a redirect, an error status whose body claims success, or a 304 is a
// failure of the post in every form of it, and an attachment post stops at that file.
TEST_F(HttpToolsTest, AStoragesAnswerOtherThan2xxIsAFailedPost)
{
    const std::string file = m_dir.file("a.zip");
    std::ofstream(file) << "archive";
    const std::string refusal = "<Error><Code>AccessDenied</Code></Error>";
    struct Row {
        int status;
        std::string body;
        bool stored;
    };
    // A true in the last column expects success from all four ways of posting. Besides the usual
    // 200, a 204 with no body counts as stored, so the decision cannot rest on the reply's text.
    const std::vector<Row> rows = {
        {200, R"({"stored":true})", true},
        {204, "", true},
        {403, refusal, false},
        {302, "moved", false},
        {500, R"({"status":0,"errmsg":"ok"})", false},
        {304, "", false},
        {404, refusal, false},
    };
    const ns::UploadInfoOSS info {"AKID", "POL", "SIG", "CB", "logs/a.zip", file};
    ns::FeedBackInfo feedback;
    // The same file twice is enough to tell the two outcomes apart: if the first post fails, the
    // second must not be made.
    feedback.attacheds = {{file}, {file}};
    ns::GetOssUploadAuthInfoResponse auth;
    auth.data = {"id", "host", "pol", "sig", 60, "cb", "feedback/dir"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        // The record is emptied for each row, since the request count at the end of the row is
        // compared with a fixed number.
        m_server.clearRequests();
        m_server.setScript(HttpTestServer::answer(row.status, row.body));
        const std::string url = m_server.baseUrl() + "/oss";
        httptTools tools;
        std::string reply;
        EXPECT_EQ(tools.HttpFilePost(url, {"Expect:"}, info, reply),
            row.stored ? CURLE_OK : CURLE_HTTP_RETURNED_ERROR);
        reply.clear();
        EXPECT_EQ(tools.HttpLogFilePost(url, {"Expect:"}, info, reply),
            row.stored ? CURLE_OK : CURLE_HTTP_RETURNED_ERROR);

        testsupport::CallbackRecorder log;
        tools.AsynHttpLogFilePost(url, {"Expect:"}, info, log.callback());
        ASSERT_TRUE(log.waitFor(1, 10s));
        EXPECT_EQ(log.at(0).code, row.stored ? 0 : ERR_CURL_HTTP_RETURNED_ERROR);
        if (!row.stored)
            EXPECT_EQ(log.at(0).text, descriptionWithError(ERR_CURL_HTTP_RETURNED_ERROR));

        testsupport::CallbackRecorder attachments;
        tools.AsynHttpFilePost(url, {"Expect:"}, feedback, auth, "1", attachments.callback());
        // With both files stored there are three answers, one for each file and a final one with
        // code 0. A refusal gives a single answer, which is also the final one. The short wait
        // that follows would reveal an answer too many.
        ASSERT_TRUE(attachments.waitFor(row.stored ? 3 : 1, 10s));
        EXPECT_TRUE(attachments.staysAt(row.stored ? 3 : 1, 100ms));
        EXPECT_EQ(attachments.all().back().code, row.stored ? 0 : ERR_CURL_HTTP_RETURNED_ERROR);
        // Two blocking posts, one log post and one or two attachments.
        EXPECT_EQ(m_server.requests().size(), row.stored ? 5u : 4u);
    }
}

TEST_F(HttpToolsTest, GenericFormSendsPlainFieldsInKeyOrderAndTheLastFileLast)
{
    const std::string first = m_dir.file("a.dmp");
    const std::string last = m_dir.file("z.dmp");
    std::ofstream(first) << "first file";
    std::ofstream(last) << "last file";
    m_server.setScript(HttpTestServer::answer(200, "ok"));
    httptTools tools;
    std::string reply;
    // A std::map hands its entries out in key order, not in the order written here: a, b, c,
    // fileA, fileZ. The parts on the wire follow that order.
    const std::map<std::string, uploadContent> form {{"b", {"2", false}}, {"fileA", {first, true}},
        {"a", {"1", false}}, {"fileZ", {last, true}}, {"c", {"3", false}}};
    // The caller's header names no boundary, yet the form is parsed by the boundary in the header
    // that arrives, so it has to be completed on its way out.
    EXPECT_TRUE(tools.httpUpload(
        m_server.baseUrl() + "/dump", {"Content-Type:multipart/form-data;"}, form, reply));
    EXPECT_EQ(reply, "ok");
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto parts
        = testsupport::parseMultipart(requests[0].header("Content-Type"), requests[0].body);
    // Five entries give four parts: a form carries one file, and of several file entries the last
    // in key order is the one sent. So fileA does not appear and fileZ closes the form.
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].name, "a");
    EXPECT_EQ(parts[1].name, "b");
    EXPECT_EQ(parts[2].name, "c");
    EXPECT_EQ(parts[3].name, "fileZ");
    EXPECT_EQ(parts[3].fileName, "z.dmp");
    EXPECT_EQ(parts[3].content, "last file");

    const std::map<std::string, uploadContent> broken {{"f", {m_dir.file("none.dmp"), true}}};
    EXPECT_FALSE(tools.httpUpload(m_server.baseUrl() + "/dump", {}, broken, reply));
    EXPECT_FALSE(tools.httpUpload(
        "http://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()), {}, form, reply));
}

// A file written on while its form is sent (the server changes it after the request's head,
// before it asks for the body): grown, the part is the file as it was when the form was made;
// cut shorter, the request ends at once, not when its time is up.
TEST_F(HttpToolsTest, AFileChangedWhileItIsSentIsSentAsItWasOrNotAtAll)
{
    const std::string path = m_dir.file("growing.dmp");
    // Asks for the pause that other tests switch off. Between the head of the request and the
    // server's consent to the body there is a moment in which the server can change the file,
    // after the length has been announced.
    const std::list<std::string> headers {
        "Content-Type:multipart/form-data;", "Expect: 100-continue"};
    // The generic form from an open descriptor and by path, and the object-storage form.
    enum class Form { Descriptor, Path, Storage };
    for (const Form kind : {Form::Descriptor, Form::Path, Form::Storage}) {
        SCOPED_TRACE(static_cast<int>(kind));
        httptTools tools;
        // Each send to a path of its own: an ended request may reach the server's record late.
        const auto send = [&](const std::string& at, std::string& reply, std::size_t& parts) {
            reply.clear();
            if (kind == Form::Storage) {
                const ns::UploadInfoOSS info {"AK", "PO", "SI", "CB", "k", path};
                parts = 6;
                return tools.HttpLogFilePost(m_server.baseUrl() + at, headers, info, reply)
                    == CURLE_OK;
            }
            parts = 1;
            long status = 0;
            // With -1 the form names no descriptor and the file is opened by its path; otherwise
            // the upload reads from the descriptor given.
            const int fd
                = kind == Form::Descriptor ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
            const std::map<std::string, uploadContent> form {{"f", {path, true, fd}}};
            const bool sent
                = tools.httpUpload(m_server.baseUrl() + at, headers, form, reply, status);
            // The descriptor stays the caller's, and it is closed once the upload has returned and
            // no longer reads from it.
            if (fd >= 0)
                ::close(fd);
            return sent && status == 200;
        };
        std::ofstream(path) << "as it was";
        json answer = HttpTestServer::answer(200, "ok");
        // The file grows from the 9 bytes "as it was" to 29 bytes while the request waits. The
        // announced length was made from 9 bytes, so the part has to end there.
        answer["append_on_expect"] = {{"file", path}, {"text", " and what came later"}};
        m_server.setScript(answer);
        std::string reply;
        std::size_t count = 0;
        const std::string grown = "/grown" + std::to_string(static_cast<int>(kind));
        EXPECT_TRUE(send(grown, reply, count));
        // Proves that the change really took place; without it an unchanged file would pass the
        // checks that follow just as well.
        EXPECT_EQ(testsupport::readWholeFile(path), "as it was and what came later");
        EXPECT_EQ(reply, "ok");
        std::vector<testsupport::HttpRequestRecord> requests;
        // Picks the request by path, because a request ended in an earlier round may still enter
        // the record during this one.
        for (const testsupport::HttpRequestRecord& r : m_server.requests())
            if (r.path == grown)
                requests.push_back(r);
        ASSERT_EQ(requests.size(), 1u);
        const auto parts
            = testsupport::parseMultipart(requests[0].header("Content-Type"), requests[0].body);
        ASSERT_EQ(parts.size(), count);
        EXPECT_EQ(parts.back().content, "as it was");

        // Cut shorter instead: no longer the file it was, and not sent as taken.
        answer["append_on_expect"] = {{"file", path}, {"text", "cut"}, {"replace", true}};
        m_server.setScript(answer);
        const auto started = std::chrono::steady_clock::now();
        const std::string cut = "/cut" + std::to_string(static_cast<int>(kind));
        EXPECT_FALSE(send(cut, reply, count));
        EXPECT_LT(std::chrono::steady_clock::now() - started, 20s)
            << "the request waited for its end";
        // The server may have seen the head and a part of the body, never a whole request.
        for (const testsupport::HttpRequestRecord& r : m_server.requests())
            if (r.path == cut)
                EXPECT_LT(r.body.size(), std::stoul(r.header("Content-Length")));
    }
}

// The address of a storage grant is a service's reply. One without a scheme goes over TLS (the
// plain test server sees a TLS hello and nothing else); one naming plain http is refused before
// anything is sent unless the granting service itself is set to plain http.
TEST_F(HttpToolsTest, StorageGrantAddresses)
{
    const std::string file = m_dir.file("archive.zip");
    std::ofstream(file) << "archive bytes";
    m_server.setScript(HttpTestServer::answer(200, "stored"));
    const std::string hostPort = "127.0.0.1:" + std::to_string(m_server.port());
    // NotSent: refused or unreadable; in no case did anything reach the server in plain http.
    enum class Outcome { OverTls, Refused, NotSent, Sent };
    const std::string secure = "https://feedback.tarsic.invalid";
    const std::string plain = m_server.baseUrl();
    const std::string plainInCapitals = "HTTP://" + hostPort;
    const struct {
        const char* name;
        std::string grant;
        std::string service; // the setting the grant was fetched from
        Outcome outcome;
    } rows[] = {
        {"no scheme", hostPort + "/oss", plain, Outcome::OverTls},
        {"no scheme, service over https", hostPort + "/oss", secure, Outcome::OverTls},
        {"no scheme, with a user", "user@" + hostPort + "/oss", secure, Outcome::OverTls},
        {"no scheme, two slashes", "//" + hostPort + "/oss", secure, Outcome::NotSent},
        {"https in mixed case", "hTtPs://" + hostPort + "/oss", plain, Outcome::OverTls},
        {"http while the service is https", "http://" + hostPort + "/oss", secure,
            Outcome::Refused},
        {"HTTP in capitals", "HTTP://" + hostPort + "/oss", secure, Outcome::Refused},
        {"http in mixed case", "hTtP://" + hostPort + "/oss", secure, Outcome::Refused},
        {"http with one slash", "http:/" + hostPort + "/oss", secure, Outcome::Refused},
        {"http after a blank", " http://" + hostPort + "/oss", secure, Outcome::NotSent},
        {"http after a blank, service http", " http://" + hostPort + "/oss", plain,
            Outcome::NotSent},
        {"ftp", "ftp://" + hostPort + "/oss", plain, Outcome::Refused},
        {"file", "file:///etc/hostname", plain, Outcome::Refused},
        {"gopher", "gopher://" + hostPort + "/oss", plain, Outcome::Refused},
        {"http while the service is http", "http://" + hostPort + "/oss", plain, Outcome::Sent},
        {"http in mixed case, the service's in capitals", "hTtP://" + hostPort + "/oss",
            plainInCapitals, Outcome::Sent},
    };
    const ns::UploadInfoOSS info {"AKID", "POL", "SIG", "CB", "logs/archive.zip", file};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string& service = row.service;
        // The posts of the object-storage form take no service argument and depend on this
        // setting, while httpGrantUpload is handed the same value directly. Both must agree for
        // the row to mean one thing.
        setenv("TARSIC_FEEDBACK_HOST", service.c_str(), 1);
        httptTools tools;
        std::string reply;
        long status = 0;
        const std::map<std::string, uploadContent> form {
            {"key", {"usage/x.json", false}}, {"file", {file, true}}};
        testsupport::CallbackRecorder rec;
        // The rows that expect no TLS hello come after rows that caused three each, so this has to
        // start that count afresh along with the requests.
        m_server.clearRequests();
        // The same grant goes through three entries: the blocking post, the generic form and the
        // post on a worker. The counts of 3 further down are one for each of them.
        const CURLcode blocking = tools.HttpLogFilePost(row.grant, {"Expect:"}, info, reply);
        const bool generic = tools.httpGrantUpload(row.grant, service, {}, form, reply, status);
        tools.AsynHttpLogFilePost(row.grant, {"Expect:"}, info, rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 10s));
        switch (row.outcome) {
        case Outcome::OverTls:
            EXPECT_NE(blocking, CURLE_OK);
            EXPECT_FALSE(generic);
            EXPECT_NE(rec.at(0).code, 0);
            // Waited for rather than read once: the server counts on its own thread, and the
            // client can report its failure before the last hello has been counted.
            EXPECT_TRUE(testsupport::waitUntil([&] { return m_server.tlsHellos() >= 3; }, 5s))
                << m_server.tlsHellos();
            EXPECT_TRUE(m_server.requests().empty()) << "a grant without a scheme went over http";
            break;
        case Outcome::Refused:
            EXPECT_EQ(blocking, CURLE_UNSUPPORTED_PROTOCOL);
            EXPECT_FALSE(generic);
            EXPECT_EQ(rec.at(0).code, ERR_CURL_UNSUPPORTED_PROTOCOL);
            EXPECT_TRUE(m_server.requests().empty());
            EXPECT_EQ(m_server.tlsHellos(), 0u);
            break;
        case Outcome::NotSent:
            EXPECT_NE(blocking, CURLE_OK);
            EXPECT_FALSE(generic);
            EXPECT_NE(rec.at(0).code, 0);
            EXPECT_TRUE(m_server.requests().empty());
            break;
        case Outcome::Sent:
            EXPECT_EQ(blocking, CURLE_OK);
            EXPECT_TRUE(generic);
            EXPECT_EQ(status, 200);
            EXPECT_EQ(rec.at(0).code, 0);
            EXPECT_EQ(m_server.requests().size(), 3u);
            break;
        }
    }
}

// Stands apart from the fixture because it needs a server that speaks TLS with a certificate made
// for this run.
TEST(HttpToolsTls, ASelfSignedCertificateIsRefused)
{
    testsupport::TempDir dir;
    std::string cert, key;
    ASSERT_TRUE(testsupport::makeSelfSignedCertificate(dir.path(), cert, key));
    HttpTestServer server(HttpTestServer::answer(200, "secret"), cert, key);
    ASSERT_TRUE(server.start());
    // A search limited to position 0 is a prefix test. It makes sure that the server really runs
    // over TLS, as a plain one would make the checks below meaningless.
    ASSERT_EQ(server.baseUrl().rfind("https://127.0.0.1:", 0), 0u);
    std::string reply;
    // A refused certificate ends the exchange during the handshake, before the request is written.
    // The two calls that fill a string return libcurl's code itself, and the download to a file
    // adds its 2020.
    EXPECT_EQ(httptTools::HttpPost(server.baseUrl() + "/Rest/Token", {}, "{}", reply),
        CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(
        httptTools::HttpGet(server.baseUrl() + "/x", reply, 5), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(httptTools::HttpGet(server.baseUrl() + "/x", dir.file("x.bin")),
        2020 + CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(reply, "");
    EXPECT_FALSE(fs::exists(dir.file("x.bin")));
    EXPECT_TRUE(server.requests().empty()) << "a request went past the refused handshake";
}

TEST_F(HttpToolsTest, AsynchronousPostsMapTheirFailures)
{
    const std::string closed
        = "http://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()) + "/p";
    const std::string unresolvable = "https://feedback.tarsic.invalid/p";
    m_server.setScript(HttpTestServer::answer(503, "busy"));
    httptTools tools;
    // Both kinds of post report an unresolved host as 65376, but they differ on a refused
    // connection: the plain post gives 1, the feedback post 65376 again. A 503 is a completed
    // exchange for either, so it gives 0 and hands over the body.
    const struct {
        const char* name;
        bool feedback;
        std::string url;
        unsigned short code;
        std::string text;
    } rows[] = {
        {"post ok despite 503", false, m_server.baseUrl() + "/p", 0, "busy"},
        {"post, host not found", false, unresolvable, 65376, "network connect failed"},
        {"post, refused", false, closed, 1, "request error"},
        {"feedback ok", true, m_server.baseUrl() + "/p", 0, "busy"},
        {"feedback, host not found", true, unresolvable, 65376, "network connect failed"},
        {"feedback, refused", true, closed, 65376, "network connect failed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::CallbackRecorder rec;
        if (row.feedback)
            tools.AsynHttpFeedBackPost(row.url, {}, "{}", rec.callback());
        else
            tools.AsynHttpPost(row.url, {}, "{}", rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 10s));
        EXPECT_EQ(rec.at(0).code, row.code);
        EXPECT_EQ(rec.at(0).text, row.text);
        // The callback runs on a worker and not on the calling thread, so a caller has to guard
        // whatever the two share.
        EXPECT_NE(rec.at(0).thread, std::this_thread::get_id());
        EXPECT_TRUE(rec.staysAt(1, 50ms));
    }

    // A switched-off object answers 2106 without sending, and stays switched off.
    m_server.clearRequests();
    tools.stopUploadFile(false);
    // Asked twice, because a switch that was used up by the first refusal would let the second
    // post through.
    for (int i = 0; i < 2; ++i) {
        testsupport::CallbackRecorder rec;
        tools.AsynHttpFeedBackPost(m_server.baseUrl() + "/p", {}, "{}", rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 5s));
        EXPECT_EQ(rec.at(0).code, 2106);
        EXPECT_EQ(rec.at(0).text, "stop upload");
    }
    EXPECT_TRUE(m_server.requests().empty());
    httptTools copy(tools);
    testsupport::CallbackRecorder copied;
    copy.AsynHttpPost(m_server.baseUrl() + "/p", {}, "{}", copied.callback());
    ASSERT_TRUE(copied.waitFor(1, 5s));
    EXPECT_EQ(copied.at(0).code, 2106) << "a copy keeps the switch";
}

// A throw of any kind on a worker (an int here) answers the request's failure once, and the
// object serves the next request as before.
TEST_F(HttpToolsTest, AWorkerThatThrowsAnythingAnswersItsFailureOnce)
{
    m_server.setScript(HttpTestServer::answer(200, "ok"));
    // The hook matches one point by name and lets other points pass. It throws an int, which a
    // handler for std::exception alone would not catch.
    faultpoint::setHook([](const char* name) {
        if (std::string(name) == "httptTools worker")
            throw 7;
    });
    httptTools tools;
    testsupport::CallbackRecorder get;
    testsupport::CallbackRecorder post;
    tools.AsynHttpGet(m_server.baseUrl() + "/g", get.callback());
    tools.AsynHttpPost(m_server.baseUrl() + "/p", {}, "{}", post.callback());
    // The result is kept in a variable so that the hook can be removed before the assertion. An
    // assertion that fails leaves the function at once and would leave the hook in place for later
    // tests.
    const bool answered = get.waitFor(1, 10s) && post.waitFor(1, 10s);
    faultpoint::setHook({});
    ASSERT_TRUE(answered);
    for (const testsupport::CallbackRecorder* rec : {&get, &post}) {
        EXPECT_EQ(rec->at(0).code, ERR_COMMON);
        EXPECT_EQ(rec->at(0).text, "unknown exception");
        EXPECT_TRUE(rec->staysAt(1, 200ms)) << "answered more than once";
    }
    // The throw comes before the transfer begins, so the answers above are the only trace of the
    // two calls.
    EXPECT_TRUE(m_server.requests().empty());

    testsupport::CallbackRecorder next;
    tools.AsynHttpGet(m_server.baseUrl() + "/g", next.callback());
    ASSERT_TRUE(next.waitFor(1, 10s));
    EXPECT_EQ(next.at(0).code, 0);
    EXPECT_EQ(next.at(0).text, "ok");
}

TEST_F(HttpToolsTest, FeedbackPostTimeOutGives2107)
{
    // The server takes the request and never answers, so nothing but the client's own time limit
    // can end the call.
    m_server.setScript(script({{{"silent", true}}}));
    httptTools tools;
    testsupport::CallbackRecorder rec;
    const auto start = std::chrono::steady_clock::now();
    tools.AsynHttpFeedBackPost(m_server.baseUrl() + "/slow", {}, "{}", rec.callback());
    ASSERT_TRUE(rec.waitFor(1, 20s));
    // This post has its own code for a time-out; it is neither libcurl's 28 nor 2048, the value a
    // file download would give.
    EXPECT_EQ(rec.at(0).code, 2107);
    EXPECT_EQ(rec.at(0).text, "");
    // The lower bound shows that the code came from waiting the time out and not from some quick
    // failure that maps to the same number.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 9s);
}

TEST_F(HttpToolsTest, AsynchronousGetTriesThreeTimes)
{
    // Two answers cut short, then a whole one.
    m_server.setScript(script({{{"once", true}, {"body", "broken"}, {"close_after", 2}},
        {{"once", true}, {"body", "broken"}, {"close_after", 2}}, {{"body", "third time"}}}));
    httptTools tools;
    testsupport::CallbackRecorder rec;
    tools.AsynHttpGet(m_server.baseUrl() + "/list.json", rec.callback());
    ASSERT_TRUE(rec.waitFor(1, 10s));
    EXPECT_EQ(rec.at(0).code, 0);
    EXPECT_EQ(rec.at(0).text, "third time") << "a failed attempt's partial reply was kept";
    EXPECT_EQ(m_server.requests().size(), 3u);

    testsupport::CallbackRecorder failed;
    const auto start = std::chrono::steady_clock::now();
    tools.AsynHttpGet(
        "http://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()), failed.callback());
    ASSERT_TRUE(failed.waitFor(1, 10s));
    // This call passes on libcurl's code as it is, 7 for a refused connection, whereas a plain
    // asynchronous post reports the same failure as 1.
    EXPECT_EQ(failed.at(0).code, CURLE_COULDNT_CONNECT);
    EXPECT_EQ(failed.at(0).text, "request error");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1400ms) << "three attempts, 500 ms apart";
}

TEST_F(HttpToolsTest, AttachmentPostsStopAtTheFirstFailure)
{
    const std::string one = m_dir.file("one.png");
    const std::string three = m_dir.file("three.png");
    std::ofstream(one) << "1";
    std::ofstream(three) << "3";
    m_server.setScript(HttpTestServer::answer(200, "[r]"));
    ns::FeedBackInfo feedback;
    // The middle file does not exist, which separates three behaviours: stopping at it, skipping
    // it, and checking all files before the first is sent.
    feedback.attacheds = {{one}, {m_dir.file("two-missing.png")}, {three}};
    ns::GetOssUploadAuthInfoResponse auth;
    auth.data = {"id", "host", "pol", "sig", 60, "cb", "feedback/dir"};
    httptTools tools;
    testsupport::CallbackRecorder rec;
    tools.AsynHttpFilePost(
        m_server.baseUrl() + "/oss", {}, feedback, auth, "1700000000", rec.callback());
    ASSERT_TRUE(rec.waitFor(2, 10s));
    EXPECT_TRUE(rec.staysAt(2, 100ms));
    // A file that has been stored is reported with 65362 and the storage's reply, which is not yet
    // the end of the post. The final answer follows with another code, here the read error of the
    // second file.
    EXPECT_EQ(rec.at(0).code, 65362);
    EXPECT_EQ(rec.at(0).text, "[r]");
    EXPECT_EQ(rec.at(1).code, CURLE_READ_ERROR);
    EXPECT_EQ(rec.at(1).text, "upload failed picture:" + m_dir.file("two-missing.png"));
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1u) << "the third file must not be sent";
    const auto parts
        = testsupport::parseMultipart(requests[0].header("Content-Type"), requests[0].body);
    ASSERT_EQ(parts.size(), 6u);
    // The storage key is the grant's folder, a slash, the prefix passed in the call, a hyphen and
    // the bare file name. The prefix keeps files of equal name from different posts apart.
    EXPECT_EQ(parts[4].content, "feedback/dir/1700000000-one.png");

    testsupport::CallbackRecorder empty;
    // Without attachments there is nothing to fail, so the caller still gets one final answer with
    // code 0 and no request is made.
    tools.AsynHttpFilePost(
        m_server.baseUrl() + "/oss", {}, ns::FeedBackInfo {}, auth, "p", empty.callback());
    ASSERT_TRUE(empty.waitFor(1, 5s));
    EXPECT_EQ(empty.at(0).code, 0);
    EXPECT_EQ(empty.at(0).text, "");
    EXPECT_EQ(m_server.requests().size(), 1u);
}

TEST_F(HttpToolsTest, ReachabilityProbeUsesTheFeedbackHostSetting)
{
    m_server.setScript(HttpTestServer::answer(404, "no token here"));
    httptTools tools;
    // The fixture has set the host already, so it is removed first to see the built-in address.
    unsetenv("TARSIC_FEEDBACK_HOST");
    EXPECT_EQ(httptTools::checkNetworkUrl(), "https://feedback.tarsic.invalid/app/getToken");
    EXPECT_FALSE(tools.httpCheckNetwork()) << "the unconfigured placeholder host is never reached";
    setenv("TARSIC_FEEDBACK_HOST", m_server.baseUrl().c_str(), 1);
    // The probe asks whether the host answers at all. A 404 proves that as well as a 200 would, so
    // the status is not judged.
    EXPECT_TRUE(tools.httpCheckNetwork()) << "any completed answer counts";
    ASSERT_EQ(m_server.requests().size(), 1u);
    EXPECT_EQ(m_server.requests()[0].path, "/app/getToken");
    // The text is a temporary that lives until the end of the statement; that is long enough,
    // because setenv makes its own copy.
    setenv("TARSIC_FEEDBACK_HOST",
        ("http://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort())).c_str(), 1);
    EXPECT_FALSE(tools.httpCheckNetwork());
    unsetenv("TARSIC_FEEDBACK_HOST");
}

TEST_F(HttpToolsTest, DestroyingTheObjectAbortsAndJoinsItsWorkers)
{
    m_server.setScript(script({{{"silent", true}}}));
    testsupport::CallbackRecorder rec;
    const auto start = std::chrono::steady_clock::now();
    {
        httptTools tools;
        tools.AsynHttpFeedBackPost(m_server.baseUrl() + "/slow", {}, "{}", rec.callback());
        // Destruction must meet a transfer that is already waiting for its answer. Without this
        // wait the object could go before the worker had sent anything, which is a different case.
        ASSERT_TRUE(m_server.waitForRequests(1, 2s)); // in flight, never to be answered
    }
    // The silent server would hold the post for at least 9 seconds, so less than 3 means that the
    // destructor ended the transfer itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s)
        << "the destructor waited for the time-out";
    // Read without waiting: the destructor joins the worker, so its answer is already recorded.
    // The recorder lives outside the inner block because it has to outlast that worker.
    EXPECT_EQ(rec.count(), 1u) << "the worker answered before the object went";
    EXPECT_EQ(rec.at(0).code, 1);

    // A callback that lets go of the last owner of the object, on the object's own worker.
    m_server.setScript(HttpTestServer::answer(200, "ok"));
    {
        // The destructor will run on the very worker it would otherwise join. A thread cannot join
        // itself, so in this case the worker has to be let go and finish alone.
        auto owner = std::make_shared<httptTools>();
        testsupport::CallbackRecorder released;
        // Taken before the post, so that the wait at the end of the block can tell when the extra
        // thread is gone.
        const std::size_t threads = testsupport::processThreadNames().size();
        owner->AsynHttpPost(m_server.baseUrl() + "/p", {}, "",
            [&owner, record = released.callback()](unsigned short code, const char* text) {
                // Released before the answer is recorded, so by the time the wait below succeeds
                // the object has been destroyed. The callback goes on running after that, so the
                // worker must hold it independently of the object.
                owner.reset();
                record(code, text);
            });
        EXPECT_TRUE(released.waitFor(1, 2500ms));
        // The detached worker ends on its own; its end is awaited here, not checked.
        testsupport::waitUntil(
            [threads] { return testsupport::processThreadNames().size() <= threads; }, 2s);
    }

    // A callback that throws does not take the worker thread (or the process) down.
    {
        httptTools tools;
        testsupport::CallbackRecorder calls;
        tools.AsynHttpPost("http://x.tarsic.invalid/", {}, "",
            [record = calls.callback()](unsigned short code, const char* text) {
                // Recorded before the throw, or the call could not be counted. An exception that
                // left the thread's function would end the whole process.
                record(code, text);
                throw std::runtime_error("host bug");
            });
        calls.waitFor(1, 1s);
        EXPECT_EQ(calls.count(), 1u);
    }
}

namespace {

// One storage post of a run on a worker, with its final answer.
struct Post {
    // Each Post takes a new run from the parent, so several posts started from one object can be
    // stopped and measured one by one.
    Post(const httptTools& parent, std::string path)
        : run(parent.newRun())
        , file(std::move(path))
    {
    }

    httptTools run;
    std::string file;
    testsupport::CallbackRecorder rec;
    std::vector<ns::Progress> seen; // the run's record, sampled while it runs

    void start(const std::string& url, const std::string& key)
    {
        // The key is what tells the posts apart at the server, where they arrive at one path with
        // forms of the same shape.
        const ns::UploadInfoOSS info {"AKID", "POLICY", "SIG", "CB", key, file};
        run.AsynHttpLogFilePost(url, {"Expect:"}, info, rec.callback());
    }
};

// The recorded storage post whose key part is key.
const testsupport::HttpRequestRecord* postOf(
    const std::vector<testsupport::HttpRequestRecord>& requests, const std::string& key)
{
    // Finds the post by its fifth part, the key, and checks the number of parts before reading it.
    // The result points into the vector passed in, so that vector has to stay alive; null means
    // that no post had the key.
    for (const auto& r : requests) {
        const auto parts = testsupport::parseMultipart(r.header("Content-Type"), r.body);
        if (parts.size() == 6 && parts[4].content == key)
            return &r;
    }
    return nullptr;
}

} // namespace

// Runs made from one object overlap: a stop of one run aborts its post only, a post started
// right after that stop neither undoes it nor is hit by it, and each run's progress is its own
// post's, rising to its own total.
TEST_F(HttpToolsTest, ARunsStopAndProgressAreItsOwn)
{
    // Every storage answer waits 4 s after the whole form has arrived.
    m_server.setScript(script({{{"path", "/oss"}, {"status", 200}, {"body", "ok"}, {"delay", 4}}}));
    httptTools tools;
    Post a {tools, m_dir.file("a.zip")};
    Post b {tools, m_dir.file("b.zip")};
    // The two sizes differ, so the totals of the runs differ too, and a progress record shared
    // between them would show the wrong total.
    testsupport::writeRandomFile(a.file, 300 * 1024, 21);
    testsupport::writeRandomFile(b.file, 700 * 1024, 22);
    std::atomic<bool> sampling {true};
    // The sampler fills both lists without a lock. That holds because the test reads them after
    // the join.
    std::thread sampler([&] {
        while (sampling) {
            a.seen.push_back(a.run.runUploadProgress());
            b.seen.push_back(b.run.runUploadProgress());
            std::this_thread::sleep_for(5ms);
        }
    });
    a.start(m_server.baseUrl() + "/oss", "a");
    b.start(m_server.baseUrl() + "/oss", "b");
    // Both forms have arrived and their answers are being held back, so the stop below meets two
    // transfers that are in progress at the same moment.
    ASSERT_TRUE(m_server.waitForRequests(2, 10s));

    const auto stopped = std::chrono::steady_clock::now();
    a.run.terminateRun();
    // Made and started right after the stop, from the same parent. If the stop were a flag on the
    // parent, this post would either be aborted by it or clear it for the first run.
    Post c {tools, b.file};
    c.start(m_server.baseUrl() + "/oss", "c");
    ASSERT_TRUE(a.rec.waitFor(1, 10s));
    // The server holds its answer for 4 seconds, so an end within 3 can only come from the stop.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 3s) << "the stop was undone";
    EXPECT_EQ(a.rec.at(0).code, CURLE_ABORTED_BY_CALLBACK);
    ASSERT_TRUE(b.rec.waitFor(1, 15s));
    ASSERT_TRUE(c.rec.waitFor(1, 15s));
    sampling = false;
    sampler.join();
    EXPECT_EQ(b.rec.at(0).code, CURLE_OK);
    EXPECT_EQ(b.rec.at(0).text, "ok");
    EXPECT_EQ(c.rec.at(0).code, CURLE_OK);

    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (Post* p : {&a, &b}) {
        const std::string key = p == &a ? "a" : "b";
        SCOPED_TRACE("run " + key);
        const testsupport::HttpRequestRecord* sent = postOf(requests, key);
        ASSERT_NE(sent, nullptr);
        const auto parts = testsupport::parseMultipart(sent->header("Content-Type"), sent->body);
        EXPECT_EQ(parts[5].content, testsupport::readWholeFile(p->file));
        // The expected total is the length of the whole form as received, which is more than the
        // file itself.
        const auto total = static_cast<std::int64_t>(sent->body.size());
        std::int64_t last = 0;
        for (const ns::Progress& s : p->seen) {
            if (s.m_totalBytes == 0)
                continue; // before the post began
            ASSERT_EQ(s.m_totalBytes, total) << "another run's bytes";
            // Progress may stand still between two samples 5 ms apart, but it must not fall, which
            // a record reset by another post would show.
            ASSERT_GE(s.m_curBytes, last);
            last = s.m_curBytes;
        }
        // The answer is delayed well past the last byte sent, so some sample is bound to see the
        // full count.
        EXPECT_EQ(last, total);
        // The record keeps its last state after the run has ended, even for the run that was
        // aborted, because its form had been sent completely by then.
        EXPECT_EQ(p->run.runUploadProgress().m_curBytes, total);
    }

    // A stop is sticky for its run: the run's next post sends nothing.
    a.rec = testsupport::CallbackRecorder();
    a.start(m_server.baseUrl() + "/oss", "a2");
    ASSERT_TRUE(a.rec.waitFor(1, 10s));
    EXPECT_EQ(a.rec.at(0).code, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(m_server.requests().size(), 3u);
}

// The process-wide stop reaches the file transfers running when it comes, and no later one.
TEST_F(HttpToolsTest, StopAllReachesOnlyTheTransfersRunningNow)
{
    m_server.setScript(script({{{"path", "/oss"}, {"status", 200}, {"body", "ok"}, {"delay", 4}},
        {{"path", "/quick"}, {"status", 200}, {"body", "ok"}}}));
    httptTools tools;
    Post running {tools, m_dir.file("r.zip")};
    testsupport::writeRandomFile(running.file, 100 * 1024, 23);
    running.start(m_server.baseUrl() + "/oss", "r");
    // The stop reaches what is running, so the post must be seen at the server first; otherwise
    // the stop could come before the transfer had begun and miss it.
    ASSERT_TRUE(m_server.waitForRequests(1, 10s));
    httptTools::stopHttpOperate();
    // Three seconds are less than the 4 of the delayed answer, so a stop without effect makes this
    // wait fail.
    ASSERT_TRUE(running.rec.waitFor(1, 3s));
    EXPECT_EQ(running.rec.at(0).code, CURLE_ABORTED_BY_CALLBACK);

    Post later {tools, running.file};
    // Goes to the path without a delay. Its success, and that of the download after it, shows that
    // the stop left nothing switched off.
    later.start(m_server.baseUrl() + "/quick", "l");
    ASSERT_TRUE(later.rec.waitFor(1, 10s));
    EXPECT_EQ(later.rec.at(0).code, CURLE_OK);
    const std::string target = m_dir.file("after.bin");
    m_server.setScript(script({fileAnswer(running.file, true)}));
    EXPECT_EQ(httptTools::HttpGet(m_server.baseUrl() + "/f", target), 0);
    EXPECT_EQ(testsupport::readWholeFile(target), testsupport::readWholeFile(running.file));
}

namespace {

// The reply bound of these tests, through its environment override.
class HttpReplyBoundTest : public HttpToolsTest {
protected:
    void SetUp() override
    {
        // Runs first because it starts the server. The low bound of 1000 bytes lets small replies
        // pass the limit without large transfers.
        HttpToolsTest::SetUp();
        setenv(kBoundVariable, "1000", 1);
    }
    void TearDown() override { unsetenv(kBoundVariable); }

    // A reply of bytes letters, with a Content-Length or in chunks without one.
    json reply(std::size_t bytes, bool chunked) const
    {
        // The explicit array keeps the list a list even with a single entry. With chunked set
        // there is no announced length, so the client cannot refuse the reply from its header and
        // has to count the bytes as they come.
        return {{"responses",
            json::array(
                {{{"status", 200}, {"body", std::string(bytes, 'r')}, {"chunked", chunked}}})}};
    }

    static constexpr const char* kBoundVariable = "TARSIC_HTTP_REPLY_MAX_BYTES";
};

} // namespace

TEST_F(HttpReplyBoundTest, AReplyPastTheBoundEndsTheRequestAndOneWithinItIsWhole)
{
    // The bound is the largest size still accepted: 1000 bytes pass and 1001 end the request, with
    // or without an announced length. A setting of 0 or a word is ignored rather than taken as no
    // room at all, and the default that then applies has to let 200000 bytes through.
    const struct {
        const char* name;
        const char* bound;
        bool post;
        std::size_t bytes;
        bool chunked;
        CURLcode result;
    } rows[] = {
        {"get, under, with length", "1000", false, 999, false, CURLE_OK},
        {"get, at the bound, with length", "1000", false, 1000, false, CURLE_OK},
        {"get, at the bound, chunked", "1000", false, 1000, true, CURLE_OK},
        {"get, one past, with length", "1000", false, 1001, false, CURLE_FILESIZE_EXCEEDED},
        {"get, one past, chunked", "1000", false, 1001, true, CURLE_FILESIZE_EXCEEDED},
        {"get, far past, chunked", "1000", false, 200000, true, CURLE_FILESIZE_EXCEEDED},
        {"post, under, chunked", "1000", true, 900, true, CURLE_OK},
        {"post, past, with length", "1000", true, 5000, false, CURLE_FILESIZE_EXCEEDED},
        {"post, past, chunked", "1000", true, 5000, true, CURLE_FILESIZE_EXCEEDED},
        {"a bound of 0 keeps the default", "0", false, 200000, true, CURLE_OK},
        {"a bound that is no number keeps the default", "lots", false, 200000, true, CURLE_OK},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Changed for each row within one process, so the client must look the setting up again
        // and not keep the first value it read.
        setenv(kBoundVariable, row.bound, 1);
        m_server.setScript(reply(row.bytes, row.chunked));
        std::string text;
        const CURLcode res = row.post
            ? httptTools::HttpPost(m_server.baseUrl() + "/r", {}, "{}", text)
            : httptTools::HttpGet(m_server.baseUrl() + "/r", text, 10);
        EXPECT_EQ(res, row.result);
        if (row.result == CURLE_OK) {
            EXPECT_EQ(text, std::string(row.bytes, 'r'));
        } else {
            // A refused reply may leave a beginning in the string, depending on when the excess
            // was noticed, but never more than the bound.
            EXPECT_LE(text.size(), 1000u);
        }
    }
}

TEST_F(HttpReplyBoundTest, TheCallsOnWorkersAnswerTheBoundsCode)
{
    m_server.setScript(reply(5000, true));
    httptTools tools;
    testsupport::CallbackRecorder post;
    tools.AsynHttpPost(m_server.baseUrl() + "/p", {}, "{}", post.callback());
    testsupport::CallbackRecorder feedback;
    tools.AsynHttpFeedBackPost(m_server.baseUrl() + "/p", {}, "{}", feedback.callback());
    testsupport::CallbackRecorder get;
    tools.AsynHttpGet(m_server.baseUrl() + "/g", get.callback());
    // Going over the bound has a code and text of its own on these two calls and is not folded
    // into their general request error.
    for (testsupport::CallbackRecorder* rec : {&post, &feedback}) {
        ASSERT_TRUE(rec->waitFor(1, 10s));
        EXPECT_EQ(rec->at(0).code, ERR_CURL_FILESIZE_EXCEEDED);
        EXPECT_EQ(rec->at(0).text, descriptionWithError(ERR_CURL_FILESIZE_EXCEEDED));
    }
    // The get reports libcurl's own code, as it does for every failure.
    ASSERT_TRUE(get.waitFor(1, 10s));
    EXPECT_EQ(get.at(0).code, CURLE_FILESIZE_EXCEEDED);
    EXPECT_EQ(get.at(0).text, "request error");
}

TEST_F(HttpReplyBoundTest, ADownloadToAFileHasNoBound)
{
    // 300000 bytes are 300 times the bound set by the fixture. The limit protects memory when a
    // reply is collected in a string; a download goes to disk, where a large file is the normal
    // case.
    const std::string source = m_dir.file("big.bin");
    std::ofstream(source, std::ios::binary) << std::string(300000, 'd');
    m_server.setScript(script({fileAnswer(source, true)}));
    const std::string target = m_dir.file("out/big.bin");
    EXPECT_EQ(httptTools::HttpGet(m_server.baseUrl() + "/big.bin", target), ERR_SUCCESS);
    EXPECT_EQ(testsupport::readWholeFile(target), std::string(300000, 'd'));
}

// endTransfers: a transfer of the object that starts after the switch ends too (at the grace,
// or at once), one answered within the grace completes and was sent once, the earliest of
// several threads' graces holds, and another object's transfer is not touched.
TEST_F(HttpToolsTest, EndedTransfersEndAtTheirGraceAndOnlyTheirObjects)
{
    struct Case {
        const char* name;
        json answer;
        // One thread for each value calls endTransfers on the same object, so the values compete
        // and the order in which they arrive is open.
        std::vector<std::chrono::milliseconds> graces; // one thread each, before the transfer
        bool otherObject; // the transfer runs on an object whose transfers were not ended
        bool completes;
    };
    const json silent {{"silent", true}};
    const json quick {{"status", 200}, {"body", "ok"}, {"delay", 0.2}};
    // In the third row the graces are 8000, 300 and 9000 ms, and 300 has to win. If the first, the
    // last or the largest held instead, the silent transfer would run past the 5 second limit
    // below. In the last row a grace of 0 is given to one object while the transfer runs on the
    // other, so it must complete.
    const std::vector<Case> cases {
        {"at once, a later transfer", silent, {0ms}, false, false},
        {"after the grace, a later transfer", silent, {300ms}, false, false},
        {"the earliest grace of several threads", silent, {8000ms, 300ms, 9000ms}, false, false},
        {"an answer within the grace", quick, {3000ms}, false, true},
        {"another object's transfer", quick, {0ms}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.setScript(script({c.answer}));
        m_server.clearRequests();
        httptTools ended;
        httptTools other;
        std::vector<std::thread> threads;
        for (std::chrono::milliseconds grace : c.graces)
            threads.emplace_back([&ended, grace] { ended.endTransfers(grace); });
        // All switches are set before the transfer begins, so what is tested is a transfer that
        // starts on an object already told to end.
        for (std::thread& t : threads)
            t.join();
        std::string reply;
        const auto from = std::chrono::steady_clock::now();
        const bool ok
            = (c.otherObject ? other : ended).HttpGet(m_server.baseUrl() + "/g", {}, "", reply);
        const auto took = std::chrono::steady_clock::now() - from;
        EXPECT_EQ(ok, c.completes);
        // An ended transfer leaves the string empty, so a caller cannot mistake a leftover for an
        // answer.
        EXPECT_EQ(reply, c.completes ? "ok" : "");
        // A silent peer would hold the transfer for its own 10 s bound.
        EXPECT_LT(took, 5s);
        // The answer takes 0.2 seconds, well within the 3 second grace. A second request would
        // mean that the pending end had caused a retry of something that was going to succeed.
        if (c.completes)
            EXPECT_EQ(m_server.requests().size(), 1u) << "sent more than once";
    }
}
