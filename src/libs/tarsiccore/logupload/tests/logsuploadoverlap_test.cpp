// Log uploads of several terminals, a feedback and an online package download running at the
// same time over one HTTP helper, against one loopback server playing the feedback service, the
// object storage and the package host: a cancel of one terminal's upload stops that upload
// only, and every run's progress is its own.
#include "logupload/logsdownloadandupload.h"

#include "logtestsupport.h"

#include "callbackrecorder.h"
#include "datamanager/datamanager.h"
#include "errortext/errortext.h"
#include "feedback/feedback.h"
#include "ftp/ftpclient.h"
#include "http/httphelper.h"
#include "httptestserver.h"
#include "multipartform.h"
#include "sdktestenvironment.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/tcphelper.h"
#include "tempdir.h"
#include "testfiles.h"
#include "updatehelper/updatehelper.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <map>

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::CallbackRecorder;
using testsupport::HttpRequestRecord;
using testsupport::HttpTestServer;

namespace {

// Nothing reads the reference. It exists for its initialiser, which installs the environment as
// this file's globals are set up.
[[maybe_unused]] testsupport::SdkTestEnvironment& g_env
    = testsupport::SdkTestEnvironment::install("logsuploadoverlap.log");

// The tests cancel inside this wait, and it must stay above the 3 s limit checked after the
// cancel; otherwise an upload that simply ran to its end could pass as cancelled.
constexpr double kStorageDelay = 4; // seconds each storage answer waits after the whole form

// Adds the feedback answer and the package to the upload script. The package answer is delayed
// like the storage answers, so a download is still running when a test cancels an upload.
json services(const std::string& base, const std::string& packageFile)
{
    const json feedback = {{"status", 0}, {"data", "thanks"}, {"logid", "L"}};
    json script = logtest::uploadServices(base, kStorageDelay);
    script["responses"].push_back({{"path", "/app/feedback"}, {"body", feedback.dump()}});
    script["responses"].push_back(
        {{"path", "/pkg"}, {"body_file", packageFile}, {"delay", kStorageDelay}});
    return script;
}

// The storage posts recorded so far, by the name of their file part.
std::map<std::string, HttpRequestRecord> storagePosts(const HttpTestServer& server)
{
    // Keyed by file name, so a later post of the same name replaces an earlier one. The tests
    // therefore give their files different names.
    std::map<std::string, HttpRequestRecord> posts;
    for (const HttpRequestRecord& r : server.requests()) {
        if (r.path != "/store")
            continue;
        const auto parts = testsupport::parseMultipart(r.header("Content-Type"), r.body);
        // The file is the sixth part, after five form fields. A post with another number of parts
        // is left out, which keeps index 5 in range here and in the callers.
        if (parts.size() == 6)
            posts[parts[5].fileName] = r;
    }
    return posts;
}

std::size_t requestsTo(const HttpTestServer& server, const std::string& path)
{
    std::size_t n = 0;
    for (const HttpRequestRecord& r : server.requests())
        n += r.path == path ? 1 : 0;
    return n;
}

// Returns true once count requests to path are recorded. After 15 s it reports what did arrive,
// one failure per request, and returns false so that the caller's ASSERT ends the test.
bool waitForRequestsTo(const HttpTestServer& server, const std::string& path, std::size_t count)
{
    const auto until = std::chrono::steady_clock::now() + 15s;
    while (requestsTo(server, path) < count) {
        if (std::chrono::steady_clock::now() > until) {
            for (const HttpRequestRecord& r : server.requests())
                ADD_FAILURE() << r.method << " " << r.path;
            return false;
        }
        // Wakes on a request to any path. One that arrives between the count above and this size()
        // is already included in the size, so the 100 ms cap is what gets it counted on the next
        // round.
        server.waitForRequests(server.requests().size() + 1, 100ms);
    }
    return true;
}

// Waits for the answer that ends a run whose progress reports carry progressCode.
bool waitForEnd(
    const CallbackRecorder& rec, unsigned short progressCode, std::chrono::milliseconds limit = 20s)
{
    return rec.waitForAnswer(
        [&](const testsupport::RecordedAnswer& a) {
            // A nonzero progressCode is enough to tell reports from the end. With progressCode 0,
            // progress and success share the code, so the status decides: 7 is progress, while 8,
            // or an object without a status, ends the run.
            return a.code != progressCode
                || (progressCode == 0 && logtest::parsed(a.text)["status"] != 7);
        },
        limit);
}

class LogsUploadOverlap : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script contains the server's base URL, so the server has to be started before
        // setScript.
        ASSERT_TRUE(m_server.start());
        m_package = m_dir.file("package.bin");
        testsupport::writeRandomFile(m_package, 2 * 1024 * 1024, 31);
        m_server.setScript(services(m_server.baseUrl(), m_package));
        // The environment belongs to the whole process and setEnv overwrites, so each test
        // replaces the address left by the previous test's server.
        logtest::setEnv("TARSIC_FEEDBACK_HOST", m_server.baseUrl());
        logtest::setEnv("TARSIC_INTERNET_PROBE_HOST", "localhost");
        m_logs
            = std::make_unique<LogsDownloadAndUpload>(m_unused, DataManager::getInstance(), m_http);
    }

    // Destroys the module while the server, the HTTP helper and the temporary folder still exist.
    void TearDown() override { m_logs.reset(); }

    // A terminal with a log archive of size bytes to upload; its name is also the file's.
    std::string terminal(const std::string& name, std::size_t size)
    {
        // The counter keeps serial numbers apart within the process and the pid between processes,
        // as in alpha4242x1 and beta4242x2. The x stops the digits of the two from running
        // together.
        static std::atomic<int> n {0};
        const std::string sn = name + std::to_string(::getpid()) + "x" + std::to_string(++n);
        logtest::storeTerminal(sn, 21);
        const std::string file = m_dir.file(name + ".zip");
        // The size is also the seed, so archives of different sizes differ in content too.
        testsupport::writeRandomFile(file, size, static_cast<unsigned>(size));
        m_files[sn] = file;
        return sn;
    }

    // The recorder is returned while the run may still be reporting, so its callback must feed the
    // answers the caller sees, not just this local object. The serial number must come from
    // terminal(); an unknown one would give an empty path.
    CallbackRecorder upload(const std::string& sn)
    {
        CallbackRecorder rec;
        const std::string file = m_files[sn];
        m_logs->uploadTerminalLog(
            json {{"sn", sn}, {"fileName", file.substr(file.rfind('/') + 1)}, {"filePath", file}}
                .dump(),
            rec.callback());
        return rec;
    }

    // Expects the answer before cancelFunction returns, as nothing waits for it. A failed ASSERT
    // leaves this helper but not the calling test.
    void cancel(const std::string& sn)
    {
        CallbackRecorder answer;
        m_logs->cancelFunction(
            json {{"sn", sn}, {"type", "upLoadTeminalLog"}}.dump(), answer.callback());
        ASSERT_EQ(answer.count(), 1u);
        EXPECT_EQ(answer.at(0).code, 0);
    }

    // The upload of sn arrived whole, and every progress report of it counts the bytes of its
    // own form, rising to that form's size (reports: when it lasted long enough for one).
    void expectOwnUpload(const std::string& sn, const CallbackRecorder& rec, bool reports)
    {
        SCOPED_TRACE(sn);
        const std::string file = m_files[sn];
        const auto posts = storagePosts(m_server);
        const auto post = posts.find(file.substr(file.rfind('/') + 1));
        ASSERT_NE(post, posts.end());
        const auto parts
            = testsupport::parseMultipart(post->second.header("Content-Type"), post->second.body);
        EXPECT_EQ(parts[5].content, testsupport::readWholeFile(file));
        // The whole form is counted, not the file alone: for a 204800 byte archive the total is
        // larger by the other fields and the part headers.
        const auto total = static_cast<std::int64_t>(post->second.body.size());
        // Starting from 0 with a strict comparison means that a report of 0 bytes, a repeated
        // value or a step back fails.
        std::int64_t last = 0;
        for (const auto& a : rec.all()) {
            const json p = logtest::parsed(a.text);
            // The code is tested first because value() throws on JSON that is not an object, and
            // the text of a final answer need not be one.
            if (a.code != 0 || p.value("status", -1) != 7)
                continue;
            EXPECT_EQ(p["m_totalBytes"], total) << "another run's bytes";
            EXPECT_GT(p["m_curBytes"].get<std::int64_t>(), last);
            last = p["m_curBytes"];
        }
        if (reports) {
            EXPECT_EQ(last, total);
        }
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives everything
    // that may have its files open.
    testsupport::TempDir m_dir;
    HttpTestServer m_server;
    std::string m_package;
    logtest::UnusedRequester m_unused;
    HttpHelper m_http;
    std::map<std::string, std::string> m_files;
    std::unique_ptr<LogsDownloadAndUpload> m_logs;
};

// The three archives differ in size, and so do their forms, which lets expectOwnUpload notice a
// progress report that carries another run's total.
TEST_F(LogsUploadOverlap, ACancelStopsOnlyItsTerminalsUploadAndALaterOneIsNotUndone)
{
    const std::string a = terminal("alpha", 200 * 1024);
    const std::string b = terminal("beta", 500 * 1024);
    const std::string c = terminal("gamma", 100 * 1024);
    CallbackRecorder recA = upload(a);
    CallbackRecorder recB = upload(b);
    // Both forms have arrived but their answers are still held back, so the cancel meets two
    // uploads in the same state.
    ASSERT_TRUE(waitForRequestsTo(m_server, "/store", 2));

    const auto cancelled = std::chrono::steady_clock::now();
    cancel(a);
    // Another terminal's storage post starts right after the cancel.
    CallbackRecorder recC = upload(c);
    ASSERT_TRUE(logtest::waitForFinal(recA, 20s));
    // Without the cancel, the first upload would wait for its storage answer, due about 4 s after
    // its form. Ending within 3 s shows that starting the third upload did not revive it.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 3s) << "the cancel was undone";
    EXPECT_EQ(recA.all().back().code, ERR_TERMINAL_LOG_UPLOAD_CANCELLED);

    ASSERT_TRUE(logtest::waitForFinal(recB, 20s));
    ASSERT_TRUE(logtest::waitForFinal(recC, 20s));
    EXPECT_EQ(recB.all().back().code, ERR_TERMINAL_LOG_UPLOAD_FINISHED);
    EXPECT_EQ(recC.all().back().code, ERR_TERMINAL_LOG_UPLOAD_FINISHED);
    expectOwnUpload(a, recA, false);
    expectOwnUpload(b, recB, true);
    expectOwnUpload(c, recC, true);
    // The link is requested after the storage answer, so just the two finished uploads ask for it.
    EXPECT_EQ(requestsTo(m_server, "/app/getOssLinkInfo"), 2u);
}

TEST_F(LogsUploadOverlap, ADownloadAndAFeedbackBesideACancelledUploadComplete)
{
    FtpClient ftp;
    TarsicRequester requester(std::make_unique<TcpHelper>());
    UpdateHelper updates(requester, DataManager::getInstance(), ftp, m_http);
    Feedback feedback(m_unused, DataManager::getInstance(), m_http);
    const std::string attachment = m_dir.file("photo.png");
    testsupport::writeRandomFile(attachment, 300 * 1024, 32);
    const std::string address = m_dir.file("update.tupak");

    const std::string sn = terminal("delta", 300 * 1024);
    CallbackRecorder log = upload(sn);
    CallbackRecorder sent;
    // The extra braces make attacheds an array holding one object with a dir key.
    feedback.uploadFeedbackInfo(json {{"sn", sn}, {"contact", "ops@example.invalid"},
                                    {"description", "d"}, {"attacheds", {{{"dir", attachment}}}}}
                                    .dump(),
        sent.callback());
    CallbackRecorder fetched;
    updates.downloadUpgradeFile(json {{"url", m_server.baseUrl() + "/pkg"}, {"address", address},
                                    {"md5", testsupport::md5OfFile(m_package)}}
                                    .dump(),
        fetched.callback());
    // One storage post is the log upload's and the other the feedback's. With the package request
    // also in, all three runs are under way before the cancel.
    ASSERT_TRUE(waitForRequestsTo(m_server, "/store", 2));
    ASSERT_TRUE(waitForRequestsTo(m_server, "/pkg", 1));

    cancel(sn);
    ASSERT_TRUE(logtest::waitForFinal(log, 20s));
    EXPECT_EQ(log.all().back().code, ERR_TERMINAL_LOG_UPLOAD_CANCELLED);

    ASSERT_TRUE(waitForEnd(sent, 0));
    EXPECT_EQ(sent.all().back().code, 0) << sent.all().back().text;
    EXPECT_EQ(logtest::parsed(sent.all().back().text)["status"], 8);
    const auto posts = storagePosts(m_server);
    ASSERT_EQ(posts.count("photo.png"), 1u);
    const HttpRequestRecord& stored = posts.at("photo.png");
    EXPECT_EQ(testsupport::parseMultipart(stored.header("Content-Type"), stored.body)[5].content,
        testsupport::readWholeFile(attachment));

    // Download progress has a code of its own, so here code 0 is already the end.
    ASSERT_TRUE(waitForEnd(fetched, ERR_ONLINE_PACKAGE_DOWNLOADING));
    EXPECT_EQ(fetched.all().back().code, 0) << fetched.all().back().text;
    EXPECT_EQ(testsupport::md5OfFile(address), testsupport::md5OfFile(m_package));
}

} // namespace
