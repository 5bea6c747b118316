// The cloud calls of CloudConfigurator against the loopback HTTP server through the real cloud
// client: the method, path, headers and body each call sends, the reply passed on unchanged from
// the transfer thread, and the failures (no server, a silent server, an error status, a reply
// that is not JSON, an unreadable request) as a table.

#include "cloudconfigurator/cloudconfigurator.h"

#include "callbackrecorder.h"
#include "httptestserver.h"
#include "sdktestenvironment.h"

#include "datamanager/datamanager.h"
#include "http/httphelper.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;
using testsupport::HttpTestServer;

namespace {

// A namespace-scope object, so the environment is installed during static initialisation, before
// the tests run.
[[maybe_unused]] auto& g_environment = testsupport::SdkTestEnvironment::install("cloudcalls.log");

// The cloud calls ask no terminal; a requester that is reached is a fault.
class NoTerminal : public ITarsicRequester {
public:
    void request(const TarsicRequestData&, ResultCallback callback) override
    {
        // ADD_FAILURE marks the test as failed but lets it go on, so the callback below is still
        // answered and a waiting test does not run into its time limit.
        ADD_FAILURE() << "a cloud call reached the terminal requester";
        callback(1, "no terminal");
    }
};

using Call = void (CloudConfigurator::*)(const std::string&, ResultCallback);

// One cloud call with what the server should see of it. The member pointer lets one loop drive
// calls of the same signature, and the loops also compare it to pick out a call that needs special
// treatment.
struct CloudRow {
    const char* name;
    Call call;
    std::string request; // "@BASE@" stands for the server's address
    std::string path;
    std::string token; // "" when the call sends no token header
    // Compared as text, so key order and spacing count. It is empty for newSetBindPlayer, whose
    // body is checked value by value instead.
    std::string body;
};

// Replaces each marker in the text, starting the search from the front again after a replacement.
// The base must therefore not contain the marker itself, or the loop would not end.
std::string withBase(std::string text, const std::string& base)
{
    const std::string marker = "@BASE@";
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker))
        text.replace(at, marker.size(), base);
    return text;
}

// The order matters: the test for an address without a scheme takes row 3, getToken, by its index.
// A new row belongs at the end, or that index must change with it.
std::vector<CloudRow> cloudRows()
{
    return {
        {"getCloudPlayerList", &CloudConfigurator::getCloudPlayerList,
            R"({"host":"@BASE@","data":{"username":"ann","password":"pw1","playerType":3}})",
            "/Rest/Players", "", R"({"password":"pw1","playerType":3,"username":"ann"})"},
        {"newSetBindPlayer", &CloudConfigurator::newSetBindPlayer,
            R"({"baseUrl":"@BASE@","token":"tok-1","data":{"productName":"P","platform":"linux",)"
            R"("platformSystem":"Debian","hostName":"h","hostIp":"10.0.0.1","softwareName":"s",)"
            R"("softwareVersion":"1.0","playerType":1,"playerIdentifier":"pi","identifier":"id"}})",
            "/Rest/playerBinding", "tok-1", ""},
        {"getPlayerIdentifer", &CloudConfigurator::getPlayerIdentifer,
            R"({"baseUrl":"@BASE@","data":{"number":4,"token":"tok-2"}})", "/Rest/playerIdentifier",
            "tok-2", R"({"number":4})"},
        {"getToken", &CloudConfigurator::getToken,
            R"({"baseUrl":"@BASE@","data":{"username":"bob","password":"pw2"}})", "/Rest/Token", "",
            R"({"password":"pw2","username":"bob"})"},
        {"isCommonCloud", &CloudConfigurator::isCommonCloud, R"({"baseUrl":"@BASE@"})",
            "/Rest/bindUrl", "", R"({"baseUrl":"@BASE@"})"},
        {"isExistPlayerName", &CloudConfigurator::isExistPlayerName,
            R"({"baseUrl":"@BASE@","data":{"playerName":"Hall 1","token":"tok-3"}})",
            "/Rest/playerExist", "tok-3", R"({"playerName":"Hall 1"})"},
    };
}

class CloudCalls : public ::testing::Test {
protected:
    // Returns while the answer may still be under way on another thread, so a test must wait on
    // the recorder before it reads an entry.
    CallbackRecorder run(const CloudRow& row, const std::string& request)
    {
        CallbackRecorder rec;
        (m_module.*row.call)(request, rec.callback());
        return rec;
    }

    // m_module is built from the requester and the HTTP helper, so both must be declared before
    // it; they are then also destroyed after it.
    NoTerminal m_requester;
    HttpHelper m_http;
    CloudConfigurator m_module {m_requester, DataManager::getInstance(), m_http};
};

TEST_F(CloudCalls, EachCallPostsItsPathHeadersAndBodyAndPassesTheReplyOn)
{
    // The accented letter and the nested lists would show a reply that was parsed and written anew
    // instead of passed on.
    const std::string reply = R"({"status":[10102001],"data":{"token":"t","list":["é"]}})";
    HttpTestServer server(HttpTestServer::answer(200, reply));
    ASSERT_TRUE(server.start());
    for (const CloudRow& row : cloudRows()) {
        SCOPED_TRACE(row.name);
        // One server serves all rows, so the requests of the row before are dropped; otherwise the
        // count of one below would fail from the second row on.
        server.clearRequests();
        const std::string request = withBase(row.request, server.baseUrl());
        CallbackRecorder rec = run(row, request);
        ASSERT_TRUE(rec.waitFor(1, 8s));
        // Waiting for one answer does not rule out a second, so the recorder is watched for
        // another 100 ms.
        EXPECT_TRUE(rec.staysAt(1, 100ms)) << "answered once";
        EXPECT_EQ(rec.at(0).code, 0);
        EXPECT_EQ(rec.at(0).text, reply);
        EXPECT_NE(rec.at(0).thread, std::this_thread::get_id()) << "from the transfer thread";

        const auto requests = server.requests();
        // An ASSERT, because the lines below index requests[0] and must not run on an empty list.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].path, row.path);
        EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
        // Two checks, since an empty header value alone would not tell a missing token header from
        // one sent empty.
        EXPECT_EQ(requests[0].hasHeader("token"), !row.token.empty());
        EXPECT_EQ(requests[0].header("token"), row.token);
        if (row.call == &CloudConfigurator::newSetBindPlayer) {
            // The player record as its writer gives it: check the values, not a copy of the
            // writer's key order.
            const auto body = nlohmann::json::parse(requests[0].body);
            EXPECT_EQ(body["identifier"], "id");
            EXPECT_EQ(body["playerType"], 1);
            EXPECT_EQ(body["hostIp"], "10.0.0.1");
            // The token travels as a header and the base URL as the address, so neither may turn
            // up in the body.
            EXPECT_FALSE(body.contains("token"));
            EXPECT_FALSE(body.contains("baseUrl"));
        } else {
            // The expected body needs the address filled in too, because isCommonCloud sends it
            // back as its body.
            EXPECT_EQ(requests[0].body, withBase(row.body, server.baseUrl()));
        }
    }
}

// A base address without a scheme gets "https://"; the loopback server speaks plain HTTP, so
// the call fails as a transfer and says so, instead of falling back to HTTP.
TEST_F(CloudCalls, AnAddressWithoutSchemeIsTriedOverHttps)
{
    HttpTestServer server(HttpTestServer::answer(200, "{}"));
    ASSERT_TRUE(server.start());
    // Row 3 is getToken; its request holds the address once, in baseUrl.
    const CloudRow row = cloudRows()[3];
    CallbackRecorder rec
        = run(row, withBase(row.request, "127.0.0.1:" + std::to_string(server.port())));
    ASSERT_TRUE(rec.waitFor(1, 8s));
    EXPECT_EQ(rec.at(0).code, 65301);
    EXPECT_EQ(rec.at(0).text, "request error");
}

TEST_F(CloudCalls, FailuresAsATable)
{
    // One way a call can go wrong and the answer expected for it. The rows are crossed with the
    // cloud calls, so the expectations must hold for each of them.
    struct Failure {
        const char* what;
        nlohmann::json script; // null: no server at all
        bool readableRequest;
        unsigned short code;
        std::string text; // "@REPLY@": the reply body as it came
        bool onCallerThread;
    };
    const std::string notJson = "<html>busy</html>";
    // Only a failed transfer gives an error code. A 500 status or an HTML body still counts as a
    // reply, so those rows expect code 0 and the body unchanged.
    const std::vector<Failure> failures = {
        {"no server", nullptr, true, 65301, "request error", false},
        {"silent server", {{"responses", {{{"silent", true}}}}}, true, 65301, "request error",
            false},
        {"reply that is not JSON", HttpTestServer::answer(200, notJson), true, 0, notJson, false},
        {"error status", HttpTestServer::answer(500, notJson), true, 0, notJson, false},
        {"unreadable request", HttpTestServer::answer(200, "{}"), false, 16, "", true},
    };
    for (const CloudRow& row : cloudRows()) {
        for (const Failure& f : failures) {
            SCOPED_TRACE(std::string(row.name) + ": " + f.what);
            // The silent server costs the whole 5 s time-out: one row is enough for it.
            if (std::string(f.what) == "silent server" && row.call != &CloudConfigurator::getToken)
                continue;
            // Stands when the row has no script: the call goes to loopback port 1, where no test
            // server was started.
            std::string base = "http://127.0.0.1:1";
            std::unique_ptr<HttpTestServer> server;
            if (!f.script.is_null()) {
                server = std::make_unique<HttpTestServer>(f.script);
                ASSERT_TRUE(server->start());
                base = server->baseUrl();
            }
            const std::string request
                = f.readableRequest ? withBase(row.request, base) : std::string("{not json");
            const auto started = std::chrono::steady_clock::now();
            CallbackRecorder rec = run(row, request);
            // Longer than the 5 s time-out, so the silent server's answer still arrives within the
            // wait.
            ASSERT_TRUE(rec.waitFor(1, 10s));
            EXPECT_TRUE(rec.staysAt(1, 100ms)) << "answered once";
            EXPECT_EQ(rec.at(0).code, f.code) << rec.at(0).text;
            // An empty expected text marks the unreadable request. Its message comes from the JSON
            // parser, so only the words "parse error" are looked for.
            if (!f.text.empty())
                EXPECT_EQ(rec.at(0).text, f.text);
            else
                EXPECT_NE(rec.at(0).text.find("parse error"), std::string::npos) << rec.at(0).text;
            // Comparing with the flag checks both directions: the unreadable request is answered
            // on the calling thread before any transfer starts, the other failures from a
            // different thread.
            EXPECT_EQ(rec.at(0).thread == std::this_thread::get_id(), f.onCallerThread);
            if (std::string(f.what) == "silent server") {
                EXPECT_LT(std::chrono::steady_clock::now() - started, 8s) << "the 5 s time-out";
            }
            // The unreadable row has a running server just for this check: had the call gone out,
            // the request would be recorded here.
            if (server && !f.readableRequest) {
                EXPECT_TRUE(server->requests().empty()) << "nothing sent";
            }
        }
    }
}

TEST_F(CloudCalls, AnEmptyCallbackRunsNothing)
{
    HttpTestServer server(HttpTestServer::answer(200, "{}"));
    ASSERT_TRUE(server.start());
    for (const CloudRow& row : cloudRows()) {
        SCOPED_TRACE(row.name);
        (m_module.*row.call)(withBase(row.request, server.baseUrl()), ResultCallback());
    }
    // Without a callback there is no answer to wait for, so the server's silence is the evidence.
    // One wait at the end covers the calls of all rows.
    EXPECT_FALSE(server.waitForRequests(1, 300ms));
}

} // namespace
