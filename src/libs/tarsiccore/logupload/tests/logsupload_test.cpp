// The log archive's upload chain against a loopback HTTP server playing the feedback service
// (token, storage authorisation, link) and the object storage (multipart form): every request's
// method, path, headers and body, the reports and their order, the link in the store, refused
// and unreadable replies, cancelling, and that neither the secret nor the link reach the log.
#include "logupload/logsdownloadandupload.h"
#include "ownthreads/faultpoint.h"

#include "logtestsupport.h"

#include "callbackrecorder.h"
#include "datamanager/datamanager.h"
#include "grantschemes.h"
#include "http/httphelper.h"
#include "httptestserver.h"
#include "multipartform.h"
#include "netns.h"
#include "sdktestenvironment.h"
#include "tempdir.h"
#include "testfiles.h"
#include "waituntil.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <unistd.h>

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::CallbackRecorder;
using testsupport::HttpRequestRecord;
using testsupport::HttpTestServer;

namespace {

// Used both to configure the module and as the search text of the log check, so it has to be a
// string that cannot turn up in the log by chance.
constexpr const char* kSecret = "Sen3MfySgorfj9vZ";
constexpr const char* kAppId = "log_app_id_13";
// The log check searches for the marker in this link's signature, not for the whole link. If the
// link is changed, the marker has to stay in it and in the checks that search for it.
constexpr const char* kLink
    = "https://files.example.invalid/logs/2024/a.zip?Signature=LINKSECRET42";

// A static initialiser, so the environment is installed before main runs the first test. The
// function passed along receives the log as one string and searches it for the two texts that must
// not be there.
[[maybe_unused]] testsupport::SdkTestEnvironment& g_env
    = testsupport::SdkTestEnvironment::install("logsupload.log", [](const std::string& log) {
          EXPECT_EQ(log.find(kSecret), std::string::npos) << "the application secret was logged";
          EXPECT_EQ(log.find("LINKSECRET42"), std::string::npos) << "the link was logged";
      });

// Gives the digest as 32 lower-case hex digits, the form the sign field is compared with. The
// length is passed along, so the digest covers the whole string rather than stopping at a zero
// byte.
std::string md5(const std::string& text)
{
    return QCryptographicHash::hash(
        QByteArray(text.data(), static_cast<int>(text.size())), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

// A non-zero status also fills errmsg, as a refusal would. An empty token with status 0 is the
// other case: the service claims success but gives nothing to go on with.
json tokenReply(int status = 0, const std::string& token = "tok-1")
{
    return {{"logid", "1"}, {"status", status}, {"errmsg", status ? "refused" : ""},
        {"data", {{"token", token}, {"expire", 3600}}}};
}

// The host is the full URL the form is posted to. The dir is what the storage key starts with:
// "logs/2024" and the file name "a.zip" give the key "logs/2024/a.zip" expected in the form and in
// the link request.
json authReply(const std::string& host, int status = 0)
{
    return {{"logid", "2"}, {"status", status}, {"errmsg", status ? "no storage" : ""},
        {"data",
            {{"accessid", "AID-1"}, {"host", host}, {"policy", "POLICY-1"}, {"signature", "SIG-1"},
                {"expire", 100}, {"callback", "CB-1"}, {"dir", "logs/2024"}}}};
}

// Unlike the other two replies, data is the link itself and not an object around it.
json linkReply(int status = 0, const std::string& link = kLink)
{
    return {{"logid", "3"}, {"status", status}, {"data", link}};
}

// What the scripted server answers in one run. The three service replies are kept as text and not
// as json, so that a case can put in something that does not parse.
struct Replies {
    std::string token;
    std::string auth;
    std::string link;
    // In seconds. At 0 the script gets no delay entry at all.
    double storageDelay = 0;
    int storageStatus = 200;
};

// Each test has its own server, archive, terminal and module. The environment variables and the
// DataManager instance are shared by the whole process, so SetUp sets the variables again and
// picks a serial number not used before.
class LogsUpload : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Started first, because its base URL goes into the environment here and later into the
        // storage host of the authorisation reply.
        ASSERT_TRUE(m_server.start());
        // Set again for each test: some tests point the variable at another address and leave it
        // there.
        logtest::setEnv("TARSIC_FEEDBACK_HOST", m_server.baseUrl());
        logtest::setEnv("TARSIC_LOG_UPLOAD_APP_ID", kAppId);
        logtest::setEnv("TARSIC_LOG_UPLOAD_APP_SECRET", kSecret);
        static std::atomic<int> n {0};
        // The process id and a counter keep the rows of different tests apart in the shared store:
        // the second test of process 4711 uses "UPSN4711x2". A link stored by one test therefore
        // cannot satisfy or spoil the check of another.
        m_sn = "UPSN" + std::to_string(::getpid()) + "x" + std::to_string(++n);
        // The second argument is the terminal's FTP port. No FTP server runs in this fixture,
        // since an upload takes the archive from the local file.
        logtest::storeTerminal(m_sn, 21);
        m_file = m_dir.file("a.zip");
        // 200 * 1024 is 204800 bytes, the size that the status 8 reports must give as both sent
        // and total.
        testsupport::writeRandomFile(m_file, 200 * 1024, 5);
        m_module = std::make_unique<LogsDownloadAndUpload>(
            m_requester, DataManager::getInstance(), m_http);
    }

    // Ends the module while the server, the HTTP helper and the requester it was built with still
    // exist.
    void TearDown() override { m_module.reset(); }

    // Gives only the three texts; the storage keeps its defaults, no delay and status 200. The
    // server must be running, as its base URL becomes the storage host.
    Replies goodReplies() const
    {
        return {tokenReply().dump(), authReply(m_server.baseUrl() + "/oss-upload").dump(),
            linkReply().dump()};
    }

    void script(const Replies& r) { script(r, m_server); }
    // Takes the server as an argument so that a test with further servers can give them the same
    // replies.
    static void script(const Replies& r, HttpTestServer& server)
    {
        // Any status other than 200 comes with an XML error body, so a refusing storage differs
        // from a good one in both status and body.
        json storage = {{"path", "/oss-upload"}, {"status", r.storageStatus},
            {"body", r.storageStatus == 200 ? "" : "<Error><Code>AccessDenied</Code></Error>"}};
        if (r.storageDelay > 0)
            storage["delay"] = r.storageDelay;
        // One script can serve more than one upload: several tests run a second one without
        // setting the script again.
        server.setScript({{"responses",
            json::array({{{"path", "/app/getToken"}, {"status", 200}, {"body", r.token}},
                {{"path", "/app/getOssUploadAuthInfo"}, {"status", 200}, {"body", r.auth}}, storage,
                {{"path", "/app/getOssLinkInfo"}, {"status", 200}, {"body", r.link}}})}});
    }

    // The file path stays that of the existing archive whatever name is asked for, so a refusal of
    // a bad name cannot come from a file that is missing.
    std::string request(const std::string& fileName = "a.zip") const
    {
        return json {{"sn", m_sn}, {"fileName", fileName}, {"filePath", m_file}}.dump();
    }

    testsupport::TempDir m_dir;
    HttpTestServer m_server;
    std::string m_sn;
    std::string m_file;
    logtest::UnusedRequester m_requester;
    HttpHelper m_http;
    // Declared last, so it is also destroyed first if TearDown has not already released it.
    std::unique_ptr<LogsDownloadAndUpload> m_module;
};

TEST_F(LogsUpload, TheChainSendsItsFourRequestsAndEndsWithTheLink)
{
    script(goodReplies());
    CallbackRecorder rec;
    m_module->uploadTerminalLog(request(), rec.callback());
    ASSERT_TRUE(logtest::waitForFinal(rec, 20s));
    // The final answer has arrived by now; this makes sure that no further report follows it.
    EXPECT_TRUE(rec.staysAt(rec.count(), 400ms));

    // Reports: progress (status 7) only, status 8 twice, the link, the end.
    const auto answers = rec.all();
    ASSERT_GE(answers.size(), 4u);
    const std::size_t n = answers.size();
    // Written as i + 4 < n because n is unsigned and n - 4 is only valid after the check above.
    // With 7 answers it covers 0 to 2 and leaves 3 to 6 for the checks below; with exactly 4 there
    // was no progress report, which is allowed.
    for (std::size_t i = 0; i + 4 < n; ++i) {
        EXPECT_EQ(answers[i].code, 0);
        EXPECT_EQ(logtest::parsed(answers[i].text)["status"], 7);
    }
    // Compared as text, not as parsed JSON. The json type writes its keys in alphabetical order,
    // so this gives {"m_curBytes":204800,"m_totalBytes":204800,"status":8}.
    const std::string sent
        = json {{"m_curBytes", 200 * 1024}, {"m_totalBytes", 200 * 1024}, {"status", 8}}.dump();
    EXPECT_EQ(answers[n - 4].code, 0);
    EXPECT_EQ(answers[n - 4].text, sent);
    EXPECT_EQ(answers[n - 3].text, sent);
    EXPECT_EQ(answers[n - 2].code, 0);
    EXPECT_EQ(answers[n - 2].text, json({{"status", 8}, {"url", kLink}}).dump());
    EXPECT_EQ(answers[n - 1].code, 65387);
    EXPECT_EQ(answers[n - 1].text, "upload terminal logs finished");

    const std::vector<HttpRequestRecord> requests = m_server.requests();
    // Has to stop the test if it fails, because the requests are read by index from here on.
    ASSERT_EQ(requests.size(), 4u);
    for (const HttpRequestRecord& r : requests)
        EXPECT_EQ(r.method, "POST") << r.path;

    const HttpRequestRecord& token = requests[0];
    EXPECT_EQ(token.path, "/app/getToken");
    EXPECT_EQ(token.header("sn"), m_sn);
    EXPECT_EQ(token.header("appid"), kAppId);
    // This is the request that fetches the token, so it cannot carry one yet. The two later
    // service requests must.
    EXPECT_FALSE(token.hasHeader("token"));
    const json sign = logtest::parsed(token.body);
    ASSERT_TRUE(sign.is_object()) << token.body;
    // Only the time and the signature belong in the body; the serial number and the application id
    // travel as headers.
    EXPECT_EQ(sign.size(), 2u);
    // The time must be a JSON string: reading a number into a std::string would throw. It is taken
    // from the request because the signature below can only be recomputed with the exact time that
    // was sent.
    const std::string time = sign["time"];
    EXPECT_NEAR(std::stoll(time), static_cast<long long>(std::time(nullptr)), 30);
    // The signature is the MD5 of application id, time and secret joined in this order without
    // separators. At time 1700000000 the hashed text starts with "log_app_id_131700000000" and
    // ends with the secret.
    EXPECT_EQ(sign["sign"], md5(std::string(kAppId) + time + kSecret));
    EXPECT_EQ(token.body.find(kSecret), std::string::npos);

    const HttpRequestRecord& auth = requests[1];
    EXPECT_EQ(auth.path, "/app/getOssUploadAuthInfo");
    EXPECT_EQ(auth.header("sn"), m_sn);
    EXPECT_EQ(auth.header("appid"), kAppId);
    EXPECT_EQ(auth.header("token"), "tok-1");
    EXPECT_EQ(auth.body, R"({"type":"toviklog"})");

    const HttpRequestRecord& storage = requests[2];
    EXPECT_EQ(storage.path, "/oss-upload");
    EXPECT_EQ(storage.header("Accept"), "application/json");
    EXPECT_EQ(storage.header("charsets"), "utf-8");
    // libcurl can add "Expect: 100-continue" to a larger post by itself and then hold back the
    // body while it waits for the server. The form has to go out without it.
    EXPECT_FALSE(storage.hasHeader("Expect"));
    const auto parts = testsupport::parseMultipart(storage.header("Content-Type"), storage.body);
    ASSERT_EQ(parts.size(), 6u);
    // The parts are compared by index, so their order counts as well: the fields come first and
    // the file last. The key is the dir of the authorisation reply, a slash and the file name.
    const std::vector<std::pair<std::string, std::string>> fields
        = {{"OSSAccessKeyId", "AID-1"}, {"policy", "POLICY-1"}, {"signature", "SIG-1"},
            {"callback", "CB-1"}, {"key", "logs/2024/a.zip"}};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(parts[i].name, fields[i].first);
        EXPECT_EQ(parts[i].content, fields[i].second);
        EXPECT_FALSE(parts[i].hasFileName);
    }
    EXPECT_EQ(parts[5].name, "file");
    EXPECT_EQ(parts[5].fileName, "a.zip");
    // The archive holds random bytes, so this also shows that zero bytes and line breaks pass
    // through the form unchanged.
    EXPECT_EQ(parts[5].content, testsupport::readWholeFile(m_file));

    const HttpRequestRecord& link = requests[3];
    EXPECT_EQ(link.path, "/app/getOssLinkInfo");
    EXPECT_EQ(link.header("sn"), m_sn);
    EXPECT_EQ(link.header("appid"), kAppId);
    EXPECT_EQ(link.header("token"), "tok-1");
    // The key must be the one the form was posted under, or the link would point at another
    // object. The bodies are compared parsed, so the order of their keys does not matter.
    EXPECT_EQ(
        logtest::parsed(link.body), json({{"expireTime", 86400}, {"ossKey", "logs/2024/a.zip"}}));

    // The store keeps the link and its time.
    CallbackRecorder info;
    m_module->getScreenLogInfo(json {{"sn", m_sn}}.dump(), info.callback());
    const json record = logtest::parsed(info.at(0).text);
    EXPECT_EQ(record["screenLogUrl"], kLink);
    // The store keeps milliseconds and std::time gives seconds, hence the division: 1700000000000
    // becomes 1700000000. The 30 seconds leave room for a slow run.
    EXPECT_NEAR(record["screenLogTime"].get<double>() / 1000.0,
        static_cast<double>(std::time(nullptr)), 30.0);
}

// Replies that refuse, are not JSON or lack what the next step needs end the upload at that
// step with its code; nothing further is sent.
TEST_F(LogsUpload, RefusedOrUnreadableRepliesEndTheUploadWithTheStepsCode)
{
    struct Case {
        const char* name;
        Replies replies;
        unsigned short code;
        // How many requests the server must have seen, which tells where the chain stopped: 1
        // after the token, 2 after the authorisation, 3 after the storage, 4 after the link.
        std::size_t requests;
    };
    const std::string host = m_server.baseUrl() + "/oss-upload";
    const Replies good = goodReplies();
    // Copies the good replies and swaps one text: 0 is the token, 1 the authorisation, anything
    // else the link. The choice yields a reference into the copy, so the good replies stay as they
    // are for the next case.
    auto with = [&good](int which, const std::string& text) {
        Replies r = good;
        (which == 0 ? r.token : which == 1 ? r.auth : r.link) = text;
        return r;
    };
    auto withStorage = [&good](int status) {
        Replies r = good;
        r.storageStatus = status;
        return r;
    };
    // Each case spoils a single reply, so the code can only come from that step. A link failure
    // still counts 4 requests, because the archive has been posted by then.
    const std::vector<Case> cases = {
        {"token not json", with(0, "<html>busy</html>"), 65382, 1},
        {"token refused", with(0, tokenReply(1).dump()), 65382, 1},
        {"token empty", with(0, tokenReply(0, "").dump()), 65382, 1},
        {"token without data", with(0, R"({"status":0})"), 65382, 1},
        {"auth not json", with(1, ""), 65383, 2},
        {"auth refused", with(1, authReply(host, 7).dump()), 65383, 2},
        {"auth without host", with(1, authReply("").dump()), 65383, 2},
        {"auth without status", with(1, R"({"data":{}})"), 65383, 2},
        {"link not json", with(2, "[1,2"), 65385, 4},
        {"link refused", with(2, linkReply(3).dump()), 65385, 4},
        {"link empty", with(2, linkReply(0, "").dump()), 65385, 4},
        // The storage kept nothing: no link is asked for an archive that is not there.
        {"storage refuses", withStorage(403), 2042, 3},
        {"storage redirects", withStorage(302), 2042, 3},
        {"storage errs claiming success", withStorage(500), 2042, 3},
    };
    // The cases share one terminal, so each also shows that the failure before it let go of the
    // terminal: otherwise the upload would be refused with 65389 as already running.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.clearRequests();
        script(c.replies);
        CallbackRecorder rec;
        m_module->uploadTerminalLog(request(), rec.callback());
        ASSERT_TRUE(logtest::waitForFinal(rec, 20s));
        EXPECT_EQ(rec.all().back().code, c.code);
        EXPECT_EQ(rec.all().back().text, descriptionWithError(c.code));
        EXPECT_TRUE(rec.staysAt(rec.count(), 200ms));
        // Counted only after the quiet period above, so that a request sent late, after the final
        // answer, would be noticed.
        EXPECT_EQ(m_server.requests().size(), c.requests);
    }
}

TEST_F(LogsUpload, AnUnreachableServiceOrCertificateIsATokenFailure)
{
    std::string cert;
    std::string key;
    ASSERT_TRUE(testsupport::makeSelfSignedCertificate(m_dir.path(), cert, key));
    // This server would hand out a valid token, so only the rejected self-signed certificate can
    // make the upload fail.
    HttpTestServer tls(HttpTestServer::answer(200, tokenReply().dump()), cert, key);
    ASSERT_TRUE(tls.start());
    // The loop needs elements of one type, hence the explicit std::string around the last. Its
    // name ends in .invalid, which is reserved and does not resolve, and it has no scheme.
    for (const std::string& base :
        {"http://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()), tls.baseUrl(),
            std::string("feedback.tarsic.invalid")}) {
        SCOPED_TRACE(base);
        // The module was built in SetUp under another address, so the test relies on the variable
        // being read anew for each upload.
        logtest::setEnv("TARSIC_FEEDBACK_HOST", base);
        CallbackRecorder rec;
        m_module->uploadTerminalLog(request(), rec.callback());
        ASSERT_TRUE(logtest::waitForFinal(rec, 20s));
        ASSERT_EQ(rec.count(), 1u);
        EXPECT_EQ(rec.at(0).code, 65382);
    }
    // The certificate was refused before any request was made.
    EXPECT_TRUE(tls.requests().empty());
}

// A cancel during the storage post aborts it at once (the storage would answer after 5 s);
// a cancel before the post ends the upload at the next step. Either way 65384, once.
// A throw of any kind in a step on an HTTP answer (an int here, at the token's answer) ends the
// upload once with its failure and frees the terminal: the next upload is taken.
TEST_F(LogsUpload, AStepThatThrowsAnythingEndsTheUploadOnce)
{
    script(goodReplies());
    // Throws an int, which a handler for std::exception does not catch. The name is compared so
    // that other fault points stay unaffected.
    faultpoint::setHook([](const char* name) {
        if (std::string(name) == "LogsDownloadAndUpload upload")
            throw 7;
    });
    CallbackRecorder rec;
    m_module->uploadTerminalLog(request(), rec.callback());
    const bool ended = logtest::waitForFinal(rec, 20s);
    // The hook is global and is removed before the first assertion: a failing ASSERT leaves the
    // test at once and would keep the hook in place for the tests after it.
    faultpoint::setHook({});
    ASSERT_TRUE(ended);
    EXPECT_TRUE(rec.staysAt(rec.count(), 300ms));
    ASSERT_EQ(rec.count(), 1u);
    EXPECT_EQ(rec.at(0).code, ERR_COMMON);
    // An int carries no message, so the text says unknown exception where a std::exception could
    // have given its own.
    EXPECT_EQ(rec.at(0).text, "the log upload failed: unknown exception");
    EXPECT_EQ(m_server.requests().size(), 1u) << "a step after the token was made";

    CallbackRecorder next;
    m_module->uploadTerminalLog(request(), next.callback());
    ASSERT_TRUE(logtest::waitForFinal(next, 20s));
    EXPECT_EQ(next.all().back().code, 65387) << next.all().back().text;
}

TEST_F(LogsUpload, CancelEndsTheUploadWith65384)
{
    Replies slow = goodReplies();
    slow.storageDelay = 5;
    script(slow);
    CallbackRecorder rec;
    m_module->uploadTerminalLog(request(), rec.callback());
    // Wait until the storage has the form.
    const auto until = std::chrono::steady_clock::now() + 10s;
    // The server counts a request before its delayed answer goes out, so the third one means the
    // form has arrived while the upload still waits for the reply.
    while (m_server.requests().size() < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(m_server.requests().size(), 3u);
    // Counted from the cancel, below the storage's delay: the cancel ended it, not the reply.
    const auto start = std::chrono::steady_clock::now();
    CallbackRecorder answer;
    m_module->cancelFunction(
        json {{"sn", m_sn}, {"type", "upLoadTeminalLog"}}.dump(), answer.callback());
    ASSERT_EQ(answer.count(), 1u);
    EXPECT_EQ(answer.at(0).text, "Success");
    ASSERT_TRUE(logtest::waitForFinal(rec, 10s));
    // The storage would answer only after 5 s, so an end within 4 s cannot come from its reply.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    EXPECT_EQ(rec.all().back().code, 65384);
    EXPECT_EQ(rec.all().back().text, "cancel terminal log upload");
    EXPECT_TRUE(rec.staysAt(rec.count(), 300ms));
    EXPECT_EQ(m_server.requests().size(), 3u);

    // Cancelled while the token is fetched: ends before the storage is asked.
    m_server.clearRequests();
    Replies slowToken = goodReplies();
    // Only the first two steps are scripted, as the upload should end before the second. The half
    // second keeps the token request open while the cancel below is made.
    m_server.setScript({{"responses",
        json::array({{{"path", "/app/getToken"}, {"delay", 0.5}, {"body", slowToken.token}},
            {{"path", "/app/getOssUploadAuthInfo"}, {"body", slowToken.auth}}})}});
    CallbackRecorder early;
    m_module->uploadTerminalLog(request(), early.callback());
    // No callback is passed for the cancel here; its effect is seen in the upload's own final
    // answer.
    m_module->cancelFunction(json {{"sn", m_sn}, {"type", "upLoadTeminalLog"}}.dump(), nullptr);
    ASSERT_TRUE(logtest::waitForFinal(early, 10s));
    EXPECT_EQ(early.all().back().code, 65384);
    EXPECT_EQ(m_server.requests().size(), 1u);

    // Cancelled while the link is asked for: ends with 65384, and neither the host nor the store
    // gets a link the cancel came before.
    m_server.clearRequests();
    const Replies good = goodReplies();
    m_server.setScript({{"responses",
        json::array({{{"path", "/app/getToken"}, {"body", good.token}},
            {{"path", "/app/getOssUploadAuthInfo"}, {"body", good.auth}},
            {{"path", "/oss-upload"}, {"body", ""}},
            {{"path", "/app/getOssLinkInfo"}, {"delay", 1.0}, {"body", good.link}}})}});
    CallbackRecorder late;
    m_module->uploadTerminalLog(request(), late.callback());
    // Four requests mean that the link has been asked for, and its reply is held back for a
    // second. The cancel therefore falls between the request and the answer.
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_server.requests().size() == 4; }, 10s));
    m_module->cancelFunction(json {{"sn", m_sn}, {"type", "upLoadTeminalLog"}}.dump(), nullptr);
    ASSERT_TRUE(logtest::waitForFinal(late, 10s));
    EXPECT_EQ(late.all().back().code, 65384);
    // All reports are searched, not just the last, since the link normally comes in a report of
    // its own before the final one.
    for (const auto& report : late.all())
        EXPECT_EQ(report.text.find("LINKSECRET42"), std::string::npos) << report.text;
    CallbackRecorder info;
    m_module->getScreenLogInfo(json {{"sn", m_sn}}.dump(), info.callback());
    // The terminal is new in this test and none of its uploads finished, so the link could only be
    // here if the cancelled upload had stored it.
    EXPECT_NE(logtest::parsed(info.at(0).text)["screenLogUrl"], kLink);
}

// The cancel answers on the caller's thread before it returns; an upload started inside that
// answer is taken, not refused as running, and ends with its own final report once the cancelled
// one has ended with 65384.
TEST_F(LogsUpload, AnUploadStartedInsideTheCancelsAnswerIsTaken)
{
    Replies slow = goodReplies();
    slow.storageDelay = 1;
    script(slow);
    CallbackRecorder first;
    m_module->uploadTerminalLog(request(), first.callback());
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_server.requests().size() >= 3; }, 10s));
    CallbackRecorder answer;
    CallbackRecorder second;
    // Copied into the lambda by value. The rest is captured by reference, which holds because the
    // answer comes before cancelFunction returns, as the count below checks.
    const ResultCallback recordAnswer = answer.callback();
    m_module->cancelFunction(json {{"sn", m_sn}, {"type", "upLoadTeminalLog"}}.dump(),
        [&, recordAnswer](unsigned short code, const char* text) {
            recordAnswer(code, text);
            m_module->uploadTerminalLog(request(), second.callback());
        });
    ASSERT_EQ(answer.count(), 1u) << "answered before the call returned";
    EXPECT_EQ(answer.at(0).code, 0);
    ASSERT_TRUE(logtest::waitForFinal(first, 10s));
    EXPECT_EQ(first.all().back().code, 65384);
    ASSERT_TRUE(logtest::waitForFinal(second, 20s));
    EXPECT_EQ(second.all().back().code, 65387) << second.all().back().text;
    EXPECT_TRUE(first.staysAt(first.count(), 300ms));
    const std::vector<testsupport::RecordedAnswer> secondAll = second.all();
    // Reports carry code 0 and only final answers another code. Exactly one means that the second
    // upload was neither refused first nor ended twice.
    EXPECT_EQ(std::count_if(secondAll.begin(), secondAll.end(),
                  [](const testsupport::RecordedAnswer& a) { return a.code != 0; }),
        1);
}

TEST_F(LogsUpload, BadRequestsAndASecondUploadAreRefusedAtOnce)
{
    // Empty text, JSON that breaks off and an object without the file fields all give 16. The
    // answer is there when the call returns, so nothing is waited for.
    for (const char* text : {"", "{", R"({"sn":"x"})"}) {
        CallbackRecorder rec;
        m_module->uploadTerminalLog(text, rec.callback());
        ASSERT_EQ(rec.count(), 1u) << text;
        EXPECT_EQ(rec.at(0).code, 16) << text;
    }
    // The name becomes the last part of the storage key, so it must be a plain file name:
    // "../a.zip" would give "logs/2024/../a.zip".
    for (const char* name : {"", "..", "../a.zip", "x/a.zip"}) {
        CallbackRecorder rec;
        m_module->uploadTerminalLog(request(name), rec.callback());
        ASSERT_EQ(rec.count(), 1u) << name;
        EXPECT_EQ(rec.at(0).code, 65390) << name;
    }
    Replies slow = goodReplies();
    slow.storageDelay = 1;
    script(slow);
    CallbackRecorder first;
    m_module->uploadTerminalLog(request(), first.callback());
    CallbackRecorder second;
    // The first upload is certainly still running, since its storage reply alone takes a second.
    m_module->uploadTerminalLog(request(), second.callback());
    ASSERT_EQ(second.count(), 1u);
    EXPECT_EQ(second.at(0).code, 65389);
    ASSERT_TRUE(logtest::waitForFinal(first, 20s));
    EXPECT_EQ(first.all().back().code, 65387);
    // Four requests are those of the first upload alone, so the refused one sent nothing.
    EXPECT_EQ(m_server.requests().size(), 4u);
}

// The storage grant's host is the service's reply. Without a scheme it is reached over TLS;
// naming plain http it is refused (nothing is sent) unless the service itself is set to plain
// http.
TEST_F(LogsUpload, TheGrantsHostIsHttpsUnlessTheServiceIsSetToHttp)
{
    TARSIC_RUN_IN_NETNS_AND_MOUNTS();
    testsupport::GrantSchemes schemes(m_dir.path(), m_server);
    ASSERT_TRUE(schemes.ready()) << schemes.reason();
    for (const testsupport::GrantRow& row : schemes.rows("/oss-upload")) {
        SCOPED_TRACE(row.name);
        Replies replies = goodReplies();
        replies.auth = authReply(row.grant).dump();
        // Both servers get the same replies, so a row's outcome depends on the scheme and not on
        // which server was reached.
        script(replies, schemes.plain());
        script(replies, schemes.secure());
        schemes.clearRequests();
        logtest::setEnv("TARSIC_FEEDBACK_HOST", schemes.service(row).baseUrl());
        CallbackRecorder rec;
        m_module->uploadTerminalLog(request(), rec.callback());
        ASSERT_TRUE(logtest::waitForFinal(rec, 20s));
        const unsigned short code = rec.all().back().code;
        if (row.outcome == testsupport::GrantOutcome::Refused)
            EXPECT_EQ(code, ERR_CURL_UNSUPPORTED_PROTOCOL);
        else if (row.outcome == testsupport::GrantOutcome::PlainSawTls)
            EXPECT_NE(code, 65387);
        else
            EXPECT_EQ(code, 65387) << "the upload did not finish";
        schemes.expectStorage(row, "/oss-upload", 1);
    }
}

} // namespace
