// The cloud-account calls of the log-in module (verification code, account log-in,
// registration, account log-out) through its own HTTP client against the scripted HTTP server
// on loopback, with a real store and log file.
#include "login/login.h"

#include "datamanager/datamanager.h"
#include "spdlogger/spdlogger.h"

#include "callbackrecorder.h"
#include "childprocess.h"
#include "httptestserver.h"
#include "sdktestenvironment.h"
#include "tempdir.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::CallbackRecorder;
using testsupport::HttpTestServer;

namespace {

// Secrets with quotes, a backslash and non-ASCII text, so that escaping shows too.
const std::string kPassword = "p\"w'd\\ünï-口令";
// In JSON text the quote and the backslash gain a backslash each, so a search for the whole token
// misses its escaped form. The runs before and after them, "tok-7Qz" and "ç-令牌", stay intact and
// are searched for separately.
const std::string kToken = "tok-7Qz\"9\\ç-令牌";

// The status that means success for a code request and also for a registration. A log-in does not
// accept it.
constexpr std::int32_t kCodeSent = 10102001;
// The success status of a log-in alone; as the answer to a code request it counts as a refusal.
constexpr std::int32_t kLoggedOn = 10106001;

// Result codes are 16 bits wide, so a larger status is cut to its low bits: 10102003 is 154 *
// 65536 + 9459 and gives 9459. Going through the unsigned type first keeps a negative value well
// defined, so -1 gives 65535.
unsigned short low16(std::int64_t value)
{
    return static_cast<unsigned short>(static_cast<std::uint64_t>(value) & 0xFFFFu);
}

// Declared early, as the definitions stand at the end, after the tests that use them.
std::string logText();

void expectNoSecretIn(const std::string& log);

// One log file and one store for the whole program; whatever it ran, no secret is in its log.
testsupport::SdkTestEnvironment& g_env = testsupport::SdkTestEnvironment::install(
    "logincloud.log", [](const std::string& log) { expectNoSecretIn(log); });

// The terminal side: the cloud calls must never reach it.
class CountingRequester : public ITarsicRequester {
public:
    // Answers at once with an error, so a cloud call that wrongly came this way would end quickly
    // instead of waiting for a terminal, and the counter would still give it away.
    void request(const TarsicRequestData&, ResultCallback callback) override
    {
        ++calls;
        callback(65349, "tcp not connected");
    }
    // Atomic because the cloud calls finish on a worker thread, while the count is read on the
    // test's thread.
    std::atomic<int> calls {0};
};

enum class Op { VerifyCode, LogIn, Register };

// Names the operation in failure traces; the default branch stands for Register.
const char* opName(Op op)
{
    switch (op) {
    case Op::VerifyCode:
        return "getVerifyCode";
    case Op::LogIn:
        return "loginCumora";
    default:
        return "registerCumora";
    }
}

struct Rig {
    Rig()
        : login(requester, DataManager::getInstance())
    {
    }
    // Checked in the destructor, so every test that uses a rig gets the check without asking for
    // it. The body runs before the members are destroyed, so the counter is still there to read.
    ~Rig() { EXPECT_EQ(requester.calls.load(), 0) << "a cloud call reached the terminal side"; }
    // Lets the tables below name the operation as data and run the same checks over all three
    // calls.
    void call(Op op, const std::string& request, ResultCallback callback)
    {
        switch (op) {
        case Op::VerifyCode:
            login.getVerifyCode(request, std::move(callback));
            break;
        case Op::LogIn:
            login.loginCumora(request, std::move(callback));
            break;
        case Op::Register:
            login.registerCumora(request, std::move(callback));
            break;
        }
    }
    // The log-in module is built on a reference to this member, so it has to be declared first: it
    // is then constructed before the module and destroyed after it.
    CountingRequester requester;
    Login login; // with its own HTTP client
};

// The store is one object for the whole program, so an account left by one test is visible in the
// next; tests that depend on its content clear it first.
DataManager& store()
{
    return DataManager::getInstance();
}

// The headers a request may carry: what libcurl adds for a small POST, and the one header the
// module sets.
void expectOnlyTheJsonHeader(const testsupport::HttpRequestRecord& request)
{
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // Written in lower case because header names are compared without regard to case. A header
    // outside the list, for instance one that carried the token or identified the client, fails
    // the test.
    const std::set<std::string> allowed {"host", "accept", "content-type", "content-length"};
    for (const auto& header : request.headers) {
        std::string name = header.first;
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char can hold.
        for (auto& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(allowed.count(name)) << "unexpected header " << header.first;
    }
}

// The address or phone number goes under the key "username", whichever kind it is; "type" tells
// the two apart.
json verifyRequest(const std::string& node, const std::string& type, const std::string& lang,
    const std::string& target)
{
    return {{"type", type}, {"lang", lang}, {"username", target}, {"node", node}};
}

// What each call posts, and what it answers when the cloud accepts it.
TEST(LoginCloud, EachCallPostsItsBodyToTheNodeAndAnswersTheAcceptedReply)
{
    // Each row of the table gives a request, the exact body that must arrive at the server, the
    // server's reply and the answer the caller must get. The answer differs by call: a code
    // request returns the reply as it came, a log-in only the token, and a registration the
    // completed record.
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    const std::string node = server.baseUrl();
    const std::string codeSent = R"({"data":{},"http_code":200,"status":[10102001]})";
    // The token sits inside "data", in escaped form; the caller must get it unescaped and without
    // the rest of the reply.
    const std::string loggedOn = json {{"data", {{"isAdministrator", "0"}, {"token", kToken}}},
        {"http_code", 200},
        {"status", {kLoggedOn}}}.dump();
    const json registered {{"countryCode", "86"}, {"phone", "13800000000"},
        {"registerType", "phone"}, {"username", "Bob"}};
    // A second status follows the success; it must not turn the registration into a failure.
    const std::string registeredReply
        = json {{"data", registered}, {"http_code", 200}, {"status", {kCodeSent, 7}}}.dump();
    // Every key of the registration record, as the module writes it back.
    json registeredAnswer {{"countryCode", ""}, {"email", ""}, {"emailCode", ""}, {"language", ""},
        {"password", ""}, {"phone", ""}, {"phoneCode", ""}, {"registerType", ""}, {"username", ""}};
    // The cloud sends four of the nine keys; the other five stay empty strings. The answer is
    // therefore the full record and not the cloud's text.
    registeredAnswer.update(registered);

    // Type "email" becomes sendType 1 and "phone" 2; lang "cn" becomes 1 and "en" 2, as a number
    // in a code request but as text in a registration. A log-in by "userName" posts the password,
    // one by "phone" the code, leaving out the password even though the request holds it. A
    // registration by e-mail sends an empty countryCode although "86" was given.
    const struct {
        const char* name;
        Op op;
        json request;
        std::string path;
        // Comparing text works because the JSON type keeps its object keys sorted, so both sides
        // put them in the same order whatever order they were written in.
        json body; // compared byte for byte with its compact text
        std::string reply;
        std::string answer;
    } rows[] = {
        {"code by e-mail, Chinese text", Op::VerifyCode,
            verifyRequest(node, "email", "cn", "user@example.test"), "/Rest/Code",
            {{"language", 1}, {"sendTarget", "user@example.test"}, {"sendTempType", 1},
                {"sendType", 1}},
            codeSent, codeSent},
        {"code by phone, other language", Op::VerifyCode,
            verifyRequest(node, "phone", "en", "+8613800000000"), "/Rest/Code",
            {{"language", 2}, {"sendTarget", "+8613800000000"}, {"sendTempType", 1},
                {"sendType", 2}},
            codeSent, codeSent},
        {"log-in with the password", Op::LogIn,
            {{"type", "userName"}, {"username", "user@example.test"}, {"password", kPassword},
                {"node", node}, {"verifyCode", "111111"}, {"countryCode", "86"}},
            "/Rest/Logon",
            {{"password", kPassword}, {"type", "1"}, {"username", "user@example.test"}}, loggedOn,
            kToken},
        {"log-in with a code", Op::LogIn,
            {{"type", "phone"}, {"username", "13800000000"}, {"password", kPassword},
                {"node", node}, {"verifyCode", "482913"}, {"countryCode", "86"}},
            "/Rest/Logon", {{"code", "482913"}, {"type", "2"}, {"username", "13800000000"}},
            loggedOn, kToken},
        {"registration by e-mail", Op::Register,
            {{"type", "email"}, {"username", "user@example.test"}, {"countryCode", "86"},
                {"verifyCode", "5521"}, {"password", kPassword}, {"node", node}, {"name", "Alice"},
                {"lang", "cn"}},
            "/Rest/Code",
            {{"countryCode", ""}, {"email", "user@example.test"}, {"emailCode", "5521"},
                {"language", "1"}, {"password", kPassword}, {"phone", ""}, {"phoneCode", ""},
                {"registerType", "email"}, {"username", "Alice"}},
            registeredReply, registeredAnswer.dump()},
        {"registration by phone", Op::Register,
            {{"type", "phone"}, {"username", "13800000000"}, {"countryCode", "86"},
                {"verifyCode", "7731"}, {"password", kPassword}, {"node", node}, {"name", "Bob"},
                {"lang", "en"}},
            "/Rest/Code",
            {{"countryCode", "86"}, {"email", ""}, {"emailCode", ""}, {"language", "2"},
                {"password", kPassword}, {"phone", "13800000000"}, {"phoneCode", "7731"},
                {"registerType", "phone"}, {"username", "Bob"}},
            registeredReply, registeredAnswer.dump()},
    };
    Rig rig;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Set anew for each row, since the reply has to suit the call that is about to be made.
        server.setScript(
            HttpTestServer::answer(200, row.reply, {{"Content-Type", "application/json"}}));
        // Forgets the requests of earlier rows, so the count of one below belongs to this row
        // alone.
        server.clearRequests();
        CallbackRecorder rec;
        rig.call(row.op, row.request.dump(), rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 10s));
        // A short further watch for a second answer; each call may answer exactly once.
        EXPECT_TRUE(rec.staysAt(1, 50ms));
        EXPECT_EQ(rec.at(0).code, 0);
        EXPECT_EQ(rec.at(0).text, row.answer);
        EXPECT_NE(rec.at(0).thread, std::this_thread::get_id()) << "answered from the HTTP worker";

        const auto requests = server.requests();
        // One call makes one request; the assertion also guards the requests[0] reads below.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].path, row.path);
        EXPECT_EQ(requests[0].body, row.body.dump()); // compact, sorted, raw UTF-8
        expectOnlyTheJsonHeader(requests[0]);
    }
    // The calls are logged, without their secrets.
    const std::string log = logText();
    // Finding the addresses proves that the calls were logged, so the search for secrets does not
    // pass merely because the log is empty.
    EXPECT_NE(log.find(node + "/Rest/Logon"), std::string::npos);
    EXPECT_NE(log.find(node + "/Rest/Code"), std::string::npos);
    expectNoSecretIn(log);
}

// The cloud's record decides the result, whatever the HTTP status of the exchange; a log-in
// stores the account only when it was accepted.
TEST(LoginCloud, TheRepliesRecordDecidesTheResultAndOnlyAnAcceptedLogInIsStored)
{
    // Separates the three places that can signal a result: the HTTP status, http_code in the reply
    // and the status list. The HTTP status is ignored, http_code is looked at first, and then the
    // first entry of the list is compared with the success value of the call.
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    const std::string node = server.baseUrl();
    // A token is put into the reply whether it signals success or not, so a refused log-in also
    // brings one along, and the checks below show that it is not stored.
    const auto reply = [](int httpCode, std::vector<std::int64_t> status) {
        return json {{"data", {{"token", kToken}}}, {"http_code", httpCode}, {"status", status}}
            .dump();
    };
    // Refusals show how the code is formed: http_code 401 is passed on as 401, and status 10102003
    // as its low 16 bits, 9459. Where those bits are 0, as with 655360000 = 10000 * 65536 or an
    // http_code of 65536, the answer is 1, because 0 would read as success. A missing status or
    // http_code gives 1 as well.
    const struct {
        const char* name;
        Op op;
        int httpStatus;
        std::string reply;
        unsigned short code;
        std::string text; // "" for the reply itself
    } rows[] = {
        {"log-in accepted despite an HTTP error status", Op::LogIn, 503, reply(200, {kLoggedOn}), 0,
            kToken},
        {"code request refused by its status", Op::VerifyCode, 200, reply(200, {10102003}),
            low16(10102003), ""},
        {"the log-in's success is no code request's", Op::VerifyCode, 200, reply(200, {kLoggedOn}),
            low16(kLoggedOn), ""},
        {"the code request's success is no log-in's", Op::LogIn, 200, reply(200, {kCodeSent}),
            low16(kCodeSent), ""},
        {"http_code other than 200 wins over the status", Op::LogIn, 200, reply(401, {kLoggedOn}),
            401, ""},
        {"registration refused by http_code", Op::Register, 500, reply(500, {}), 500, ""},
        {"only the first status counts", Op::Register, 200, reply(200, {5, kCodeSent}), 5, ""},
        {"no status at all", Op::Register, 200, reply(200, {}), 1, ""},
        // Replies that carry no success must never answer 0.
        {"log-in reply without http_code", Op::LogIn, 200,
            json {{"data", {{"token", kToken}}}, {"status", {kLoggedOn}}}.dump(), 1, ""},
        {"code reply that is null", Op::VerifyCode, 200, "null", 1, ""},
        {"registration reply that is a list", Op::Register, 200, "[]", 1, ""},
        {"status whose low bits are 0", Op::LogIn, 200, reply(200, {655360000}), 1, ""},
        {"http_code whose low bits are 0", Op::Register, 200, reply(65536, {kCodeSent}), 1, ""},
        {"reply that is no JSON", Op::VerifyCode, 502, "<html>Bad gateway</html>", 16,
            "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error "
            "while parsing value - invalid literal; last read: '<'"},
        {"http_code that is text", Op::LogIn, 200, R"({"http_code":"200"})", 16,
            "[json.exception.type_error.302] type must be number, but is string"},
    };
    Rig rig;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The first row signs in and leaves an account behind. Without clearing before each row,
        // the next one would find that token and fail for no reason of its own.
        store().deleteRegistrationLoginForm();
        // The HTTP status and the reply are set independently, so a row can pair a 503 with an
        // accepting record.
        server.setScript(HttpTestServer::answer(row.httpStatus, row.reply));
        json request {{"type", row.op == Op::Register ? "phone" : "userName"},
            {"username", "13800000000"}, {"password", kPassword}, {"node", node}};
        CallbackRecorder rec;
        rig.call(row.op, request.dump(), rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 10s));
        EXPECT_TRUE(rec.staysAt(1, 50ms));
        EXPECT_EQ(rec.at(0).code, row.code);
        // Refusals hand the cloud's reply on unchanged, so most rows leave their text empty; the
        // rows that fill it expect the token or the JSON reader's message.
        EXPECT_EQ(rec.at(0).text, row.text.empty() ? row.reply : row.text);

        // Only an accepted log-in may store anything; for the other rows both fields must still be
        // empty.
        const bool signedIn = row.op == Op::LogIn && row.code == 0;
        EXPECT_EQ(store().clouldGetString(TarsicFieldName::CloudToken), signedIn ? kToken : "");
        EXPECT_EQ(
            store().clouldGetString(TarsicFieldName::CloudUserName), signedIn ? "13800000000" : "");
        EXPECT_EQ(store().clouldGetString(TarsicFieldName::CloudPassWord), "")
            << "the account's password is never kept";
    }
    // One request for each row over the whole run, so neither an error status nor an unreadable
    // reply leads to a second try.
    EXPECT_EQ(server.requests().size(), std::size(rows));
}

// A log-in, then the log-out that ends it; without a stored account the log-out says so.
TEST(LoginCloud, LogOutEndsTheStoredSignInOnce)
{
    // Goes once round the cycle: log-out with nobody signed in, log-in by code, log-out, and a
    // second log-out that is refused like the first.
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    Rig rig;
    store().deleteRegistrationLoginForm();
    const std::string refused = R"({"code":500,"data":"Exit parameter abnormal"})";
    // The log-out needs no server, so it must answer on the calling thread before it returns. If
    // no answer came, a default one is returned and the checks on its text fail.
    const auto logOut = [&rig] {
        CallbackRecorder rec;
        rig.login.logOut(rec.callback());
        EXPECT_EQ(rec.count(), 1u) << "answered at once";
        EXPECT_EQ(rec.at(0).thread, std::this_thread::get_id());
        return rec.count() ? rec.at(0) : testsupport::RecordedAnswer {};
    };
    auto answer = logOut();
    EXPECT_EQ(answer.code, 500);
    EXPECT_EQ(answer.text, refused);

    // The code log-in keeps the account too.
    server.setScript(HttpTestServer::answer(200,
        json {{"data", {{"token", kToken}}}, {"http_code", 200}, {"status", {kLoggedOn}}}.dump()));
    CallbackRecorder rec;
    // The request has no password at all; the code alone signs in, and the username of the request
    // is what gets stored.
    rig.login.loginCumora(json {{"type", "email"}, {"username", "user@example.test"},
                              {"verifyCode", "482913"}, {"node", server.baseUrl()}}
                              .dump(),
        rec.callback());
    ASSERT_TRUE(rec.waitFor(1, 10s));
    ASSERT_EQ(rec.at(0).code, 0);
    EXPECT_EQ(store().clouldGetString(TarsicFieldName::CloudUserName), "user@example.test");
    EXPECT_EQ(store().clouldGetString(TarsicFieldName::CloudToken), kToken);

    answer = logOut();
    EXPECT_EQ(answer.code, 0);
    EXPECT_EQ(answer.text, R"({"code":0,"data":"Success"})");
    // All five account fields must be empty, including those this log-in never filled.
    for (const auto field : {TarsicFieldName::CloudUserName, TarsicFieldName::CloudPassWord,
             TarsicFieldName::CloudPhone, TarsicFieldName::CloudEmail, TarsicFieldName::CloudToken})
        EXPECT_EQ(store().clouldGetString(field), "");

    answer = logOut();
    EXPECT_EQ(answer.code, 500);
    EXPECT_EQ(answer.text, refused);
}

// Accepts connections on a free loopback port and keeps the first byte of each, then closes
// it: a TLS client starts with a handshake record (0x16), a plain HTTP client with a letter.
class FirstByteListener {
public:
    // Port 0 in the zeroed address lets the system choose a free port, which getsockname then
    // reads back. If a step fails, the constructor returns with the port still 0 and no thread
    // running, so users have to check port() first.
    FirstByteListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The calls depend on each other in this order, and the chain stops at the first one that
        // fails.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(m_fd, 8) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // Started last, when the socket is listening and the members the thread uses have been
        // initialised.
        m_thread = std::thread([this] { serve(); });
    }
    ~FirstByteListener()
    {
        // The thread is stopped and joined before the socket is closed, so it never polls a
        // descriptor that is already closed. This usually takes up to 50 ms, but it can take 5 s
        // if a client is connected and silent.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int port() const { return m_port; }
    std::vector<int> firstBytes() const
    {
        // Returns a copy made under the lock, since the serving thread may add to the list at any
        // time.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bytes;
    }

private:
    void serve()
    {
        while (!m_stop) {
            // A bare accept would block and never see the stop flag; polling for 50 ms at a time
            // lets the loop check it between connections.
            pollfd listening {m_fd, POLLIN, 0};
            if (::poll(&listening, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0)
                continue;
            // Clients are served one after another, so a silent one is given up after 5 s and
            // leaves no entry in the list.
            pollfd readable {client, POLLIN, 0};
            unsigned char byte = 0;
            if (::poll(&readable, 1, 5000) > 0 && ::recv(client, &byte, 1, 0) == 1) {
                std::lock_guard<std::mutex> lock(m_mutex);
                // The byte is stored before the connection is closed. A client whose exchange
                // failed because of that close therefore finds its byte already in firstBytes().
                m_bytes.push_back(byte);
            }
            ::close(client);
        }
    }
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop {false};
    mutable std::mutex m_mutex;
    std::vector<int> m_bytes;
    std::thread m_thread;
};

// Failures of the exchange answer 65301 "request error"; a request that cannot be read answers
// 16 with the reader's text at once, and nothing is sent.
TEST(LoginCloud, FailedExchangesAndUnreadableRequestsGiveTheirCodes)
{
    // This server is ready to answer but must not be reached: it is named only in requests that
    // are refused before sending, and its list of requests has to be empty at the end.
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    server.setScript(HttpTestServer::answer(200, "{}"));
    // Takes the request but gives no reply, so the call has to end through the client's own time
    // limit.
    HttpTestServer silent(json {{"responses", {{{"silent", true}}}}});
    ASSERT_TRUE(silent.start());
    FirstByteListener listener;
    ASSERT_NE(listener.port(), 0);
    const std::string closed
        = "http://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort());
    // The address has no scheme in front, which is what makes the module choose one itself.
    const std::string bare = "127.0.0.1:" + std::to_string(listener.port());
    const auto with = [](const std::string& node) {
        return json {
            {"type", "userName"}, {"username", "u"}, {"password", kPassword}, {"node", node}}
            .dump();
    };
    const struct {
        const char* name;
        // The password row leaves out the code request, which posts no password.
        std::vector<Op> ops;
        std::string request;
        unsigned short code;
        // For the text that is no JSON, the message points to column 2: the "n" of "node=" could
        // begin the literal null, and the "o" after it cannot.
        std::string text;
        // True where the answer must be there when the call returns, on the caller's thread; false
        // where it comes after an exchange was tried.
        bool atOnce;
    } rows[] = {
        {"nothing listens at the node", {Op::VerifyCode, Op::LogIn, Op::Register}, with(closed),
            65301, "request error", false},
        // A node without a scheme is reached over TLS, so no password travels in clear; the
        // listener speaks no TLS, so the exchange fails.
        {"a bare node is an https node", {Op::VerifyCode, Op::LogIn, Op::Register}, with(bare),
            65301, "request error", false},
        {"the node never answers", {Op::LogIn}, with(silent.baseUrl()), 65301, "request error",
            false},
        {"request that is no JSON", {Op::VerifyCode, Op::LogIn, Op::Register},
            "node=" + server.baseUrl(), 16,
            "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error "
            "while parsing value - invalid literal; last read: 'no'",
            true},
        {"node that is no text", {Op::VerifyCode, Op::LogIn, Op::Register},
            json {{"type", "userName"}, {"node", 443}}.dump(), 16,
            "[json.exception.type_error.302] type must be string, but is number", true},
        {"password that is no text", {Op::LogIn, Op::Register},
            json {{"password", {kPassword}}, {"node", server.baseUrl()}}.dump(), 16,
            "[json.exception.type_error.302] type must be string, but is array", true},
    };
    Rig rig;
    for (const auto& row : rows) {
        for (const Op op : row.ops) {
            SCOPED_TRACE(std::string(row.name) + ", " + opName(op));
            // The listener's list grows over the whole test, so each call is measured against the
            // length just before it.
            const std::size_t tlsBefore = listener.firstBytes().size();
            CallbackRecorder rec;
            rig.call(op, row.request, rec.callback());
            if (row.atOnce) {
                ASSERT_EQ(rec.count(), 1u) << "refused before anything is sent";
                EXPECT_EQ(rec.at(0).thread, std::this_thread::get_id());
            }
            // Allows for the node that never answers, where the client first has to give up
            // waiting.
            ASSERT_TRUE(rec.waitFor(1, 15s));
            EXPECT_TRUE(rec.staysAt(1, 50ms));
            EXPECT_EQ(rec.at(0).code, row.code);
            EXPECT_EQ(rec.at(0).text, row.text);
            // Recognises the row by its request text; the other rows never touch the listener.
            if (row.request == with(bare)) {
                const auto bytes = listener.firstBytes();
                // Exactly one new connection for each call, so a failed TLS handshake is followed
                // neither by a retry nor by a fallback to plain HTTP.
                ASSERT_EQ(bytes.size(), tlsBefore + 1);
                EXPECT_EQ(bytes.back(), 0x16) << "the client did not open with a TLS handshake";
            }
        }
    }
    EXPECT_TRUE(server.requests().empty()) << "an unreadable request was sent";
    // The request did reach the silent node, and it was not sent again after the time ran out.
    EXPECT_EQ(silent.requests().size(), 1u);
}

std::string logText()
{
    return g_env.logText();
}

// Called by the first test on the log so far, and by the environment on the log of the whole run,
// so secrets logged by later tests are found too.
void expectNoSecretIn(const std::string& log)
{
    // The secrets whole, and pieces of them that escaping would leave intact.
    for (const std::string& piece :
        {kPassword, kToken, std::string("ünï-口令"), std::string("ç-令牌"), std::string("tok-7Qz")})
        EXPECT_EQ(log.find(piece), std::string::npos) << "found in the log: " << piece;
}

} // namespace
