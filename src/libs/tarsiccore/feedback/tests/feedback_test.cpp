// Feedback against a loopback HTTP server playing the feedback service and the object storage:
// without and with attachments (the requests with their headers, form fields, files and
// bodies, the progress reports and the final answer), refused and unreadable replies, stopping,
// one feedback at a time, and that the secret never reaches the log.
#include "feedback/feedback.h"

#include "callbackrecorder.h"
#include "datamanager/datamanager.h"
#include "exportframe/blockingrunner.h"
#include "grantschemes.h"
#include "http/httphelper.h"
#include "httptestserver.h"
#include "multipartform.h"
#include "netns.h"
#include "sdktestenvironment.h"
#include "tempdir.h"
#include "testfiles.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::CallbackRecorder;
using testsupport::HttpRequestRecord;
using testsupport::HttpTestServer;

namespace {

// Also quoted inside two of the refusal replies below, so the log check covers service error texts
// as well as the signature.
constexpr const char* kSecret = "FbSecret0123abcd";
constexpr const char* kAppId = "fbapp0001";

// Set up while the program's globals are initialised. The reference is not read afterwards, hence
// maybe_unused; what counts is the check handed over here, which searches the log text for
// kSecret.
[[maybe_unused]] testsupport::SdkTestEnvironment& g_env
    = testsupport::SdkTestEnvironment::install("feedback.log", [](const std::string& log) {
          EXPECT_EQ(log.find(kSecret), std::string::npos) << "the application secret was logged";
      });

// Feedback talks to the cloud only, so a terminal request fails the test. It is still answered, so
// that a caller waiting for the callback does not hang on top of the failure.
class UnusedRequester : public ITarsicRequester {
public:
    void request(const TarsicRequestData&, ResultCallback callback) override
    {
        ADD_FAILURE() << "feedback sent a terminal command";
        if (callback)
            callback(1, "unexpected");
    }
};

// Lower-case hexadecimal digest. The signature is compared as plain text, so the letter case
// matters.
std::string md5(const std::string& text)
{
    return QCryptographicHash::hash(
        QByteArray(text.data(), static_cast<int>(text.size())), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

// Text that is not JSON gives a discarded value instead of a parse exception, so a comparison with
// the expected JSON fails as an ordinary check.
json parsed(const std::string& text)
{
    return json::parse(text, nullptr, false);
}

const std::string kTokenReply
    = R"({"logid":"1","status":0,"errmsg":"","data":{"token":"fb-token","expire":60}})";
const std::string kFeedbackReply = R"({"logid":"L-7","status":0,"data":"thanks"})";

// A grant for the object storage. A status other than 0 makes it a refusal whose errmsg the host
// is to hear, and dir is the front part of each storage key.
std::string authReply(const std::string& host, int status = 0, const std::string& errmsg = "")
{
    return json {{"logid", "2"}, {"status", status}, {"errmsg", errmsg},
        {"data",
            {{"accessid", "FB-AID"}, {"host", host}, {"policy", "FB-POL"}, {"signature", "FB-SIG"},
                {"expire", 5}, {"callback", "FB-CB"}, {"dir", "feedback/7"}}}}
        .dump();
}

// Runs the real module and HTTP helper against the loopback server. The environment supplies the
// service address, the application id, the secret and the host of the internet check, so no
// outside network is needed.
class FeedbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        ::setenv("TARSIC_FEEDBACK_HOST", m_server.baseUrl().c_str(), 1);
        ::setenv("TARSIC_FEEDBACK_APP_ID", kAppId, 1);
        ::setenv("TARSIC_FEEDBACK_APP_SECRET", kSecret, 1);
        ::setenv("TARSIC_INTERNET_PROBE_HOST", "localhost", 1);
        m_first = m_dir.file("first.txt");
        // Two dots in the name show that the attachment's type is the text after the last one:
        // png, not shot.png.
        m_second = m_dir.file("photo.shot.png");
        // The sizes, 1000 and 3000 bytes, add up to the 4000 that each progress report must give
        // as its total.
        testsupport::writeRandomFile(m_first, 1000, 1);
        testsupport::writeRandomFile(m_second, 3000, 2);
        m_module = std::make_unique<Feedback>(m_requester, DataManager::getInstance(), m_http);
    }

    // Destroying the module stops a feedback still under way while the server, the requester and
    // the HTTP helper it refers to are alive.
    void TearDown() override { m_module.reset(); }

    // The feedback service and the storage on one server.
    static json servicesScript(const std::string& token, const std::string& auth,
        const std::string& feedback, double storageDelay = 0, double tokenDelay = 0,
        int storageStatus = 200)
    {
        // One entry serves both attachments, as both are posted to the same path. Any status but
        // 200 comes with an error document in place of the stored answer.
        json storage = {{"path", "/oss"}, {"status", storageStatus},
            {"body", storageStatus == 200 ? "stored" : "<Error><Code>AccessDenied</Code></Error>"}};
        if (storageDelay > 0)
            storage["delay"] = storageDelay;
        json tokenEntry = {{"path", "/app/getToken"}, {"body", token}};
        if (tokenDelay > 0)
            tokenEntry["delay"] = tokenDelay;
        return {{"responses",
            json::array({tokenEntry, {{"path", "/app/getOssUploadAuthInfo"}, {"body", auth}},
                storage, {{"path", "/app/feedback"}, {"body", feedback}}})}};
    }
    void script(const std::string& token, const std::string& auth, const std::string& feedback,
        double storageDelay = 0, double tokenDelay = 0, int storageStatus = 200)
    {
        m_server.setScript(
            servicesScript(token, auth, feedback, storageDelay, tokenDelay, storageStatus));
    }
    void scriptGood(double storageDelay = 0)
    {
        // The grant sends the attachments back to this same server, so its request list shows the
        // whole feedback in order.
        script(kTokenReply, authReply(m_server.baseUrl() + "/oss"), kFeedbackReply, storageDelay);
    }

    std::string request(bool attachments) const
    {
        // The description mixes ASCII and Chinese text, so the body checks also prove that UTF-8
        // passes through unchanged. Without attachments the member "attacheds" is left out
        // altogether, which the module accepts as an empty list.
        json r = {{"sn", "FB-SN-1"}, {"contact", "ops@example.invalid"},
            {"description", "screen flickers, 屏幕"}};
        if (attachments)
            r["attacheds"] = json::array({{{"dir", m_first}}, {{"dir", m_second}}});
        return r.dump();
    }

    // A request refused inside uploadFeedbackInfo (busy, unreadable, no internet) has its answer
    // recorded by the time this returns; the tests that check count() straight away rely on that.
    // Answers that depend on the service come later.
    CallbackRecorder send(const std::string& text)
    {
        CallbackRecorder rec;
        m_module->uploadFeedbackInfo(text, rec.callback());
        return rec;
    }

    // Waits for the final answer: the first with a code other than 0, or one that is not a
    // progress report.
    static bool waitForEnd(const CallbackRecorder& rec, std::chrono::milliseconds limit)
    {
        return rec.waitForAnswer(
            [](const testsupport::RecordedAnswer& a) {
                // The code is tested first because an error text such as "request error" is not
                // JSON, and value() throws on anything but an object. A success without a status
                // reads as -1 and so counts as final.
                return a.code != 0 || parsed(a.text).value("status", -1) != 7;
            },
            limit);
    }

    // The token request goes out before there is a token, so it must carry none; the later service
    // requests must carry the one from kTokenReply.
    void expectServiceHeaders(const HttpRequestRecord& r, bool withToken)
    {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.header("sn"), "FB-SN-1");
        EXPECT_EQ(r.header("appid"), kAppId);
        if (withToken)
            EXPECT_EQ(r.header("token"), "fb-token");
        else
            EXPECT_FALSE(r.hasHeader("token"));
    }

    testsupport::TempDir m_dir;
    HttpTestServer m_server;
    UnusedRequester m_requester;
    HttpHelper m_http;
    std::unique_ptr<Feedback> m_module;
    std::string m_first;
    std::string m_second;
};

TEST_F(FeedbackTest, WithoutAttachmentsTheServicesReplyIsTheOneAnswer)
{
    scriptGood();
    CallbackRecorder rec = send(request(false));
    ASSERT_TRUE(rec.waitFor(1, 20s));
    // No progress thread is started when there is nothing to store, so even a single progress
    // report would be an error here.
    EXPECT_TRUE(rec.staysAt(1, 400ms));
    EXPECT_EQ(rec.at(0).code, 0);
    // Compared as text, not as parsed JSON: without attachments the reply is passed on byte for
    // byte and its status stays 0.
    EXPECT_EQ(rec.at(0).text, kFeedbackReply);

    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, "/app/getToken");
    expectServiceHeaders(requests[0], false);
    const json sign = parsed(requests[0].body);
    const std::string time = sign["time"];
    EXPECT_NEAR(std::stoll(time), static_cast<long long>(std::time(nullptr)), 30);
    // The signature is the digest of application id, time and secret joined without separators,
    // using the very time text sent beside it.
    EXPECT_EQ(sign["sign"], md5(std::string(kAppId) + time + kSecret));
    EXPECT_EQ(requests[1].path, "/app/getOssUploadAuthInfo");
    expectServiceHeaders(requests[1], true);
    // The authorisation is asked for by headers alone; the empty body is part of the expected
    // request.
    EXPECT_EQ(requests[1].body, "");
    EXPECT_EQ(requests[2].path, "/app/feedback");
    expectServiceHeaders(requests[2], true);
    EXPECT_EQ(parsed(requests[2].body),
        json({{"attacheds", json::array()}, {"contact", "ops@example.invalid"},
            {"description", "screen flickers, 屏幕"}}));
}

TEST_F(FeedbackTest, TwoAttachmentsAreStoredWithProgressAndNamedInTheFeedback)
{
    scriptGood(0.7); // each storage answer waits, so the progress poller sees the bytes sent
    CallbackRecorder rec = send(request(true));
    ASSERT_TRUE(waitForEnd(rec, 30s));
    EXPECT_TRUE(rec.staysAt(rec.count(), 400ms));
    const auto answers = rec.all();
    ASSERT_GE(answers.size(), 2u);
    std::int64_t last = 0;
    // The last answer is the final one, and each answer before it must be a progress report. The
    // reports rise strictly and stay below the total: once the first file is stored they count
    // from 1000, and a position of 4000 is not reported because the final answer stands for it.
    for (std::size_t i = 0; i + 1 < answers.size(); ++i) {
        const json p = parsed(answers[i].text);
        EXPECT_EQ(answers[i].code, 0);
        EXPECT_EQ(p["status"], 7);
        EXPECT_EQ(p["m_totalBytes"], 4000);
        EXPECT_GT(p["m_curBytes"].get<std::int64_t>(), last);
        EXPECT_LT(p["m_curBytes"].get<std::int64_t>(), 4000);
        last = p["m_curBytes"];
    }
    EXPECT_GT(last, 0) << "no progress report";
    EXPECT_EQ(answers.back().code, 0);
    // With attachments the reply is rebuilt: logid and data are kept, while the service's status 0
    // becomes 8, which tells the host that the feedback was sent.
    EXPECT_EQ(
        parsed(answers.back().text), json({{"data", "thanks"}, {"logid", "L-7"}, {"status", 8}}));

    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 5u);
    const json sign = parsed(requests[0].body);
    const std::string stamp = sign["time"]; // the feedback's own time stamp, within a second
    std::vector<std::string> keys;
    // Requests 0 and 1 are the token and the authorisation, 2 and 3 the attachments in the order
    // of the request, and 4 the feedback.
    for (int i : {2, 3}) {
        const HttpRequestRecord& r = requests[i];
        EXPECT_EQ(r.path, "/oss");
        EXPECT_EQ(r.header("Accept"), "application/json");
        // Without an Expect header the body goes out at once, with no wait for an interim 100
        // answer.
        EXPECT_FALSE(r.hasHeader("Expect"));
        const auto parts = testsupport::parseMultipart(r.header("Content-Type"), r.body);
        // The parts are indexed below, so a wrong number has to end the test here. Their order is
        // checked too: the four grant fields, then the key, with the file last.
        ASSERT_EQ(parts.size(), 6u);
        EXPECT_EQ(parts[0].name, "OSSAccessKeyId");
        EXPECT_EQ(parts[0].content, "FB-AID");
        EXPECT_EQ(parts[1].content, "FB-POL");
        EXPECT_EQ(parts[2].content, "FB-SIG");
        EXPECT_EQ(parts[3].content, "FB-CB");
        EXPECT_EQ(parts[4].name, "key");
        keys.push_back(parts[4].content);
        EXPECT_EQ(parts[5].name, "file");
        EXPECT_EQ(parts[5].content, testsupport::readWholeFile(i == 2 ? m_first : m_second));
    }
    ASSERT_EQ(keys.size(), 2u);
    // The front shared by both keys, up to and including the first dash. For a time stamp of
    // 1700000000 it is "feedback/7/1700000000-"; the grant's dir holds no dash, so the first one
    // found is the one behind the time stamp.
    const std::string prefix = keys[0].substr(0, keys[0].find('-') + 1);
    EXPECT_EQ(prefix.rfind("feedback/7/", 0), 0u) << keys[0];
    // "feedback/7/" is 11 characters long, so the number starts there and stoll stops at the dash.
    // The feedback takes its stamp before the token request is signed, so the two may differ
    // slightly when a second passes between them.
    EXPECT_NEAR(std::stoll(prefix.substr(11)), std::stoll(stamp), 2);
    EXPECT_EQ(keys[0], prefix + "first.txt");
    EXPECT_EQ(keys[1], prefix + "photo.shot.png");
    EXPECT_EQ(requests[4].path, "/app/feedback");
    expectServiceHeaders(requests[4], true);
    // The keys named in the feedback must be the very keys the files were stored under, or the
    // service could not find them.
    EXPECT_EQ(parsed(requests[4].body),
        json({{"attacheds",
                  json::array(
                      {{{"dir", keys[0]}, {"type", "txt"}}, {{"dir", keys[1]}, {"type", "png"}}})},
            {"contact", "ops@example.invalid"}, {"description", "screen flickers, 屏幕"}}));
}

// Refusals and unreadable replies give one clear answer each, and the next feedback runs.
TEST_F(FeedbackTest, RefusedOrUnreadableRepliesEndTheFeedbackAndTheNextOneRuns)
{
    const std::string host = m_server.baseUrl() + "/oss";
    // The expected number of requests shows how far a feedback got: 1 ends at the token, 2 at the
    // authorisation, 3 at the first attachment, and 5 is the full run with two attachments.
    struct Case {
        const char* name;
        std::string token;
        std::string auth;
        std::string feedback;
        bool attachments;
        unsigned short code;
        std::string text;
        std::size_t requests;
        int storageStatus = 200;
    };
    // Code 65382 is a failed token, 65383 a failed authorisation and 2042 a refusal by the storage
    // or by the feedback post. A token refusal hides the service's errmsg behind a fixed text,
    // while an authorisation refusal hands it to the host; in the rows that quote the secret it
    // must still stay out of the log.
    const std::vector<Case> cases = {
        {"token not json", "<html/>", authReply(host), kFeedbackReply, false, 65382,
            "get token error", 1},
        {"token refused", R"({"status":4,"errmsg":"bad sign","data":{"token":"","expire":0}})",
            authReply(host), kFeedbackReply, false, 65382, "get token error", 1},
        {"token refused by an error that quotes a secret",
            json {{"status", 4}, {"errmsg", std::string("bad sign=") + kSecret},
                {"data", {{"token", ""}, {"expire", 0}}}}
                .dump(),
            authReply(host), kFeedbackReply, false, 65382, "get token error", 1},
        {"auth refused", kTokenReply, authReply(host, 3, "app not allowed"), kFeedbackReply, true,
            65383, "app not allowed", 2},
        {"auth refused by an error that quotes a secret", kTokenReply,
            authReply(host, 3, std::string("refused, appSecret: ") + kSecret), kFeedbackReply,
            false, 65383, std::string("refused, appSecret: ") + kSecret, 2},
        {"auth not json", kTokenReply, "", kFeedbackReply, false, 65383, "get ossinfo error", 2},
        {"auth without host", kTokenReply, authReply(""), kFeedbackReply, true, 65383,
            "get ossinfo error", 2},
        {"feedback refused after attachments", kTokenReply, authReply(host),
            R"({"logid":"x","status":1,"data":"no"})", true, 2042,
            R"({"logid":"x","status":1,"data":"no"})", 5},
        // The storage kept nothing: the feedback is not posted as if it held the attachments.
        {"storage refuses the first attachment", kTokenReply, authReply(host), kFeedbackReply, true,
            2042, "request error", 3, 403},
        {"storage redirects", kTokenReply, authReply(host), kFeedbackReply, true, 2042,
            "request error", 3, 302},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one module and one server. Clearing the list makes each row count its own
        // requests, and a row that kept the slot would show in the next one as a busy answer.
        m_server.clearRequests();
        script(c.token, c.auth, c.feedback, 0, 0, c.storageStatus);
        CallbackRecorder rec = send(request(c.attachments));
        ASSERT_TRUE(waitForEnd(rec, 20s));
        EXPECT_TRUE(rec.staysAt(rec.count(), 200ms));
        EXPECT_EQ(rec.all().back().code, c.code);
        EXPECT_EQ(rec.all().back().text, c.text);
        // Counted after the quiet time, so a request sent behind the final answer would be
        // noticed.
        EXPECT_EQ(m_server.requests().size(), c.requests);
    }
    // Not busy after any of them.
    m_server.clearRequests();
    scriptGood();
    CallbackRecorder after = send(request(false));
    ASSERT_TRUE(after.waitFor(1, 20s));
    EXPECT_EQ(after.at(0).text, kFeedbackReply);
}

TEST_F(FeedbackTest, StoppingDuringTheAttachmentsEndsWith2106AndTheNextFeedbackRuns)
{
    scriptGood(0.8);
    CallbackRecorder rec = send(request(true));
    // The third request is the first attachment. Its answer is held back for 0.8 s, so the stop
    // below falls while that file is being stored. The time limit keeps a feedback that never gets
    // so far from hanging the test.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (m_server.requests().size() < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    CallbackRecorder stopped;
    m_module->uploadFeedBackFileState(R"({"state":false})", stopped.callback());
    // The switch answers inside the call, so its answer is checked without waiting.
    ASSERT_EQ(stopped.count(), 1u);
    EXPECT_EQ(stopped.at(0).code, 0);
    EXPECT_EQ(stopped.at(0).text, "Success");
    ASSERT_TRUE(waitForEnd(rec, 20s));
    // 2106 is ERR_FEEDBACK_STOP_UPLOAD. The stopped feedback reports it by itself, apart from the
    // Success given to the switch.
    EXPECT_EQ(rec.all().back().code, 2106);
    // The second attachment was never stored, no feedback posted.
    EXPECT_EQ(m_server.requests().size(), 3u);

    // An empty or unreadable switch request counts as "stop" and still says Success.
    for (const char* text : {"", "x", R"({"state":1})"}) {
        // The stop above has emptied the slot, so these calls find no feedback to act on and only
        // their answer is checked. The last text is the numeric form that allows transfers.
        CallbackRecorder r;
        m_module->uploadFeedBackFileState(text, r.callback());
        ASSERT_EQ(r.count(), 1u);
        EXPECT_EQ(r.at(0).text, "Success");
    }
    // The next feedback allows transfers again.
    m_server.clearRequests();
    scriptGood();
    // Each feedback gets its own HTTP helper from newRun(), so an earlier stop does not carry
    // over; all five requests must go out.
    CallbackRecorder next = send(request(true));
    ASSERT_TRUE(waitForEnd(next, 20s));
    EXPECT_EQ(next.all().back().code, 0);
    EXPECT_EQ(m_server.requests().size(), 5u);
}

// A feedback started behind a stop, while the stopped one still stores its attachment: inside
// the stop's answer (asynchronous, and blocking) or inside the stopped feedback's progress
// report right after the stop (blocking). The stop lets the slot go at once: the start is taken
// and runs with its own answers, and the stopped feedback makes no further progress report and
// ends once, with 2106.
enum class StartBehindStop { InTheStopsAnswer, BlockingInTheStopsAnswer, BlockingInAReport };

// Runs the same scenario for three places from which the second feedback is started. They differ
// in the thread used and in whether the start blocks it.
class FeedbackBehindAStop : public FeedbackTest,
                            public ::testing::WithParamInterface<StartBehindStop> {
protected:
    // The blocking feedback on this test's module: it returns with the first answer it gets.
    void blockingStart(CallbackRecorder& into)
    {
        BlockingRunner::exportFuncFeedBackAPI(
            [this](const char* text, ResultCallback cb) {
                m_module->uploadFeedbackInfo(text, std::move(cb));
            },
            request(true).c_str(), into.callback(), 20000);
    }
};

TEST_P(FeedbackBehindAStop, IsTakenAndTheStoppedOneEndsOnceWith2106)
{
    // The held-back storage answers keep the first feedback unfinished while it is stopped and the
    // second one is started.
    scriptGood(0.8);
    CallbackRecorder next;
    CallbackRecorder stopped;
    // Set on the test's thread or on the progress thread, depending on the form, hence atomic.
    std::atomic<bool> acted {false};
    const auto stopThenStart = [&] {
        // The second feedback may be started inside this answer, and starting takes m_currentMutex
        // again. The switch must therefore answer with that lock released and the slot already
        // empty, or the start would deadlock or be refused as busy.
        m_module->uploadFeedBackFileState(
            R"({"state":false})", [&](unsigned short code, const char* text) {
                stopped.callback()(code, text);
                if (GetParam() == StartBehindStop::InTheStopsAnswer)
                    m_module->uploadFeedbackInfo(request(true), next.callback());
                else if (GetParam() == StartBehindStop::BlockingInTheStopsAnswer)
                    blockingStart(next);
            });
        // In this form the start follows the switch's return, still inside the stopped feedback's
        // report, so it holds up that feedback's progress thread until the new one gives its first
        // answer.
        if (GetParam() == StartBehindStop::BlockingInAReport)
            blockingStart(next);
        acted = true;
    };
    CallbackRecorder first;
    const ResultCallback record = first.callback();
    // Each answer is recorded before it is acted on. The exchange on acted stands last in the
    // condition, so answers that are not progress reports do not use up the single turn, and later
    // reports find it taken.
    m_module->uploadFeedbackInfo(request(true), [&, record](unsigned short code, const char* text) {
        record(code, text);
        // Inside the first progress report (a report says status 7), on the progress thread.
        if (GetParam() == StartBehindStop::BlockingInAReport && code == 0
            && parsed(text).value("status", -1) == 7 && !acted.exchange(true))
            stopThenStart();
    });
    // The report form starts itself from the progress thread; the other two are driven from here
    // once the first attachment is on its way.
    if (GetParam() != StartBehindStop::BlockingInAReport) {
        ASSERT_TRUE(m_server.waitForRequests(3, 10s)); // the first attachment is being stored
        // A blocking start returns with the first answer of its feedback, normally a progress
        // report, so it must not take as long as a hang would.
        const auto started = std::chrono::steady_clock::now();
        stopThenStart();
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    }
    ASSERT_TRUE(waitForEnd(first, 20s));
    // The blocking forms return with the first answer of the feedback they started.
    const bool blocking = GetParam() != StartBehindStop::InTheStopsAnswer;
    // In the blocking forms the recorder gets a single answer, which may well be a progress
    // report; waitForEnd would pass over it and run into its limit.
    ASSERT_TRUE(blocking ? next.waitFor(1, 20s) : waitForEnd(next, 20s))
        << next.count() << " answers";
    ASSERT_EQ(stopped.count(), 1u);
    EXPECT_EQ(stopped.at(0).code, 0);
    EXPECT_EQ(first.all().back().code, 2106) << first.all().back().text;
    EXPECT_TRUE(first.staysAt(first.count(), 300ms));
    const std::vector<testsupport::RecordedAnswer> firsts = first.all();
    // Progress reports have code 0, so counting the other codes counts the endings: the stop must
    // not be reported twice.
    EXPECT_EQ(std::count_if(firsts.begin(), firsts.end(),
                  [](const testsupport::RecordedAnswer& a) { return a.code != 0; }),
        1);
    const testsupport::RecordedAnswer own = next.all().back();
    // 65392 is ERR_FEEDBACK_BUSY, the answer a start would get if the stopped feedback still held
    // the slot.
    EXPECT_NE(own.code, 65392) << "refused as busy";
    EXPECT_EQ(own.code, 0) << own.text;
    if (GetParam() == StartBehindStop::InTheStopsAnswer) {
        // The whole feedback ran: its token, grant, two attachments and the feedback itself.
        EXPECT_EQ(parsed(own.text).value("status", -1), 8) << own.text;
        // The stopped feedback sent 3 requests before the stop, and the new one sends its full 5.
        EXPECT_TRUE(m_server.waitForRequests(3 + 5, 5s));
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, FeedbackBehindAStop,
    ::testing::Values(StartBehindStop::InTheStopsAnswer, StartBehindStop::BlockingInTheStopsAnswer,
        StartBehindStop::BlockingInAReport),
    [](const ::testing::TestParamInfo<StartBehindStop>& info) {
        // Gives the cases readable names in place of index numbers. A test name may hold letters,
        // digits and underscores, so the enumerators' names serve as they are.
        switch (info.param) {
        case StartBehindStop::InTheStopsAnswer:
            return std::string("InTheStopsAnswer");
        case StartBehindStop::BlockingInTheStopsAnswer:
            return std::string("BlockingInTheStopsAnswer");
        case StartBehindStop::BlockingInAReport:
            return std::string("BlockingInAReport");
        }
        // None of the enumerators gets here; the line gives the function a return value on every
        // path.
        return std::string();
    });

// A stopped feedback that has let its slot go still ends with the module: released while its
// attachment is being stored, it answers 2106 once.
TEST_F(FeedbackTest, AStoppedFeedbackEndsOnceWhenTheModuleGoesBeforeItsEnd)
{
    scriptGood(0.8);
    CallbackRecorder rec = send(request(true));
    ASSERT_TRUE(m_server.waitForRequests(3, 10s));
    CallbackRecorder stopped;
    m_module->uploadFeedBackFileState(R"({"state":false})", stopped.callback());
    ASSERT_EQ(stopped.count(), 1u);
    // The stop has moved the feedback out of the slot into the list of stopped ones. The
    // destructor has to go through that list as well, or this feedback would end without an
    // answer.
    m_module.reset();
    ASSERT_TRUE(waitForEnd(rec, 10s));
    // The storage answers after 0.8 s, so 1.2 s of quiet shows that its late answer finds the
    // module gone and adds no second ending.
    EXPECT_TRUE(rec.staysAt(rec.count(), 1200ms)); // past the storage's answer
    EXPECT_EQ(rec.all().back().code, 2106);
    const std::vector<testsupport::RecordedAnswer> all = rec.all();
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                  [](const testsupport::RecordedAnswer& a) { return a.code != 0; }),
        1);
}

TEST_F(FeedbackTest, OneFeedbackAtATimeAndBadRequestsLeaveItFree)
{
    // The token answer is held back for 0.6 s, which keeps the first feedback in the slot while
    // the second one is tried.
    script(kTokenReply, authReply(m_server.baseUrl() + "/oss"), kFeedbackReply, 0, 0.6);
    CallbackRecorder first = send(request(false));
    CallbackRecorder second = send(request(false));
    ASSERT_EQ(second.count(), 1u);
    EXPECT_EQ(second.at(0).code, 65392);
    // The refusal is given on the caller's own thread, before any request is made for the second
    // feedback, and it leaves the first one running.
    EXPECT_EQ(second.at(0).thread, std::this_thread::get_id());
    ASSERT_TRUE(first.waitFor(1, 20s));
    EXPECT_EQ(first.at(0).text, kFeedbackReply);

    for (const char* text : {"", "{", R"({"sn":"x"})", R"({"sn":1,"description":"d"})"}) {
        // Empty text, broken JSON, missing members and a number in place of the serial number each
        // throw while being read, and the request guard answers 16. The slot was claimed before
        // the reading, so it must be freed on that path, or the next text would get 65392.
        CallbackRecorder rec = send(text);
        ASSERT_EQ(rec.count(), 1u) << text;
        EXPECT_EQ(rec.at(0).code, 16) << text;
    }
    // No internet: nothing is sent.
    ::setenv("TARSIC_INTERNET_PROBE_HOST", "probe.tarsic.invalid", 1);
    // Names under .invalid are reserved and do not resolve, so the internet check fails. It comes
    // before the request is read or a token is asked for, which is why the server must see
    // nothing.
    m_server.clearRequests();
    CallbackRecorder offline = send(request(false));
    ASSERT_EQ(offline.count(), 1u);
    EXPECT_EQ(offline.at(0).code, 65376);
    EXPECT_EQ(offline.at(0).text, "network connect failed");
    EXPECT_TRUE(m_server.requests().empty());
    ::setenv("TARSIC_INTERNET_PROBE_HOST", "localhost", 1);
    scriptGood();
    // The offline ending has to free the slot as well.
    CallbackRecorder after = send(request(false));
    ASSERT_TRUE(after.waitFor(1, 20s));
    EXPECT_EQ(after.at(0).code, 0);
}

TEST_F(FeedbackTest, TheBodyAndProgressTexts)
{
    ns::FeedBackInfo info;
    info.description = "d";
    info.contact = "c";
    // Covers the cutting of names: a dot in a directory does not disturb the type log, a name
    // without dot or slash serves whole as both type and file name, and a leading dot makes the
    // rest of the name the type.
    info.attacheds = {{"C:/logs/a.b/run.log"}, {"noext"}, {"dir/.hidden"}};
    // The text can be compared exactly because the JSON library keeps object members sorted by
    // name and dump() without arguments adds no spaces.
    EXPECT_EQ(Feedback::parseFeedBackInfo(info, "k", "17"),
        R"({"attacheds":[{"dir":"k/17-run.log","type":"log"},{"dir":"k/17-noext","type":"noext"},)"
        R"({"dir":"k/17-.hidden","type":"hidden"}],"contact":"c","description":"d"})");
    EXPECT_EQ(
        Feedback::getCallbackData(5, 9, 7), R"({"m_curBytes":5,"m_totalBytes":9,"status":7})");
}

// The storage grant's host is the service's reply. Without a scheme it is reached over TLS;
// naming plain http it is refused unless the feedback service itself is set to plain http.
TEST_F(FeedbackTest, TheGrantsHostIsHttpsUnlessTheServiceIsSetToHttp)
{
    TARSIC_RUN_IN_NETNS_AND_MOUNTS();
    testsupport::GrantSchemes schemes(m_dir.path(), m_server);
    ASSERT_TRUE(schemes.ready()) << schemes.reason();
    for (const testsupport::GrantRow& row : schemes.rows("/oss")) {
        SCOPED_TRACE(row.name);
        // Each row puts its own storage host into the grant; the token and feedback replies stay
        // good, so the outcome depends on the schemes alone.
        schemes.setScript(servicesScript(kTokenReply, authReply(row.grant), kFeedbackReply));
        schemes.clearRequests();
        ::setenv("TARSIC_FEEDBACK_HOST", schemes.service(row).baseUrl().c_str(), 1);
        // The module was made before the service address changed, so the test relies on the
        // address being looked up for each feedback.
        CallbackRecorder rec = send(request(true));
        ASSERT_TRUE(waitForEnd(rec, 30s));
        const unsigned short code = rec.all().back().code;
        // A refused grant has one exact code. Where the outcome is PlainSawTls just the failure is
        // checked, not its code, and the remaining outcomes must succeed.
        if (row.outcome == testsupport::GrantOutcome::Refused)
            EXPECT_EQ(code, ERR_CURL_UNSUPPORTED_PROTOCOL);
        else if (row.outcome == testsupport::GrantOutcome::PlainSawTls)
            EXPECT_NE(code, 0);
        else
            EXPECT_EQ(code, 0);
        // The 2 stands for the two attachments of the request.
        schemes.expectStorage(row, "/oss", 2);
    }
}

} // namespace
