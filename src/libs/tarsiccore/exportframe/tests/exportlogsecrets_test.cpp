// What the exported functions write to the log file and to standard output (the SDK copies its
// log there) about secrets: with the SDK started under a temporary root, a blocking cloud log-in
// against the scripted HTTP server on loopback, the terminal-log record with a signed link from
// the real store, and an encryption of a plaintext. Neither copy of the log holds a secret
// value; the plain values beside them are there.
#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"

#include "callbackrecorder.h"
#include "childprocess.h"
#include "datamanager/datamanager.h"
#include "errortext/errortext.h"
#include "hostcallbacks.h"
#include "httptestserver.h"
#include "sdklogcopies.h"
#include "spdlogger/spdlogger.h"
#include "stdoutcapture.h"
#include "tarsiccoreasync/tarsiccoreasync.h"
#include "tempdir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::CallbackRecorder;

namespace {

void expectHidden(const testsupport::WrittenLog& w, const std::vector<std::string>& secrets,
    const std::vector<std::string>& plain)
{
    for (const auto& [where, text] :
        {std::pair {"log file", &w.log}, {"standard output", &w.out}}) {
        for (const std::string& secret : secrets)
            EXPECT_EQ(text->find(secret), std::string::npos)
                << secret << " in the " << where << ":\n"
                << *text;
        for (const std::string& value : plain)
            EXPECT_NE(text->find(value), std::string::npos)
                << value << " not in the " << where << ":\n"
                << *text;
    }
}

class ExportLogSecrets : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(testsupport::sdkLogCopies().root().empty()); }
};

// The one-time code of the request and the bare token of the answer stay out of both copies; the
// answer's line tells the token's length.
TEST_F(ExportLogSecrets, BlockingCloudLogInHidesTheCodeAndTheToken)
{
    const std::string token = "TOK-9f3c2a7e-CLOUD";
    testsupport::HttpTestServer server;
    ASSERT_TRUE(server.start());
    server.setScript(testsupport::HttpTestServer::answer(200,
        json {{"data", {{"token", token}}}, {"http_code", 200}, {"status", {10106001}}}.dump(),
        {{"Content-Type", "application/json"}}));
    const std::string request = json {{"type", "email"}, {"username", "plain-user@example.test"},
        {"verifyCode", "VC-482913"},
        {"node", server.baseUrl()}}.dump();
    CallbackRecorder host;
    const testsupport::WrittenLog w = testsupport::sdkLogCopies().written(
        "login", [&] { loginCumora(request.c_str(), host.callback()); });
    ASSERT_EQ(host.count(), 1u);
    EXPECT_EQ(host.at(0).code, 0);
    EXPECT_EQ(host.at(0).text, token) << "the host still gets the token";
    expectHidden(w, {token, "VC-482913"},
        {"plain-user@example.test", "(" + std::to_string(token.size()) + " bytes)"});
}

// Requests that do not parse, each with its password: the asynchronous and the blocking change of
// a terminal's password answer 16, and neither copy of the log holds the password, while the
// call's begin line tells the request's length.
struct UnparsedRequest {
    const char* name;
    std::string request;
    std::string secret;
};

class ExportLogUnparsed : public ExportLogSecrets,
                          public ::testing::WithParamInterface<UnparsedRequest> { };

TEST_P(ExportLogUnparsed, RequestIsLoggedByItsLengthOnly)
{
    const UnparsedRequest& r = GetParam();
    const std::string length
        = "(" + std::to_string(r.request.size()) + " bytes, no JSON from byte ";
    CallbackRecorder async;
    testsupport::hostTarget() = &async;
    const testsupport::WrittenLog w1 = testsupport::sdkLogCopies().written("async", [&] {
        zlChangePassWordAsync(r.request.c_str(), &testsupport::recordingCallback);
        EXPECT_TRUE(async.waitFor(1, 10s));
    });
    testsupport::hostTarget() = nullptr;
    ASSERT_EQ(async.count(), 1u) << r.name;
    EXPECT_EQ(async.at(0).code, ERR_JSON_EXCEPTION) << r.name;
    expectHidden(w1, {r.secret}, {"funcName:zlChangePassWordAsync,data:****** " + length});

    CallbackRecorder blocking;
    testsupport::hostTarget() = &blocking;
    const testsupport::WrittenLog w2 = testsupport::sdkLogCopies().written(
        "blocking", [&] { changePassWord(r.request.c_str(), &testsupport::recordingCallback); });
    testsupport::hostTarget() = nullptr;
    ASSERT_EQ(blocking.count(), 1u) << r.name;
    EXPECT_EQ(blocking.at(0).code, ERR_JSON_EXCEPTION) << r.name;
    expectHidden(w2, {r.secret}, {"begin data:****** " + length});
}

INSTANTIATE_TEST_SUITE_P(Table, ExportLogUnparsed,
    ::testing::Values(
        UnparsedRequest {"single quotes",
            "{'sn':'PLAIN1','oldPassword':'o','newPassword':'pw-SQ-4411'}", "pw-SQ-4411"},
        UnparsedRequest {"bare keys", R"({sn:"PLAIN1",oldPassword:"o",newPassword:"pw-BARE-4412"})",
            "pw-BARE-4412"},
        UnparsedRequest {"= for :",
            R"({"sn"="PLAIN1","oldPassword"="o","newPassword"="pw-EQ-4413"})", "pw-EQ-4413"},
        UnparsedRequest {"cut in the middle of the password",
            R"({"sn":"PLAIN1","oldPassword":"o","newPassword":"pw-CUT-44)", "pw-CUT"}),
    [](const ::testing::TestParamInfo<UnparsedRequest>& info) {
        return "case" + std::to_string(info.index);
    });

// A cloud reply cut inside its token: the host hears the parser's error as before; the log
// tells the reply by its length and the error without the fragment it last read, so no part of
// the token reaches either copy.
TEST_F(ExportLogSecrets, CloudReplyCutInsideItsTokenKeepsTheTokenOut)
{
    testsupport::HttpTestServer server;
    ASSERT_TRUE(server.start());
    const std::string reply = R"({"http_code":200,"status":[10106001],"data":{"token":"TOK-CUT-7e)";
    server.setScript(
        testsupport::HttpTestServer::answer(200, reply, {{"Content-Type", "application/json"}}));
    const std::string request = json {{"type", "userName"}, {"username", "plain-user@example.test"},
        {"password", "PW-CLOUD-5531"},
        {"node", server.baseUrl()}}.dump();
    CallbackRecorder host;
    const testsupport::WrittenLog w = testsupport::sdkLogCopies().written(
        "cutreply", [&] { loginCumora(request.c_str(), host.callback()); });
    ASSERT_EQ(host.count(), 1u);
    EXPECT_EQ(host.at(0).code, ERR_JSON_EXCEPTION);
    EXPECT_NE(host.at(0).text.find("last read"), std::string::npos)
        << "the host's answer stays the parser's text";
    expectHidden(w, {"TOK-CUT", "PW-CLOUD-5531"},
        {"plain-user@example.test",
            "(" + std::to_string(reply.size()) + " bytes, no JSON from byte",
            "missing closing quote"});
}

// The record's signed link reaches the host whole; the log shows it without its query.
TEST_F(ExportLogSecrets, TerminalLogRecordShowsItsLinkWithoutTheQuery)
{
    const std::string sn = "LOGSECRET1";
    const std::string link
        = "https://oss.example.test/logs/LOGSECRET1.zip?Expires=1767225600&OSSAccessKeyId=AK-"
          "5521&Signature=SIG-q8Zr";
    DataManager::getInstance().setStringWithSN(sn, TarsicFieldName::screenLogFileName, "plainlog");
    DataManager::getInstance().setStringWithSN(sn, TarsicFieldName::screenLogUrl, link);
    CallbackRecorder host;
    testsupport::hostTarget() = &host;
    const testsupport::WrittenLog w = testsupport::sdkLogCopies().written("screenlog", [&] {
        getScreenLogInfo(json {{"sn", sn}}.dump().c_str(), &testsupport::recordingCallback);
    });
    testsupport::hostTarget() = nullptr;
    ASSERT_EQ(host.count(), 1u);
    EXPECT_EQ(json::parse(host.at(0).text)["screenLogUrl"], link);
    expectHidden(w, {"AK-5521", "SIG-q8Zr", "Expires="},
        {"plainlog", "https://oss.example.test/logs/LOGSECRET1.zip?"});
}

// A request whose values hold secrets JSON's keys do not name (a link's query with its slashes
// written as \/, a fragment, a user part, text that is not JSON inside a string value) and a
// stored link that the answer carries: the begin line and the answer line are there, with the
// plain values, and no secret reaches either copy of the log.
struct HiddenInValues {
    const char* name;
    std::string note; // the request's "note" value, as JSON writes it
    std::string link; // the stored link the answer carries
    std::vector<std::string> secrets;
};

class ExportLogHiddenInValues : public ExportLogSecrets,
                                public ::testing::WithParamInterface<HiddenInValues> { };

TEST_P(ExportLogHiddenInValues, NeitherCopyHoldsTheSecretsTheCallLineDoes)
{
    const HiddenInValues& r = GetParam();
    const std::string sn = "LOGSECRET2";
    DataManager::getInstance().setStringWithSN(sn, TarsicFieldName::screenLogFileName, "plainlog");
    DataManager::getInstance().setStringWithSN(sn, TarsicFieldName::screenLogUrl, r.link);
    const std::string request = R"({"sn":")" + sn + R"(","note":)" + r.note + "}";
    ASSERT_TRUE(json::accept(request)) << request;
    CallbackRecorder host;
    testsupport::hostTarget() = &host;
    const testsupport::WrittenLog w = testsupport::sdkLogCopies().written(
        "hidden", [&] { getScreenLogInfo(request.c_str(), &testsupport::recordingCallback); });
    testsupport::hostTarget() = nullptr;
    ASSERT_EQ(host.count(), 1u) << r.name;
    EXPECT_EQ(json::parse(host.at(0).text)["screenLogUrl"], r.link) << "the host gets it whole";
    expectHidden(w, r.secrets, {"exportFuncAPI  begin data:", sn, "plainlog", "oss.example.test"});
}

INSTANTIATE_TEST_SUITE_P(Table, ExportLogHiddenInValues,
    ::testing::Values(
        HiddenInValues {"links with \\/ slashes",
            R"("https:\/\/oss.example.test\/o.zip?OSSAccessKeyId=AK-E2E-1&Signature=SIG-E2E-1")",
            R"(https:\/\/oss.example.test\/l.zip?Signature=SIG-E2E-2)",
            {"AK-E2E-1", "SIG-E2E-1", "SIG-E2E-2"}},
        HiddenInValues {"fragments and user parts", R"("https://h.test/cb#sig=SIG-E2E-3")",
            "https://admin:PW-E2E-4@oss.example.test/l.zip#sig=SIG-E2E-5",
            {"SIG-E2E-3", "PW-E2E-4", "admin:", "SIG-E2E-5"}},
        HiddenInValues {"a single-quoted text", R"("{'sn':'A','password':'PW-E2E-6'}")",
            "https://oss.example.test/l.zip", {"PW-E2E-6"}},
        HiddenInValues {"key=value", R"("user=a&password=PW-E2E-7&x=1")",
            "https://oss.example.test/l.zip", {"PW-E2E-7"}},
        HiddenInValues {"a bearer header", R"("Authorization: Bearer TOK-E2E-8")",
            "https://oss.example.test/l.zip", {"TOK-E2E-8"}}),
    [](const ::testing::TestParamInfo<HiddenInValues>& info) {
        return "case" + std::to_string(info.index);
    });

// The plaintext to encrypt is the whole request; its line tells its length.
TEST_F(ExportLogSecrets, EncryptionRequestIsLoggedByItsLength)
{
    const std::string plaintext = "RSA-PLAIN-hunter2-7731";
    CallbackRecorder host;
    const testsupport::WrittenLog w = testsupport::sdkLogCopies().written(
        "rsa", [&] { TarsicCoreAsync::zlRsaEncodeAsync(plaintext.c_str(), host.callback()); });
    ASSERT_TRUE(host.waitFor(1, 10s));
    expectHidden(w, {plaintext, "hunter2"},
        {"zlRsaEncodeAsync", "(" + std::to_string(plaintext.size()) + " bytes)"});
}

// A plaintext that reads as JSON, whose answer throws in the host: the guard's line about the
// exception tells the plaintext by its length too.
TEST_F(ExportLogSecrets, EncryptionRequestIsLoggedByItsLengthWhenTheAnswerThrows)
{
    const std::string plaintext = R"("RSA-PLAIN-thrown-8842")";
    CallbackRecorder host;
    const ResultCallback throwing = [&host](unsigned short code, const char* text) {
        host.callback()(code, text);
        throw std::runtime_error("host answer failed");
    };
    const testsupport::WrittenLog w = testsupport::sdkLogCopies().written(
        "rsathrows", [&] { TarsicCoreAsync::zlRsaEncodeAsync(plaintext.c_str(), throwing); });
    ASSERT_TRUE(host.waitFor(2, 10s)) << "the answer, then the guard's answer of the exception";
    expectHidden(w, {"RSA-PLAIN-thrown"},
        {"host answer failed", "(" + std::to_string(plaintext.size()) + " bytes)"});
}

} // namespace
