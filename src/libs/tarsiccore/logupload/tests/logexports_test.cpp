// The exported functions of the terminal-log and feedback operations, with the SDK started
// under a temporary root: which names exist and which are only statics, the two W-named
// downloads that hand UTF-8 text (and which operation each runs), the blocking loops that pass
// every progress report on the caller's thread and return after the final one, and the
// single-answer blocking forms.
#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"
#include "exporttarsiccoreasyncunicode.h"

#include "logtestsupport.h"

#include "callbackrecorder.h"
#include "coreexport.h"
#include "datamanager/datamanager.h"
#include "hostcallbacks.h"
#include "httptestserver.h"
#include "runninglogger/runninglogger.h"
#include "tarsiccore/tarsiccore.h"
#include "tempdir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::CallbackRecorder;

namespace {

using testsupport::hostTarget;
using testsupport::recordingCallback;
using testsupport::recordingCallbackW;

class LogExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        logtest::sdkRoot();
        ASSERT_TRUE(TarsicCore::getInstance().isInitialised());
        hostTarget() = &m_host;
        static std::atomic<int> n {0};
        m_sn = "EXPLOG" + std::to_string(::getpid()) + "x" + std::to_string(++n);
        m_local = m_dir.path() + "/host";
        logtest::makeFolders(m_local);
    }
    void TearDown() override { hostTarget() = nullptr; }

    void startTerminal()
    {
        const std::string root = m_dir.path() + "/terminal";
        logtest::makeFolders(root);
        m_expected = logtest::writeFixture(root, 3);
        m_ftp = std::make_unique<logtest::LogFtpServer>(root, logtest::ftpPassword(m_sn));
        ASSERT_TRUE(m_ftp->start());
        logtest::storeTerminal(m_sn, m_ftp->port());
    }

    std::string request(const std::string& name) const
    {
        return json {{"sn", m_sn}, {"fileName", name}, {"filePath", m_local}}.dump();
    }

    testsupport::TempDir m_dir;
    CallbackRecorder m_host;
    std::string m_sn;
    std::string m_local;
    std::map<std::string, std::string> m_expected;
    std::unique_ptr<logtest::LogFtpServer> m_ftp;
};

TEST_F(LogExports, TheExportedNamesAreExactlyTheListedForms)
{
    for (const char* name :
        {"zlCancelFunctionAsync", "zlCancelFunctionAsyncW", "cancelFunction", "zlCheckNetworkAsync",
            "zlCheckNetworkAsyncW", "checkNetwork", "zlDownloadTerminalAllLog",
            "zlDownloadTerminalAllLogAsyncW", "zlDownloadTerminalLogAsync",
            "zlDownloadTerminalLogAsyncW", "downloadTerminalLog", "zlDownloadTerminalPlayLog",
            "zlDownloadTerminalPlayLogAsyncW", "getScreenLogInfo", "zlUploadTerminalLogAsync",
            "zlUploadTerminalLogAsyncW", "uploadTerminalLog", "zlUploadFeedBackFileStateAsync",
            "zlUploadFeedBackFileStateAsyncW", "uploadFeedBackFileState",
            "zlUploadFeedbackInfoAsync", "zlUploadFeedbackInfoAsyncW", "uploadFeedbackInfo"})
        EXPECT_NE(testsupport::exported(name), nullptr) << name;
    for (const char* name : {"zlDownloadTerminalAllLogAsync", "zlDownloadTerminalPlayLogAsync",
             "downloadTerminalAllLog", "downloadTerminalPlayLog", "zlGetScreenLogInfoAsync",
             "zlGetRunningLogPathAsync", "getRunningLogPath"})
        EXPECT_EQ(testsupport::exported(name), nullptr) << name;
    // The modules the exports reach, and the running-log module that none reaches.
    EXPECT_NE(TarsicCore::getLogUpload(), nullptr);
    EXPECT_NE(TarsicCore::getFeedbackInfo(), nullptr);
    EXPECT_NE(TarsicCore::getRunningLogger(), nullptr);
}

// zlDownloadTerminalAllLog copies (501); zlDownloadTerminalAllLogAsyncW with the same request
// copies and packs (65381), both with UTF-8 text.
TEST_F(LogExports, TheTwoAllLogExportsRunDifferentOperations)
{
    startTerminal();
    zlDownloadTerminalAllLog(request("plain").c_str(), &recordingCallback);
    ASSERT_TRUE(logtest::waitForFinal(m_host, 30s));
    EXPECT_EQ(m_host.all().back().code, 501);
    EXPECT_FALSE(logtest::exists(m_local + "/plain.zip"));

    CallbackRecorder wide;
    hostTarget() = &wide;
    zlDownloadTerminalAllLogAsyncW(request("wide").c_str(), &recordingCallback);
    ASSERT_TRUE(logtest::waitForFinal(wide, 30s));
    EXPECT_EQ(wide.all().back().code, 65381);
    EXPECT_TRUE(logtest::exists(m_local + "/wide.zip"));

    CallbackRecorder play;
    hostTarget() = &play;
    zlDownloadTerminalPlayLogAsyncW(request("play").c_str(), &recordingCallback);
    ASSERT_TRUE(logtest::waitForFinal(play, 30s));
    EXPECT_EQ(play.all().back().code, 65381);
    EXPECT_EQ(play.all().back().text, m_local + "/play/play_log");
    EXPECT_EQ(logtest::filesBelow(m_local + "/play"), m_expected);
}

// The blocking download passes every report with code 0 on the caller's thread as it comes and
// returns after the final one.
TEST_F(LogExports, TheBlockingDownloadPassesEveryReportAndReturnsAfterTheFinalOne)
{
    startTerminal();
    downloadTerminalLog(request("blocking").c_str(), &recordingCallback);
    const auto answers = m_host.all();
    std::string seen;
    for (const auto& a : answers)
        seen += std::to_string(a.code) + " " + a.text + "\n";
    // How many progress reports come depends on how fast the files arrive; the first and the
    // final one always do.
    ASSERT_GE(answers.size(), 2u) << seen;
    for (const auto& a : answers)
        EXPECT_EQ(a.thread, std::this_thread::get_id());
    EXPECT_EQ(answers.front().text, R"({"m_curBytes":0,"m_totalBytes":0,"status":0})");
    EXPECT_EQ(answers.back().code, 65381);
    EXPECT_EQ(logtest::finalIndex(answers), static_cast<int>(answers.size()) - 1);
    EXPECT_TRUE(m_host.staysAt(answers.size(), 300ms));

    // The screen-log record, blocking only.
    CallbackRecorder info;
    hostTarget() = &info;
    getScreenLogInfo(json {{"sn", m_sn}}.dump().c_str(), &recordingCallback);
    ASSERT_EQ(info.count(), 1u);
    EXPECT_EQ(info.at(0).thread, std::this_thread::get_id());
    const json record = logtest::parsed(info.at(0).text);
    EXPECT_EQ(record["screenLogFileName"], "blocking");
    EXPECT_GT(record["screenLogFileSize"].get<std::int64_t>(), 0);
    EXPECT_EQ(record["screenLogUrl"], "");
}

// A refusal ends the blocking loops at once.
TEST_F(LogExports, TheBlockingLoopsEndAtTheFirstOtherCode)
{
    downloadTerminalLog(request("../x").c_str(), &recordingCallback);
    ASSERT_EQ(m_host.count(), 1u);
    EXPECT_EQ(m_host.at(0).code, 65390);
    logtest::setEnv("TARSIC_FEEDBACK_HOST",
        "http://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()));
    uploadTerminalLog(
        json {{"sn", m_sn}, {"fileName", "a.zip"}, {"filePath", m_local + "/a.zip"}}.dump().c_str(),
        &recordingCallback);
    ASSERT_EQ(m_host.count(), 2u);
    EXPECT_EQ(m_host.at(1).code, 65382);
}

TEST_F(LogExports, SingleAnswerFormsAnswerOnceOnTheCallersThread)
{
    struct Case {
        const char* name;
        std::function<void()> call;
        unsigned short code;
        std::string text;
    };
    const std::string cancelRequest = R"({"sn":"","type":"downLoadTerminalLog"})";
    const std::vector<Case> cases = {
        {"cancelFunction", [&] { cancelFunction(cancelRequest.c_str(), &recordingCallback); }, 0,
            "Success"},
        {"zlCancelFunctionAsync",
            [&] { zlCancelFunctionAsync(cancelRequest.c_str(), &recordingCallback); }, 0,
            "Success"},
        {"zlCancelFunctionAsyncW",
            [&] { zlCancelFunctionAsyncW(cancelRequest.c_str(), &recordingCallbackW); }, 0,
            "Success"},
        {"checkNetwork", [] { checkNetwork("1", &recordingCallback); }, 0, "success"},
        {"zlCheckNetworkAsyncW", [] { zlCheckNetworkAsyncW("1", &recordingCallbackW); }, 0,
            "success"},
        {"uploadFeedBackFileState",
            [] { uploadFeedBackFileState(R"({"state":true})", &recordingCallback); }, 0, "Success"},
        {"zlUploadFeedBackFileStateAsync",
            [] { zlUploadFeedBackFileStateAsync(R"({"state":true})", &recordingCallback); }, 0,
            "Success"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallbackRecorder rec;
        hostTarget() = &rec;
        c.call();
        ASSERT_EQ(rec.count(), 1u);
        EXPECT_EQ(rec.at(0).code, c.code);
        EXPECT_EQ(rec.at(0).text, c.text);
        EXPECT_EQ(rec.at(0).thread, std::this_thread::get_id());
    }
}

TEST_F(LogExports, TheBlockingFeedbackReturnsWithTheServicesReply)
{
    testsupport::HttpTestServer server;
    ASSERT_TRUE(server.start());
    const std::string reply = R"({"logid":"1","status":0,"data":"ok"})";
    server.setScript({{"responses",
        json::array({{{"path", "/app/getToken"},
                         {"body", R"({"logid":"1","status":0,"data":{"token":"t","expire":1}})"}},
            {{"path", "/app/getOssUploadAuthInfo"},
                {"body",
                    R"({"status":0,"data":{"accessid":"a","host":"","policy":"p","signature":"s","expire":1,"callback":"c","dir":"d"}})"}},
            {{"path", "/app/feedback"}, {"body", reply}}})}});
    logtest::setEnv("TARSIC_FEEDBACK_HOST", server.baseUrl());
    uploadFeedbackInfo(R"({"sn":"FB","description":"d"})", &recordingCallback);
    ASSERT_EQ(m_host.count(), 1u);
    EXPECT_EQ(m_host.at(0).code, 0);
    EXPECT_EQ(m_host.at(0).text, reply);
    EXPECT_EQ(server.requests().size(), 3u);
}

} // namespace
