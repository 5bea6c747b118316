/*
 * Drives HttpHelper against a scripted local HTTP server and checks both the requests that arrive
 * there and the answers that come back through the callback. One table of REST calls feeds the
 * success test and the broken-answer test, so a call added to it is covered by both. Failures are
 * provoked with closed loopback ports, reserved host names and a listener that hangs up. The list
 * tests add a real data store and watch the stored text instead of a callback. Service hosts are
 * set through environment variables, which a test has to unset again because they belong to the
 * whole process.
 */
#include "http/httphelper.h"
#include "http/serverlists.h"

#include "callbackrecorder.h"
#include "httptestserver.h"
#include "multipartform.h"
#include "tempdir.h"
#include "testfiles.h"
#include "waituntil.h"

#include "datamanager/datamanager.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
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

using Call = std::function<void(HttpHelper&, const std::string& server, ResultCallback)>;

// One call of the helper with the request it must produce. The call receives the server's base
// address and must lead to exactly this path, whether the helper adds the path or the lambda does.
struct RestCase {
    const char* name;
    Call call;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers; // in the order they must arrive
    std::string body;
};

// The non-ASCII letter shows that the body travels byte for byte, as the server's copy is compared
// with this text.
const std::string body = "{\"data\":{\"name\":\"ü\"},\"password\":\"p\"}";

// The table is built anew on each call. Its lambdas capture own and auth by value, so the returned
// rows do not refer to locals of this function.
std::vector<RestCase> restCases()
{
    // Header lines in libcurl's "Name:value" form. ownHeaders below holds the same two lines split
    // into name and value, which is how the server records them.
    const std::list<std::string> own {"Content-Type:application/json", "lang:en"};
    const std::vector<std::pair<std::string, std::string>> json1 {
        {"Content-Type", "application/json"}};
    const std::vector<std::pair<std::string, std::string>> withToken {
        {"Content-Type", "application/json"}, {"token", "TOK"}};
    const std::vector<std::pair<std::string, std::string>> ownHeaders {
        {"Content-Type", "application/json"}, {"lang", "en"}};
    // The headers go out as sn, appid, token, which is not the order of the values in auth (APP,
    // TOK, SN9).
    const std::vector<std::pair<std::string, std::string>> feedback {
        {"sn", "SN9"}, {"appid", "APP"}, {"token", "TOK"}};
    const ns::GetOssUploadAuthInfo auth {"APP", "TOK", "SN9"};
    return {
        {"httpGetPlayerList",
            [](HttpHelper& h, const std::string& s, ResultCallback cb) {
                h.httpGetPlayerList(s, body, cb);
            },
            "/Rest/Players", json1, body},
        {"httpIsCommonCloud",
            [](HttpHelper& h, const std::string& s, ResultCallback cb) {
                h.httpIsCommonCloud(s, body, cb);
            },
            "/Rest/bindUrl", json1, body},
        {"httpGetPlayerIdentifier",
            [](HttpHelper& h, const std::string& s, ResultCallback cb) {
                h.httpGetPlayerIdentifier(s, "TOK", body, cb);
            },
            "/Rest/playerIdentifier", withToken, body},
        {"httpIsExistPlayerName",
            [](HttpHelper& h, const std::string& s, ResultCallback cb) {
                h.httpIsExistPlayerName(s, "TOK", body, cb);
            },
            "/Rest/playerExist", withToken, body},
        {"httpBindPlayer",
            [](HttpHelper& h, const std::string& s, ResultCallback cb) {
                h.httpBindPlayer(s, "TOK", body, cb);
            },
            "/Rest/playerBinding", withToken, body},
        {"httpGetToken",
            [](HttpHelper& h, const std::string& s, ResultCallback cb) {
                h.httpGetToken(s, body, cb);
            },
            "/Rest/Token", json1, body},
        {"httpUpLoadUserInfo",
            [](HttpHelper& h, const std::string& s, ResultCallback cb) {
                // From this row on the calls take complete addresses, so the lambdas append the
                // path; the six rows before pass only the base and the helper adds "/Rest/...".
                h.httpUpLoadUserInfo(s + "/user/info", body, cb);
            },
            "/user/info", json1, body},
        {"httpFeedBackGetToken",
            [](HttpHelper& h, const std::string& s, ResultCallback cb) {
                h.httpFeedBackGetToken(
                    s + "/app/getToken", ns::GetTokenHeader {"APP", "SN9"}, body, cb);
            },
            "/app/getToken", {{"sn", "SN9"}, {"appid", "APP"}}, body},
        {"httpGetOssUploadAuthInfo",
            [auth](HttpHelper& h, const std::string& s, ResultCallback cb) {
                h.httpGetOssUploadAuthInfo(s + "/oss/auth", auth, body, cb);
            },
            "/oss/auth", feedback, body},
        {"httpFeedBackInfoUpload",
            [auth](HttpHelper& h, const std::string& s, ResultCallback cb) {
                // The expected request is made of auth and body alone, so an empty feedback record
                // is enough.
                h.httpFeedBackInfoUpload(s + "/feedback", ns::FeedBackInfo {}, auth, body, cb);
            },
            "/feedback", feedback, body},
        {"httpGetOssLinkUrl",
            [own](HttpHelper& h, const std::string& s, ResultCallback cb) {
                h.httpGetOssLinkUrl(s + "/oss/link", own, body, cb);
            },
            "/oss/link", ownHeaders, body},
        {"httpLoginCumora",
            [own](HttpHelper& h, const std::string& s, ResultCallback cb) {
                h.httpLoginCumora(s + "/Rest/Logon", own, body, cb);
            },
            "/Rest/Logon", ownHeaders, body},
        {"httpGetVerifyCode",
            [own](HttpHelper& h, const std::string& s, ResultCallback cb) {
                h.httpGetVerifyCode(s + "/Rest/Code", own, body, cb);
            },
            "/Rest/Code", ownHeaders, body},
        {"httpRegisterCumora",
            [own](HttpHelper& h, const std::string& s, ResultCallback cb) {
                h.httpRegisterCumora(s + "/Rest/Register", own, body, cb);
            },
            "/Rest/Register", ownHeaders, body},
    };
}

// Header names are compared without regard to case, as HTTP defines them. The result is the
// position of the first match, not its value, so that a caller can also check the order; npos
// means the header is absent.
size_t headerIndex(const testsupport::HttpRequestRecord& r, const std::string& name)
{
    for (size_t i = 0; i < r.headers.size(); ++i) {
        std::string a = r.headers[i].first, b = name;
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, which a plain char can hold.
        for (auto& c : a)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (auto& c : b)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (a == b)
            return i;
    }
    return std::string::npos;
}

// Gives each test a server and a folder of its own. A failed start is fatal in SetUp, so the test
// body is then skipped. m_server is declared after m_dir and therefore destroyed before it, so the
// folder object outlasts a server that may be sending files from it.
class HttpHelperTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.start()); }
    testsupport::TempDir m_dir;
    HttpTestServer m_server;
};

} // namespace

// Runs the whole table once per status. A 200 and a 500 must look alike to the caller: code 0 and
// the server's body as the text.
TEST_F(HttpHelperTest, EachRestCallSendsItsRequestAndPassesTheReplyOn)
{
    HttpHelper helper;
    for (const int status : {200, 500}) {
        const std::string reply = "{\"status\":" + std::to_string(status) + ",\"errmsg\":\"x\"}";
        m_server.setScript(
            HttpTestServer::answer(status, reply, {{"Content-Type", "application/json"}}));
        for (const RestCase& c : restCases()) {
            SCOPED_TRACE(std::string(c.name) + " answered " + std::to_string(status));
            // Emptied before each call, so that the count of one below speaks for this call alone.
            m_server.clearRequests();
            testsupport::CallbackRecorder rec;
            c.call(helper, m_server.baseUrl(), rec.callback());
            ASSERT_TRUE(rec.waitFor(1, 10s));
            // A short watch after the first answer, to catch a second one for the same request.
            EXPECT_TRUE(rec.staysAt(1, 20ms));
            EXPECT_EQ(rec.at(0).code, 0) << "an HTTP error status is no failure";
            EXPECT_EQ(rec.at(0).text, reply);
            EXPECT_NE(rec.at(0).thread, std::this_thread::get_id());
            const auto requests = m_server.requests();
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].method, "POST");
            EXPECT_EQ(requests[0].path, c.path);
            EXPECT_EQ(requests[0].body, c.body);
            // Expected headers must appear in the given order, though others may stand between
            // them. Positions 2, 3, 5 pass; 4 followed by 3 fails at the second header.
            size_t last = 0;
            for (const auto& h : c.headers) {
                const size_t at = headerIndex(requests[0], h.first);
                ASSERT_NE(at, std::string::npos) << "header " << h.first << " missing";
                EXPECT_EQ(requests[0].headers[at].second, h.second);
                EXPECT_GE(at, last) << "header " << h.first << " out of order";
                last = at;
            }
            // rfind with position 0 is a prefix test, and it respects case: it holds for
            // playerIdentifier, playerExist and playerBinding but not for Players. Those three
            // calls must not carry an sn header.
            EXPECT_FALSE(c.path.rfind("/Rest/player", 0) == 0
                && headerIndex(requests[0], "sn") != std::string::npos);
        }
    }
}

// Each row causes one failure before any HTTP request can be served, then checks the code, the
// text and that the server recorded nothing. The same cause can give different codes, depending on
// the group of calls it meets.
TEST_F(HttpHelperTest, FailuresArriveWithThePartsCodes)
{
    // No socket listens on this port, so a connection to it is refused at once instead of running
    // into a time-out.
    const std::string closed = "127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort());
    const std::string closedUrl = "http://" + closed;
    HttpHelper helper;
    // The switch belongs to the object, so the switched-off rows need a helper of their own while
    // the other rows go on using an open one.
    HttpHelper stopped;
    stopped.stopUploadFile(false);
    const ns::GetOssUploadAuthInfo auth {"APP", "TOK", "SN9"};
    const struct {
        const char* name;
        std::function<void(ResultCallback)> call;
        unsigned short code;
        std::string text;
    } rows[] = {
        {"player call, nothing listens",
            [&](ResultCallback cb) { helper.httpGetPlayerList(closedUrl, "{}", cb); }, 65301,
            "request error"},
        {"player call, host not found",
            [&](ResultCallback cb) {
                // A name under ".invalid" fails without any look-up, so this row does not depend
                // on the resolver of the machine running the test.
                helper.httpBindPlayer("cloud.tarsic.invalid", "T", "{}", cb);
            },
            65301, "request error"},
        {"player call, base without scheme gets https",
            [&](ResultCallback cb) { helper.httpGetToken(m_server.baseUrl().substr(7), "{}", cb); },
            65301, "request error"},
        {"player call, a host whose name begins with http gets https",
            [&](ResultCallback cb) { helper.httpGetToken("httpx.tarsic.invalid", "{}", cb); },
            65301, "request error"},
        {"account call, refused",
            [&](ResultCallback cb) {
                helper.httpLoginCumora(closedUrl + "/Rest/Logon", {}, "{}", cb);
            },
            65301, "request error"},
        {"feedback, nothing listens",
            [&](ResultCallback cb) {
                // A refused connection, which the player calls report as 65301, is told apart
                // here: feedback calls answer 65376 with a text of its own.
                helper.httpFeedBackGetToken(closedUrl + "/t", ns::GetTokenHeader {}, "{}", cb);
            },
            65376, "network connect failed"},
        {"feedback, host not found",
            [&](ResultCallback cb) {
                helper.httpGetOssUploadAuthInfo("https://fb.tarsic.invalid/a", auth, "{}", cb);
            },
            65376, "network connect failed"},
        {"feedback, malformed address",
            [&](ResultCallback cb) {
                // The bracket that opens the IPv6 address is never closed, so the address cannot
                // be parsed. That is no network failure, hence 65366 and not the 65376 of the rows
                // above.
                helper.httpFeedBackInfoUpload("http://[::1/x", ns::FeedBackInfo {}, auth, "{}", cb);
            },
            65366, "request error"},
        {"feedback, switched off",
            [&](ResultCallback cb) {
                // The address is a good one, so only the switch can refuse this call. The next row
                // shows that a player call refused by the switch keeps its general code and text.
                stopped.httpFeedBackGetToken(m_server.baseUrl(), ns::GetTokenHeader {}, "{}", cb);
            },
            2106, "stop upload"},
        {"player call, switched off",
            [&](ResultCallback cb) { stopped.httpGetToken(m_server.baseUrl(), "{}", cb); }, 65301,
            "request error"},
        {"plain GET, nothing listens",
            [&](ResultCallback cb) { helper.httpGet(closedUrl + "/x.json", cb); }, 7, "get failed"},
        {"download, nothing listens",
            [&](ResultCallback cb) {
                // The download answers 2020 plus libcurl's code: a refused connection is 7, which
                // gives 2027. The plain GET in the row above passes the same 7 on unchanged.
                helper.httpDownloadFile(closedUrl + "/f", m_dir.file("d/f.bin"), cb);
            },
            2027, ""},
        {"download, parent cannot be made",
            [&](ResultCallback cb) {
                // Folders cannot be created under /proc, so the call ends at the missing parent
                // with 65328, although the address would be refused as well.
                helper.httpDownloadFile(closedUrl + "/f", "/proc/nope/f.bin", cb);
            },
            65328, ""},
    };
    // The server would answer any request with success, so a call that wrongly got through shows
    // up in the code as well as in the request list.
    m_server.setScript(HttpTestServer::answer(200, "{}"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_server.clearRequests();
        testsupport::CallbackRecorder rec;
        row.call(rec.callback());
        // The time allowed has to cover the plain GET too, which makes three attempts with pauses
        // of 500 ms.
        ASSERT_TRUE(rec.waitFor(1, 15s));
        EXPECT_TRUE(rec.staysAt(1, 20ms));
        EXPECT_EQ(rec.at(0).code, row.code);
        EXPECT_EQ(rec.at(0).text, row.text);
        EXPECT_TRUE(m_server.requests().empty()) << "a request reached the server";
    }
    // The refused download must not leave a file, not even an empty one, under its final name.
    EXPECT_FALSE(fs::exists(m_dir.file("d/f.bin")));
}

// A base address that names its scheme, in any case, is used as it is; one that does not goes
// over TLS, also when it begins with the letters "http".
TEST_F(HttpHelperTest, OnlyALeadingHttpOrHttpsNamesTheBasesScheme)
{
    const std::string hostAndPort = m_server.baseUrl().substr(std::string("http://").size());
    m_server.setScript(HttpTestServer::answer(200, "{\"ok\":1}"));
    HttpHelper helper;
    const struct {
        const char* name;
        std::string base;
        bool plain; // asked over plain HTTP, else over TLS
    } rows[] = {
        {"http://", "http://" + hostAndPort, true},
        {"HTTP:// in capitals", "HTTP://" + hostAndPort, true},
        {"no scheme", hostAndPort, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_server.clearRequests();
        testsupport::CallbackRecorder rec;
        helper.httpGetToken(row.base, "{}", rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 15s));
        EXPECT_EQ(rec.at(0).code, row.plain ? 0 : 65301);
        // Without a scheme the helper opens TLS to a server that is scripted for plain HTTP: one
        // TLS hello is seen, the handshake fails, and no request is recorded. With a scheme there
        // is no hello and one request.
        EXPECT_EQ(m_server.tlsHellos(), row.plain ? 0u : 1u);
        const auto requests = m_server.requests();
        ASSERT_EQ(requests.size(), row.plain ? 1u : 0u);
        if (row.plain) {
            EXPECT_EQ(requests[0].path, "/Rest/Token");
        }
    }
}

namespace {

// A loopback port that takes each connection and closes it before reading or answering.
class ClosingListener {
public:
    // The address has port 0, so the system picks a free port and getsockname reads it back. If
    // one of the steps fails, m_port stays 0.
    ClosingListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(m_socket, 16) == 0
            && ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        // Started last, when the socket and the port are already set, because the thread uses
        // m_socket from its first step.
        m_thread = std::thread([this] {
            for (;;) {
                const int connection = ::accept(m_socket, nullptr, nullptr);
                if (connection < 0)
                    return; // the socket was shut down
                ::close(connection);
            }
        });
    }
    // The order matters. The shutdown makes the blocked accept return with an error, which ends
    // the loop; the join waits for that; only then is the descriptor closed, so the thread can
    // never call accept on a number that has been given to another socket.
    ~ClosingListener()
    {
        ::shutdown(m_socket, SHUT_RDWR);
        m_thread.join();
        ::close(m_socket);
    }
    // The thread holds this object's address and the destructor closes the descriptor, so a copy
    // would close the same socket twice.
    ClosingListener(const ClosingListener&) = delete;
    ClosingListener& operator=(const ClosingListener&) = delete;

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace

// A cloud service that breaks off its answer, answers with what is no JSON, or answers nothing:
// every REST call answers once, a broken answer as a failure that carries no part of it, a text
// that is no JSON passed on as it came; no worker stays behind and the next call works.
// A run's switch is its own: switched off, its posts are refused without a request, while the
// helper it came from and another run go on.
TEST_F(HttpHelperTest, ARunsTransferSwitchReachesThatRunOnly)
{
    m_server.setScript(HttpTestServer::answer(200, "token"));
    HttpHelper helper;
    const std::shared_ptr<IHttpHelper> stopped = helper.newRun();
    const std::shared_ptr<IHttpHelper> other = helper.newRun();
    stopped->stopUploadFile(false);
    const std::string url = m_server.baseUrl() + "/app/getToken";
    // The cast gives all three elements one pointer type, without which the braced list has no
    // type to deduce. The stopped run goes first, so the two later calls show that its refusal did
    // not spread.
    for (IHttpHelper* h : {stopped.get(), other.get(), static_cast<IHttpHelper*>(&helper)}) {
        testsupport::CallbackRecorder rec;
        h->httpFeedBackGetToken(url, {"APP", "SN"}, "{}", rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 10s));
        if (h == stopped.get()) {
            EXPECT_EQ(rec.at(0).code, 2106);
            EXPECT_EQ(rec.at(0).text, "stop upload");
        } else {
            EXPECT_EQ(rec.at(0).code, 0);
            EXPECT_EQ(rec.at(0).text, "token");
        }
    }
    // Three calls but two requests: the refused one never reached the server.
    EXPECT_EQ(m_server.requests().size(), 2u);
}

// Puts every call of the table through three faults. After each fault the workers must be gone and
// the same helper must still complete an ordinary call.
TEST_F(HttpHelperTest, BrokenAnswersEndInOneAnswerEach)
{
    const std::string whole = "{\"status\":200,\"data\":\"whole answer\"}";
    ClosingListener closing;
    HttpHelper helper;
    // Taken after closing has started its thread, so that thread is part of the baseline and any
    // surplus later comes from the calls.
    const std::size_t ownThreads = testsupport::processThreadNames().size();
    // With viaClosingListener the calls go to closing, so that row's script plays no part in them.
    // The text is compared only in rows that do not fail.
    const struct {
        const char* name;
        json script;
        bool viaClosingListener;
        bool fails;
        std::string text;
    } faults[] = {
        {"body cut short", {{"responses", {{{"body", whole}, {"close_after", 7}}}}}, false, true,
            ""},
        {"body that is no JSON", HttpTestServer::answer(200, "<html>busy</html>"), false, false,
            "<html>busy</html>"},
        {"nothing at all", HttpTestServer::answer(200, whole), true, true, ""},
    };
    for (const auto& fault : faults) {
        m_server.setScript(fault.script);
        for (const RestCase& c : restCases()) {
            SCOPED_TRACE(std::string(fault.name) + ", " + c.name);
            testsupport::CallbackRecorder rec;
            c.call(helper, fault.viaClosingListener ? closing.baseUrl() : m_server.baseUrl(),
                rec.callback());
            ASSERT_TRUE(rec.waitFor(1, 10s));
            EXPECT_TRUE(rec.staysAt(1, 20ms));
            // A broken transfer must give a code other than 0 and a text of its own. A complete
            // body that is no JSON counts as success here, because judging the body is left to the
            // caller's record reader.
            if (fault.fails) {
                EXPECT_NE(rec.at(0).code, 0);
                EXPECT_FALSE(rec.at(0).text.empty());
                EXPECT_EQ(rec.at(0).text.find("status"), std::string::npos)
                    << "the cut answer was passed on: " << rec.at(0).text;
            } else {
                EXPECT_EQ(rec.at(0).code, 0);
                EXPECT_EQ(rec.at(0).text, fault.text);
            }
        }
        // Polled rather than checked once, because a worker may still be winding down just after
        // it has given its answer.
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return testsupport::processThreadNames().size() <= ownThreads; }, 5s))
            << "a worker stayed behind";
        m_server.setScript(HttpTestServer::answer(200, whole));
        testsupport::CallbackRecorder next;
        helper.httpGetToken(m_server.baseUrl(), body, next.callback());
        ASSERT_TRUE(next.waitFor(1, 10s));
        EXPECT_EQ(next.at(0).code, 0);
        EXPECT_EQ(next.at(0).text, whole);
    }
}

// Fetches a file of 1 << 20 = 1,048,576 bytes and compares the copy with its source by checksum.
TEST_F(HttpHelperTest, DownloadBlocksAndAnswersOnTheCallersThread)
{
    const std::string source = m_dir.file("pkg.tupak");
    testsupport::writeRandomFile(source, 1 << 20, 21);
    m_server.setScript({{"responses", json::array({{{"body_file", source}, {"range", true}}})}});
    HttpHelper helper;
    testsupport::CallbackRecorder rec;
    // The folder "down" does not exist yet, so this also shows that the download makes the parent
    // folder.
    helper.httpDownloadFile(
        m_server.baseUrl() + "/pkg.tupak", m_dir.file("down/pkg.tupak"), rec.callback());
    // Read without waiting: a call that answered later from a worker would still show a count of 0
    // here.
    ASSERT_EQ(rec.count(), 1u) << "the download answers before it returns";
    EXPECT_EQ(rec.at(0).code, 0);
    EXPECT_EQ(rec.at(0).text, "");
    EXPECT_EQ(rec.at(0).thread, std::this_thread::get_id());
    EXPECT_EQ(testsupport::md5OfFile(m_dir.file("down/pkg.tupak")), testsupport::md5OfFile(source));
    // The helper is no run, so this reads the progress of the process's latest download, which is
    // the one that has just ended; its byte count remains readable afterwards.
    EXPECT_EQ(helper.getDownloadProgress().m_curBytes, 1 << 20);
}

TEST_F(HttpHelperTest, AttachmentUploadReportsEachFileThenAllReplies)
{
    const std::string a = m_dir.file("a.png");
    const std::string b = m_dir.file("folder/b.log");
    fs::create_directories(m_dir.file("folder"));
    // The stream is a temporary, so the file is written out and closed at the end of the
    // statement, before the upload reads it. The next line relies on the same.
    std::ofstream(a) << "image";
    std::ofstream(b) << "log text";
    m_server.setScript(HttpTestServer::answer(200, "<ok/>"));
    ns::FeedBackInfo feedback;
    feedback.attacheds = {{a}, {b}};
    ns::GetOssUploadAuthInfoResponse auth;
    // Filled by position. "AK", "PO", "SI" and "CB" come back as form parts 0 to 3 below, and
    // "fb/2024" as the folder of the key in part 4.
    auth.data = {"AK", "h", "PO", "SI", 3600, "CB", "fb/2024"};
    // The grants' service is the test server over plain http, so an http grant is taken.
    setenv("TARSIC_FEEDBACK_HOST", m_server.baseUrl().c_str(), 1);
    HttpHelper helper;
    testsupport::CallbackRecorder rec;
    helper.httpUploadFile(m_server.baseUrl() + "/oss", feedback, auth, "1700", rec.callback());
    // Two attachments give three answers: one after each file, then the final one, whose text is
    // the two "<ok/>" replies joined.
    ASSERT_TRUE(rec.waitFor(3, 10s));
    EXPECT_TRUE(rec.staysAt(3, 50ms));
    EXPECT_EQ(rec.at(0).code, 65362);
    EXPECT_EQ(rec.at(0).text, "request error");
    EXPECT_EQ(rec.at(1).code, 65362);
    EXPECT_EQ(rec.at(2).code, 0);
    EXPECT_EQ(rec.at(2).text, "<ok/><ok/>");
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(requests[i].header("Accept"), "application/json");
        EXPECT_EQ(requests[i].header("charsets"), "utf-8");
        // libcurl can add "Expect: 100-continue" to a larger post by itself and then wait for the
        // server's consent, so its absence has to be checked.
        EXPECT_FALSE(requests[i].hasHeader("Expect"));
        // Only the beginning is compared, because the boundary that follows differs from request
        // to request.
        EXPECT_EQ(requests[i].header("Content-Type").rfind("multipart/form-data", 0), 0u);
        const auto parts
            = testsupport::parseMultipart(requests[i].header("Content-Type"), requests[i].body);
        // Fatal when it fails, as the lines below index up to part 5.
        ASSERT_EQ(parts.size(), 6u);
        EXPECT_EQ(parts[0].content, "AK");
        EXPECT_EQ(parts[1].content, "PO");
        EXPECT_EQ(parts[2].content, "SI");
        EXPECT_EQ(parts[3].content, "CB");
        // The key is folder, "/", prefix, "-" and the bare file name. For "folder/b.log" that is
        // "fb/2024/1700-b.log": the local folder is left out.
        EXPECT_EQ(parts[4].content, i == 0 ? "fb/2024/1700-a.png" : "fb/2024/1700-b.log");
        EXPECT_EQ(parts[5].fileName, i == 0 ? "a.png" : "b.log");
        EXPECT_EQ(parts[5].content, i == 0 ? "image" : "log text");
    }

    testsupport::CallbackRecorder log;
    // A header line with nothing after the colon tells libcurl to leave that header out. The text
    // "not sent" goes into the parameter the call does not use, and the last check makes sure it
    // does not turn up in the body.
    helper.httpLogsFileUpload(m_server.baseUrl() + "/logs", {"Expect:"}, "not sent",
        ns::UploadInfoOSS {"AK", "PO", "SI", "CB", "logs/x.zip", a}, log.callback());
    ASSERT_TRUE(log.waitFor(1, 10s));
    EXPECT_EQ(log.at(0).code, 0);
    EXPECT_EQ(log.at(0).text, "<ok/>");
    EXPECT_EQ(m_server.requests().back().body.find("not sent"), std::string::npos);
    // The variable outlives the test, so without this a later test would take this server's
    // address as the feedback host.
    unsetenv("TARSIC_FEEDBACK_HOST");
}

TEST_F(HttpHelperTest, ReachabilityCheck)
{
    // A 401 still proves that the service was reached, so the check must answer true for it.
    m_server.setScript(HttpTestServer::answer(401, "unauthorised"));
    HttpHelper helper;
    setenv("TARSIC_FEEDBACK_HOST", m_server.baseUrl().c_str(), 1);
    EXPECT_TRUE(helper.checkNetWork());
    unsetenv("TARSIC_FEEDBACK_HOST");
    // With the variable gone the host falls back to its unconfigured placeholder, which cannot be
    // resolved, so the check fails without touching the network.
    EXPECT_FALSE(helper.checkNetWork());
}

// The data store is one object for the whole process, so each test opens it on a database in its
// own folder and closes it again. TearDown runs before the fixture's members are destroyed, so the
// store is closed while the folder object still exists.
class ServerListTest : public HttpHelperTest {
protected:
    void SetUp() override
    {
        HttpHelperTest::SetUp();
        ASSERT_TRUE(DataManager::getInstance().init(m_dir.path() + "/", "lists.db"));
    }
    void TearDown() override { DataManager::getInstance().close(); }
};

// Takes the three lists through one history: built-in, fetched, kept in spite of bad answers and
// failed fetches, then built-in again once the stored text is spoilt.
TEST_F(ServerListTest, AFetchedListIsStoredAndABadOneNeverReplacesAGoodOne)
{
    // Serves as the good text of two lists, since time servers and cloud nodes share one shape.
    // The third list needs entries with a "key" and so has a text of its own.
    const std::string nodes
        = R"({"en":[{"label":"Home","node":"api.example.test"}],"zh-cn":[{"label":"家","node":"api.example.test"}]})";
    const std::string cumora
        = R"({"cumora":{"en":[{"label":"A","node":"w.example.test","key":"cn"}]},"care":{"en":[{"label":"B","node":"c.example.test","key":"us"}]}})";
    const std::string down
        = "http://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()) + "/x.json";
    const struct {
        const char* name;
        // The three fetches share a signature, so a pointer to the member function lets one loop
        // start them all.
        void (HttpHelper::*request)(const std::string&);
        TarsicFieldName field;
        std::string good;
        std::string builtIn;
    } lists[] = {
        {"time servers", &HttpHelper::httpTimeServerRequest, TarsicFieldName::TIMING_SERVERS_CUMORA,
            nodes, ServerLists::builtInTimeServers()},
        {"node servers", &HttpHelper::httpNodeServerRequest, TarsicFieldName::NODE_SERVERS_CUMORA,
            nodes, ServerLists::builtInNodeServers()},
        {"cumora nodes", &HttpHelper::httpCumoraNodeServerRequest,
            TarsicFieldName::NODE_LIST_CUMORA, cumora, ServerLists::builtInCumoraNodes()},
    };
    DataManager& store = DataManager::getInstance();
    // The three fetches run at the same time, as at start-up.
    HttpHelper helper;
    // Their workers are the only threads this test adds: once the count is back, every fetch
    // has ended and passed its answer on.
    const std::size_t ownThreads = testsupport::processThreadNames().size();
    const auto fetchesEnded
        = [ownThreads] { return testsupport::processThreadNames().size() <= ownThreads; };
    auto fetchAll = [&](const std::string& url) {
        for (const auto& list : lists)
            (helper.*list.request)(url);
    };
    // Makes a condition that holds when every list has its expected text, for waitUntil or to be
    // called directly. It takes expected by value, because the returned lambda is used after this
    // call has ended and the parameter is gone.
    auto all = [&](const std::function<std::string(size_t)>& expected) {
        return [&, expected] {
            for (size_t i = 0; i < 3; ++i)
                if (store.getString(lists[i].field) != expected(i))
                    return false;
            return true;
        };
    };
    const auto builtIn = [&](size_t i) { return lists[i].builtIn; };
    const auto good = [&](size_t i) { return lists[i].good; };

    // Nothing stored and no network: the built-in lists.
    for (const auto& list : lists)
        store.setString(list.field, "");
    fetchAll(down);
    ASSERT_TRUE(testsupport::waitUntil(all(builtIn), 10s));
    // Fetched documents of the expected shape replace them unchanged.
    m_server.setScript(HttpTestServer::answer(200, nodes));
    helper.httpTimeServerRequest(m_server.baseUrl() + "/cumora_api_host/timehost.json");
    helper.httpNodeServerRequest(m_server.baseUrl() + "/cumora_api_host/host.json");
    // Both requests must have arrived before the script changes; otherwise one of these fetches
    // could be given the text meant for the third list.
    ASSERT_TRUE(m_server.waitForRequests(2, 10s));
    m_server.setScript(HttpTestServer::answer(200, cumora));
    helper.httpCumoraNodeServerRequest(m_server.baseUrl() + "/cumora_api_host/nodes.json");
    ASSERT_TRUE(testsupport::waitUntil(all(good), 10s));
    // An error page, a JSON text of another shape, an empty answer or a failed fetch keep them.
    for (const std::string& bad : {std::string("<html>404</html>"), std::string("{\"en\":\"x\"}"),
             std::string("[]"), std::string("")}) {
        SCOPED_TRACE("answer: " + bad);
        m_server.clearRequests();
        // An HTTP error status does not make the call fail, so here the shape of the text decides.
        // {"en":"x"} parses but holds no list, and [] is not an object.
        m_server.setScript(HttpTestServer::answer(bad.empty() ? 500 : 404, bad));
        fetchAll(m_server.baseUrl() + "/cumora_api_host/list.json");
        ASSERT_TRUE(m_server.waitForRequests(3, 10s));
        // A kept list leaves no change in the store to wait for, so the test waits for the workers
        // to end and looks only then.
        ASSERT_TRUE(testsupport::waitUntil(fetchesEnded, 10s));
        EXPECT_TRUE(all(good)());
    }
    fetchAll(down);
    ASSERT_TRUE(testsupport::waitUntil(fetchesEnded, 10s)); // three attempts, 500 ms apart
    EXPECT_TRUE(all(good)());
    // A stored text that is no list is replaced by the built-in one.
    for (const auto& list : lists)
        store.setString(list.field, "<html>stored earlier</html>");
    fetchAll(down);
    EXPECT_TRUE(testsupport::waitUntil(all(builtIn), 10s));
}

// Two fetches of one list ending together, one with a list and one that failed, and a reader
// beside them: the fetched list stands after every round (a failure never writes the built-in
// list over it), and the reader only ever sees a whole list.
TEST_F(ServerListTest, TwoStoresOfOneListNeverInterleave)
{
    const std::string fetched = R"({"en":[{"label":"Home","node":"api.example.test"}]})";
    const std::string builtIn = ServerLists::builtInNodeServers();
    const TarsicFieldName field = TarsicFieldName::NODE_SERVERS_CUMORA;
    DataManager& store = DataManager::getInstance();
    std::atomic<bool> reading {true};
    std::atomic<int> torn {0};
    // Reads as fast as it can while the rounds run. The empty text is allowed, because each round
    // starts by setting it; anything else that is neither list counts as torn.
    std::thread reader([&] {
        while (reading) {
            const std::string now = store.getString(field);
            if (!now.empty() && now != fetched && now != builtIn)
                ++torn;
        }
    });
    // Losses are counted and judged after the join. A fatal assertion inside the loop would leave
    // the function with reader still joinable, and destroying such a thread ends the program.
    int lost = 0;
    // Which store gets in first is up to the scheduler, so many rounds are run to meet both
    // orders.
    for (int round = 0; round < 60; ++round) {
        // Emptied so that the failed fetch has cause to write the built-in list; over a valid list
        // it would write nothing.
        store.setString(field, "");
        std::atomic<int> waiting {2};
        auto fetch = [&](bool ok) {
            // Both stores start together.
            --waiting;
            // Each thread lowers the count from 2 and spins until it reads 0, so neither goes on
            // before the other is running.
            while (waiting > 0)
                std::this_thread::yield();
            ServerLists::store(store, field, ok, ok ? fetched : "", &ServerLists::isNodeList,
                &ServerLists::builtInNodeServers);
        };
        std::thread failed(fetch, false);
        std::thread succeeded(fetch, true);
        failed.join();
        succeeded.join();
        // Both orders must end the same way. If the failed fetch is first, its built-in list is
        // replaced by the fetched one; if it is second, it finds a valid list and leaves it.
        if (store.getString(field) != fetched)
            ++lost;
    }
    reading = false;
    reader.join();
    EXPECT_EQ(lost, 0) << "a failed fetch wrote the built-in list over a fetched one";
    EXPECT_EQ(torn, 0);
}

// Needs neither server nor store, so it is a plain test without the fixture.
TEST(ServerLists, BuiltInListsHaveTheirShapeAndConfiguredHosts)
{
    // Supplies the setting "cloudApiHostEu", and the next line "ntpServerUs"; the other hosts are
    // expected to keep their placeholders.
    setenv("TARSIC_CLOUD_API_HOST_EU", "api.eu.example.test", 1);
    setenv("TARSIC_NTP_SERVER_US", "ntp.us.example.test", 1);
    // Parsed while the variables are still set, so the checks below see the configured hosts. This
    // JSON type sorts its keys, which is why the order of members is checked on the raw text
    // instead.
    const json nodes = json::parse(ServerLists::builtInNodeServers());
    const json times = json::parse(ServerLists::builtInTimeServers());
    const json cumora = json::parse(ServerLists::builtInCumoraNodes());
    unsetenv("TARSIC_CLOUD_API_HOST_EU");
    unsetenv("TARSIC_NTP_SERVER_US");
    EXPECT_TRUE(ServerLists::isNodeList(ServerLists::builtInNodeServers()));
    EXPECT_TRUE(ServerLists::isNodeList(ServerLists::builtInTimeServers()));
    EXPECT_TRUE(ServerLists::isCumoraNodeList(ServerLists::builtInCumoraNodes()));
    // Member order as given: languages, then label before node.
    EXPECT_EQ(
        ServerLists::builtInNodeServers().rfind("{\"en\":[{\"label\":\"China\",\"node\":", 0), 0u);
    EXPECT_EQ(nodes.size(), 7u);
    for (const auto& language : nodes.items()) {
        ASSERT_EQ(language.value().size(), 6u) << language.key();
        // Index 2 is Europe in region order and carries the configured host. Index 0, China, shows
        // an unset one: "api-" + "cn" + ".tarsic.invalid".
        EXPECT_EQ(language.value()[2]["node"], "api.eu.example.test");
        EXPECT_EQ(language.value()[0]["node"], "api-cn.tarsic.invalid");
    }
    EXPECT_EQ(nodes["fr"][1]["label"], "États-Unis");
    EXPECT_EQ(nodes["kp"][5]["label"], "인디아");
    EXPECT_EQ(times.size(), 6u);
    EXPECT_FALSE(times.contains("kp"));
    EXPECT_EQ(times["jp"][1]["label"], "アメリカ");
    EXPECT_EQ(times["en"][1]["node"], "ntp.us.example.test");
    EXPECT_EQ(cumora["cumora"]["en"].size(), 6u);
    EXPECT_EQ(cumora["cumora"]["zh-cn"][5]["key"], "in");
    // The care regions are cn, us and sg, so index 2 is Singapore here, where the cloud lists have
    // Europe.
    EXPECT_EQ(cumora["care"]["en"][2]["label"], "Singapore");
    EXPECT_EQ(cumora["care"]["zh-cn"][2]["key"], "sg");
    EXPECT_EQ(ServerLists::builtInCumoraNodes().rfind("{\"cumora\":", 0), 0u);
}
