// The terminal log download against a real FTP server holding a terminal's five log folders:
// the files that arrive and where, the reports and their order, the archive (opened again with
// QuaZip), cancelling, a terminal lost or an FTP server gone mid-way, hostile names in the
// listing or the request, an archive that cannot be written, and a second run for the same
// terminal.
#include "logupload/logsdownloadandupload.h"

#include "logtestsupport.h"

#include "callbackrecorder.h"
#include "datamanager/datamanager.h"
#include "errortext/errortext.h"
#include "ftptestserver.h"
#include "http/httphelper.h"
#include "sdktestenvironment.h"
#include "sidefile/sidefile.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tempdir.h"
#include "testfiles.h"
#include "waituntil.h"
#include "ziparchive.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ownthreads/faultpoint.h"

#include <filesystem>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testsupport::CallbackRecorder;
using testsupport::RecordedAnswer;

namespace {

using testsupport::archiveEntries;

[[maybe_unused]] testsupport::SdkTestEnvironment& g_env
    = testsupport::SdkTestEnvironment::install("logsdownload.log");

class LogsDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        logtest::setEnv("TARSIC_FTP_PASSWORD_SUFFIX", logtest::kFtpSuffix);
        static std::atomic<int> n {0};
        m_sn = "LOGSN" + std::to_string(::getpid()) + "x" + std::to_string(++n);
        m_ftpRoot = m_dir.path() + "/terminal";
        m_local = m_dir.path() + "/host";
        logtest::makeFolders(m_ftpRoot);
        logtest::makeFolders(m_local);
        m_module = std::make_unique<LogsDownloadAndUpload>(
            m_requester, DataManager::getInstance(), m_http);
    }

    void TearDown() override { m_module.reset(); }

    // Starts the terminal's FTP server and tells the store where it is.
    void startServer(int rate = 0, std::vector<std::string> extra = {})
    {
        m_server = std::make_unique<logtest::LogFtpServer>(
            m_ftpRoot, logtest::ftpPassword(m_sn), rate, std::move(extra));
        ASSERT_TRUE(m_server->start());
        logtest::storeTerminal(m_sn, m_server->port());
    }

    std::string request(const std::string& fileName = "logs-out") const
    {
        return nlohmann::json {{"sn", m_sn}, {"fileName", fileName}, {"filePath", m_local}}.dump();
    }

    CallbackRecorder cancel(const std::string& type)
    {
        CallbackRecorder rec;
        m_module->cancelFunction(
            nlohmann::json {{"sn", m_sn}, {"type", type}}.dump(), rec.callback());
        return rec;
    }

    testsupport::TempDir m_dir;
    std::string m_sn;
    std::string m_ftpRoot;
    std::string m_local;
    logtest::UnusedRequester m_requester;
    HttpHelper m_http;
    std::unique_ptr<logtest::LogFtpServer> m_server;
    std::unique_ptr<LogsDownloadAndUpload> m_module;
};

// Checks the progress reports before the final one: the first is status 0 with 0/0, then
// status 1 with rising counts up to the total, then (for archives) 3 and 5.
void expectProgressSequence(
    const std::vector<RecordedAnswer>& answers, int finalAt, std::int64_t total, bool archive)
{
    ASSERT_GE(finalAt, 1);
    EXPECT_EQ(answers[0].code, 0);
    EXPECT_EQ(answers[0].text, R"({"m_curBytes":0,"m_totalBytes":0,"status":0})");
    std::int64_t last = 0;
    int i = 1;
    for (; i < finalAt; ++i) {
        const nlohmann::json p = logtest::parsed(answers[i].text);
        ASSERT_TRUE(p.is_object()) << answers[i].text;
        if (p["status"] != 1)
            break;
        EXPECT_GT(p["m_curBytes"].get<std::int64_t>(), last);
        EXPECT_LE(p["m_curBytes"].get<std::int64_t>(), total);
        EXPECT_EQ(p["m_totalBytes"].get<std::int64_t>(), total);
        last = p["m_curBytes"];
    }
    if (!archive) {
        EXPECT_EQ(i, finalAt);
        return;
    }
    ASSERT_EQ(i + 2, finalAt);
    EXPECT_EQ(answers[i].text, R"({"m_curBytes":0,"m_totalBytes":0,"status":3})");
    const nlohmann::json made = logtest::parsed(answers[i + 1].text);
    EXPECT_EQ(made["status"], 5);
    EXPECT_EQ(made["m_curBytes"], made["m_totalBytes"]);
}

TEST_F(LogsDownload, EveryFileArrivesUnderItsFolderAndTheArchiveHoldsThemAll)
{
    const auto expected = logtest::writeFixture(m_ftpRoot, 6);
    std::int64_t total = 0;
    for (const auto& file : expected)
        total += static_cast<std::int64_t>(file.second.size());
    startServer();

    CallbackRecorder rec;
    m_module->downloadTerminalLog(request(), rec.callback());
    ASSERT_TRUE(logtest::waitForFinal(rec, 30s));
    EXPECT_TRUE(rec.staysAt(rec.count(), 400ms));
    const auto answers = rec.all();
    const int finalAt = logtest::finalIndex(answers);
    ASSERT_EQ(finalAt, static_cast<int>(answers.size()) - 1);
    expectProgressSequence(answers, finalAt, total, true);
    EXPECT_EQ(answers[finalAt].code, 65381);
    EXPECT_EQ(answers[finalAt].text, "download termianl log finished");

    const std::string folder = m_local + "/logs-out";
    EXPECT_EQ(logtest::filesBelow(folder), expected);
    const std::string archive = folder + ".zip";
    EXPECT_EQ(testsupport::archiveEntries(archive), expected);
    EXPECT_EQ(
        testsupport::filesIn(m_local), (std::vector<std::string> {"logs-out", "logs-out.zip"}));
    const nlohmann::json made = logtest::parsed(answers[finalAt - 1].text);
    EXPECT_EQ(made["m_curBytes"].get<std::int64_t>(),
        static_cast<std::int64_t>(testsupport::readWholeFile(archive).size()));

    // The screen-log record: archive name and size, no link yet.
    CallbackRecorder info;
    m_module->getScreenLogInfo(nlohmann::json {{"sn", m_sn}}.dump(), info.callback());
    ASSERT_EQ(info.count(), 1u);
    EXPECT_EQ(info.at(0).code, 0);
    EXPECT_EQ(info.at(0).text,
        nlohmann::json(
            {{"screenLogFileName", "logs-out"}, {"screenLogFileSize", made["m_curBytes"]},
                {"screenLogTime", 0}, {"screenLogUrl", ""}})
            .dump());
}

// The three downloads copy the same files and end differently.
TEST_F(LogsDownload, EachDownloadOperationEndsWithItsOwnReport)
{
    const auto expected = logtest::writeFixture(m_ftpRoot, 2);
    std::int64_t total = 0;
    for (const auto& file : expected)
        total += static_cast<std::int64_t>(file.second.size());
    startServer();
    using Operation = void (LogsDownloadAndUpload::*)(const std::string&, ResultCallback);
    struct Case {
        const char* name;
        Operation operation;
        unsigned short code;
        std::string text;
        bool archive;
    };
    const std::string totalText
        = nlohmann::json {{"m_curBytes", total}, {"m_totalBytes", total}, {"status", 2}}.dump();
    const std::vector<Case> cases = {
        {"all", &LogsDownloadAndUpload::downloadTerminalAllLog, 501, totalText, false},
        {"play", &LogsDownloadAndUpload::downloadTerminalPlayLog, 65381, m_local + "/play/play_log",
            false},
        {"archive", &LogsDownloadAndUpload::downloadTerminalLog, 65381,
            "download termianl log finished", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallbackRecorder rec;
        (m_module.get()->*c.operation)(request(c.name), rec.callback());
        ASSERT_TRUE(logtest::waitForFinal(rec, 30s));
        const auto answers = rec.all();
        const int finalAt = logtest::finalIndex(answers);
        expectProgressSequence(answers, finalAt, total, c.archive);
        EXPECT_EQ(answers[finalAt].code, c.code);
        EXPECT_EQ(answers[finalAt].text, c.text);
        EXPECT_EQ(logtest::filesBelow(m_local + "/" + c.name), expected);
        EXPECT_EQ(logtest::exists(m_local + "/" + std::string(c.name) + ".zip"), c.archive);
    }
}

TEST_F(LogsDownload, EmptyFoldersGiveNoSubfoldersAndAnArchiveOfTheEmptyFolder)
{
    for (const auto& folder : logtest::folders())
        logtest::makeFolders(m_ftpRoot + "/" + folder.first);
    startServer();
    CallbackRecorder all;
    m_module->downloadTerminalAllLog(request("empty"), all.callback());
    ASSERT_TRUE(logtest::waitForFinal(all, 20s));
    ASSERT_EQ(all.count(), 2u);
    EXPECT_EQ(all.at(0).text, R"({"m_curBytes":0,"m_totalBytes":0,"status":0})");
    EXPECT_EQ(all.at(1).code, 501);
    EXPECT_EQ(all.at(1).text, R"({"m_curBytes":0,"m_totalBytes":0,"status":2})");
    EXPECT_TRUE(testsupport::filesIn(m_local + "/empty").empty());

    CallbackRecorder packed;
    m_module->downloadTerminalLog(request("empty2"), packed.callback());
    ASSERT_TRUE(logtest::waitForFinal(packed, 20s));
    EXPECT_EQ(packed.all().back().code, 65381);
    EXPECT_TRUE(logtest::exists(m_local + "/empty2.zip"));
    EXPECT_TRUE(testsupport::archiveEntries(m_local + "/empty2.zip").empty());
}

// The cancel answers on the caller's thread before it returns; a download started inside that
// answer is taken, not refused as running: it waits for the cancelled run to let go and ends
// with its own final report, the cancelled run with 65380, each once.
TEST_F(LogsDownload, ADownloadStartedInsideTheCancelsAnswerIsTaken)
{
    logtest::writeFixture(m_ftpRoot, 3, 32 * 1024);
    startServer(8 * 1024);
    CallbackRecorder first;
    m_module->downloadTerminalAllLog(request("one"), first.callback());
    ASSERT_TRUE(first.waitFor(2, 10s)); // the start and the first progress
    CallbackRecorder answer;
    CallbackRecorder second;
    const ResultCallback recordAnswer = answer.callback();
    m_module->cancelFunction(nlohmann::json {{"sn", m_sn}, {"type", "downLoadTerminalLog"}}.dump(),
        [&, recordAnswer](unsigned short code, const char* text) {
            recordAnswer(code, text);
            m_module->downloadTerminalAllLog(request("two"), second.callback());
        });
    ASSERT_EQ(answer.count(), 1u) << "answered before the call returned";
    EXPECT_EQ(answer.at(0).code, 0);
    EXPECT_EQ(answer.at(0).thread, std::this_thread::get_id());
    ASSERT_TRUE(logtest::waitForFinal(first, 10s));
    EXPECT_EQ(first.all().back().code, 65380);
    // The second run is slow too: it is cancelled in turn once it copies.
    ASSERT_TRUE(second.waitFor(2, 20s));
    EXPECT_NE(second.at(0).code, 65389) << "refused as running";
    EXPECT_EQ(second.at(0).code, 0);
    EXPECT_LE(first.all().back().at, second.at(0).at) << "it waited for the cancelled run";
    cancel("downLoadTerminalLog");
    ASSERT_TRUE(logtest::waitForFinal(second, 10s));
    EXPECT_EQ(second.all().back().code, 65380);
    EXPECT_TRUE(first.staysAt(first.count(), 300ms));
    EXPECT_TRUE(second.staysAt(second.count(), 0ms));
    EXPECT_EQ(answer.count(), 1u);
}

// Cancelling while files are copied ends the run with 65380 at once, whatever file it is at;
// nothing follows, no archive is made and no partial file stands under a final name.
TEST_F(LogsDownload, CancelDuringTheCopyEndsWith65380AndNothingFollows)
{
    // The server's throttle works per file: files of several seconds each.
    logtest::writeFixture(m_ftpRoot, 3, 32 * 1024);
    startServer(8 * 1024);
    CallbackRecorder rec;
    m_module->downloadTerminalLog(request(), rec.callback());
    ASSERT_TRUE(rec.waitFor(2, 10s)); // the start and the first progress
    CallbackRecorder answer = cancel("downLoadTerminalLog");
    ASSERT_EQ(answer.count(), 1u);
    EXPECT_EQ(answer.at(0).code, 0);
    EXPECT_EQ(answer.at(0).text, "Success");
    ASSERT_TRUE(logtest::waitForFinal(rec, 5s));
    const auto answers = rec.all();
    EXPECT_EQ(answers.back().code, 65380);
    EXPECT_EQ(answers.back().text, "cancel termianllog progress");
    EXPECT_TRUE(rec.staysAt(answers.size(), 800ms));
    EXPECT_FALSE(logtest::exists(m_local + "/logs-out.zip"));
    for (const auto& file : logtest::filesBelow(m_local + "/logs-out"))
        EXPECT_EQ(file.first.find(".part"), std::string::npos) << file.first;
    // The terminal is free for the next run.
    CallbackRecorder again;
    m_module->downloadTerminalAllLog(request("again"), again.callback());
    ASSERT_TRUE(again.waitFor(1, 5s));
    EXPECT_EQ(again.at(0).code, 0);
    cancel("downLoadTerminalLog");
    ASSERT_TRUE(logtest::waitForFinal(again, 10s));
}

TEST_F(LogsDownload, CancelWhileTheArchiveIsMadeLeavesNoArchive)
{
    // Incompressible data takes the packer a while.
    logtest::writeFixture(m_ftpRoot, 1, 6 * 1024 * 1024);
    startServer();
    CallbackRecorder rec;
    std::atomic<bool> cancelled {false};
    ResultCallback host = [&](unsigned short code, const char* text) {
        rec.callback()(code, text);
        if (code == 0 && logtest::parsed(text).value("status", -1) == 3
            && !cancelled.exchange(true))
            m_module->cancelFunction(
                nlohmann::json {{"sn", m_sn}, {"type", "downLoadTerminalLog"}}.dump(), nullptr);
    };
    m_module->downloadTerminalLog(request(), host);
    ASSERT_TRUE(logtest::waitForFinal(rec, 60s));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(rec.all().back().code, 65380);
    EXPECT_EQ(testsupport::filesIn(m_local), (std::vector<std::string> {"logs-out"}));
    // The record was not filled.
    CallbackRecorder info;
    m_module->getScreenLogInfo(nlohmann::json {{"sn", m_sn}}.dump(), info.callback());
    EXPECT_EQ(logtest::parsed(info.at(0).text)["screenLogFileName"], "");
}

// A terminal that leaves the logged-in state, or whose FTP server goes, ends the run with one
// final report; the worker stops and nothing follows it.
TEST_F(LogsDownload, ATerminalLostMidWayEndsTheRunOnceAndStopsItsWorker)
{
    logtest::writeFixture(m_ftpRoot, 4, 32 * 1024);
    struct Case {
        const char* name;
        bool stateLost; // else the FTP server is stopped
    };
    for (const Case& c : {Case {"state", true}, Case {"server", false}}) {
        SCOPED_TRACE(c.name);
        startServer(8 * 1024);
        TarsicCoreCommon::setTerminalStates(m_sn, TCP_MODE_COMMAND, LoginedBySelf);
        CallbackRecorder rec;
        m_module->downloadTerminalLog(request(c.name), rec.callback());
        ASSERT_TRUE(rec.waitFor(2, 10s));
        if (c.stateLost)
            TarsicCoreCommon::setTerminalStates(m_sn, TCP_MODE_COMMAND, NotConnected);
        else
            m_server->stop();
        ASSERT_TRUE(logtest::waitForFinal(rec, 10s));
        const RecordedAnswer last = rec.all().back();
        if (c.stateLost) {
            EXPECT_EQ(last.code, 65350);
            EXPECT_EQ(last.text, "not logined");
        } else {
            EXPECT_GT(last.code, 2020);
            EXPECT_LT(last.code, 2120);
        }
        EXPECT_TRUE(rec.staysAt(rec.count(), 1500ms));
        EXPECT_FALSE(logtest::exists(m_local + "/" + std::string(c.name) + ".zip"));
        m_server->stop();
        TarsicCoreCommon::setTerminalStates(m_sn, TCP_MODE_COMMAND, LoginedBySelf);
    }
}

TEST_F(LogsDownload, ASecondRunForTheSameTerminalIsRefusedWhileOneRuns)
{
    logtest::writeFixture(m_ftpRoot, 2, 64 * 1024);
    startServer(128 * 1024);
    CallbackRecorder first;
    m_module->downloadTerminalAllLog(request("one"), first.callback());
    ASSERT_TRUE(first.waitFor(1, 10s));
    for (auto op : {&LogsDownloadAndUpload::downloadTerminalAllLog,
             &LogsDownloadAndUpload::downloadTerminalLog,
             &LogsDownloadAndUpload::downloadTerminalPlayLog}) {
        CallbackRecorder second;
        (m_module.get()->*op)(request("two"), second.callback());
        ASSERT_EQ(second.count(), 1u);
        EXPECT_EQ(second.at(0).code, 65389);
        EXPECT_EQ(second.at(0).thread, std::this_thread::get_id());
    }
    EXPECT_FALSE(logtest::exists(m_local + "/two"));
    ASSERT_TRUE(logtest::waitForFinal(first, 30s));
    EXPECT_EQ(first.all().back().code, 501);
}

// A throw on the download's worker ends the run with one final failure and frees the terminal:
// the next download of its logs is taken and ends with its own report.
TEST_F(LogsDownload, AThrowOnTheWorkerGivesOneFailureAndTheNextStartIsTaken)
{
    logtest::writeFixture(m_ftpRoot, 2);
    startServer();
    faultpoint::setHook([](const char* name) {
        if (std::string(name) == "LogsDownloadAndUpload worker")
            throw std::runtime_error("a fault on the worker");
    });
    CallbackRecorder first;
    m_module->downloadTerminalLog(request("one"), first.callback());
    const bool ended = logtest::waitForFinal(first, 30s);
    faultpoint::setHook({});
    ASSERT_TRUE(ended);
    EXPECT_EQ(first.all().back().code, 1) << first.all().back().text;
    EXPECT_TRUE(first.staysAt(first.count(), 700ms)) << "no report after the final answer";

    CallbackRecorder second;
    m_module->downloadTerminalLog(request("two"), second.callback());
    ASSERT_TRUE(logtest::waitForFinal(second, 30s));
    EXPECT_EQ(second.all().back().code, 65381) << second.all().back().text;
}

// Names that would lead outside the host's folder, from the terminal's listing (a link to an
// absolute path, injected lines) or in the request: refused with 65390 before anything is
// written, and named in the text.
TEST_F(LogsDownload, HostileNamesAreRefusedAndNothingIsWritten)
{
    logtest::writeFixture(m_ftpRoot, 1);
    const std::vector<std::string> listed
        = {"../escape.log", "..", "sub\\..\\..\\x.log", "C:evil.log"};
    for (const std::string& name : listed) {
        SCOPED_TRACE(name);
        startServer(0, {name});
        CallbackRecorder rec;
        m_module->downloadTerminalAllLog(request("hostile"), rec.callback());
        ASSERT_TRUE(logtest::waitForFinal(rec, 10s));
        ASSERT_EQ(rec.count(), 1u);
        EXPECT_EQ(rec.at(0).code, 65390);
        EXPECT_NE(rec.at(0).text.find(name), std::string::npos) << rec.at(0).text;
        EXPECT_TRUE(logtest::filesBelow(m_local).empty());
        EXPECT_FALSE(logtest::exists(m_dir.path() + "/escape.log"));
        m_server->stop();
    }
    // A link on the terminal to an absolute path is listed as "name -> /target".
    ASSERT_EQ(::symlink("/etc/hostname",
                  (m_ftpRoot + "/sdcard/quil/tarsic_terminal/play_log/link.log").c_str()),
        0);
    startServer();
    CallbackRecorder link;
    m_module->downloadTerminalAllLog(request("hostile"), link.callback());
    ASSERT_TRUE(logtest::waitForFinal(link, 10s));
    EXPECT_EQ(link.all().back().code, 65390);
    EXPECT_TRUE(logtest::filesBelow(m_local).empty());

    for (const char* fileName : {"", ".", "..", "../up", "a/b", "/abs"}) {
        SCOPED_TRACE(fileName);
        CallbackRecorder rec;
        m_module->downloadTerminalLog(request(fileName), rec.callback());
        ASSERT_EQ(rec.count(), 1u);
        EXPECT_EQ(rec.at(0).code, 65390);
    }
    EXPECT_TRUE(logtest::filesBelow(m_local).empty());
}

TEST_F(LogsDownload, AnArchiveThatCannotBeWrittenEndsWithAClearCode)
{
    logtest::writeFixture(m_ftpRoot, 1);
    startServer();
    ASSERT_TRUE(logtest::makeFolders(m_local + "/blocked.zip"));
    CallbackRecorder rec;
    m_module->downloadTerminalLog(request("blocked"), rec.callback());
    ASSERT_TRUE(logtest::waitForFinal(rec, 20s));
    EXPECT_EQ(rec.all().back().code, 65391);
    EXPECT_FALSE(rec.all().back().text.empty());
    EXPECT_EQ(::rmdir((m_local + "/blocked.zip").c_str()), 0);
    EXPECT_FALSE(logtest::exists(m_local + "/blocked.zip"));
    for (const std::string& name : testsupport::filesIn(m_local))
        EXPECT_FALSE(SideFile::isSideName(name)) << name;
}

TEST_F(LogsDownload, RefusalsBeforeAnythingIsFetched)
{
    logtest::writeFixture(m_ftpRoot, 1);
    // No server: the FTP connection is refused.
    logtest::storeTerminal(m_sn, testsupport::closedLoopbackPort());
    CallbackRecorder refused;
    m_module->downloadTerminalAllLog(request(), refused.callback());
    ASSERT_EQ(refused.count(), 1u);
    EXPECT_EQ(refused.at(0).code, 2027);
    EXPECT_EQ(refused.at(0).text, "ftp connect failed");

    // A known terminal that is not logged in.
    TarsicCoreCommon::setTerminalStates(m_sn, TCP_MODE_COMMAND, IsConnectedButUnLogined);
    CallbackRecorder notLogged;
    m_module->downloadTerminalAllLog(request(), notLogged.callback());
    ASSERT_EQ(notLogged.count(), 1u);
    EXPECT_EQ(notLogged.at(0).code, 65350);
    EXPECT_EQ(notLogged.at(0).text, "not logined");

    // A parent folder that cannot be made (a file stands in its way).
    testsupport::writeRandomFile(m_dir.path() + "/plainfile", 10, 1);
    CallbackRecorder noDir;
    m_module->downloadTerminalAllLog(nlohmann::json {{"sn", "other"}, {"fileName", "x"},
                                         {"filePath", m_dir.path() + "/plainfile"}}
                                         .dump(),
        noDir.callback());
    ASSERT_EQ(noDir.count(), 1u);
    EXPECT_EQ(noDir.at(0).code, 65388);
    EXPECT_EQ(noDir.at(0).text, "create log dir error");

    for (const char* text :
        {"", "not json", "{}", R"({"sn":1,"fileName":"a","filePath":"/tmp"})"}) {
        CallbackRecorder rec;
        m_module->downloadTerminalAllLog(text, rec.callback());
        ASSERT_EQ(rec.count(), 1u) << text;
        EXPECT_EQ(rec.at(0).code, 16) << text;
    }
    EXPECT_TRUE(logtest::filesBelow(m_local).empty());
}

TEST_F(LogsDownload, CancelAndTheNetworkCheckAnswerAtOnce)
{
    for (const char* type : {"downLoadTerminalLog", "upLoadTeminalLog", "uploadTerminalLog", ""}) {
        CallbackRecorder rec = cancel(type);
        ASSERT_EQ(rec.count(), 1u);
        EXPECT_EQ(rec.at(0).code, 0);
        EXPECT_EQ(rec.at(0).text, "Success");
    }
    struct Case {
        const char* probeHost;
        const char* request;
        unsigned short code;
        const char* text;
    };
    for (const Case& c :
        {Case {"localhost", "1", 0, "success"}, Case {"probe.tarsic.invalid", "1", 1111, "error"},
            Case {"localhost", "0", 222, "http error"}}) {
        SCOPED_TRACE(c.request);
        logtest::setEnv("TARSIC_INTERNET_PROBE_HOST", c.probeHost);
        logtest::setEnv("TARSIC_FEEDBACK_HOST",
            "http://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()));
        CallbackRecorder rec;
        m_module->checkNetwork(c.request, rec.callback());
        ASSERT_EQ(rec.count(), 1u);
        EXPECT_EQ(rec.at(0).code, c.code);
        EXPECT_EQ(rec.at(0).text, c.text);
    }
}

} // namespace

// A terminal whose FTP data connections never come up, or that stops after half a log file,
// ends the download within the FTP bound with one final answer, and neither the log file nor
// the archive stands under its name.
TEST_F(LogsDownload, AStalledTerminalEndsTheDownloadWithinTheFtpBound)
{
    const testsupport::SmallFtpBounds bounds; // 1000 ms to connect or accept, 1500 ms of stall
    const std::size_t size = 16u << 20;
    logtest::writeFixture(m_ftpRoot, 1, size);
    for (const testsupport::FtpStallCase& row : bounds.stallCases(size)) {
        SCOPED_TRACE(row.name);
        bounds.useFor(row.noData);
        // The one test FTP server, with the knob of the row.
        testsupport::FtpTestServer server(m_ftpRoot, logtest::ftpPassword(m_sn));
        server.setNoData(row.noData);
        server.setStallAfter(row.stallAfter);
        ASSERT_TRUE(server.start());
        logtest::storeTerminal(m_sn, server.port());
        const std::string name = std::string("stalled-") + (row.noData ? "a" : "b");
        CallbackRecorder rec;
        auto start = std::chrono::steady_clock::now();
        m_module->downloadTerminalLog(request(name), rec.callback());
        // A stall's bound runs from the moment the server stops moving bytes.
        if (row.stallAfter >= 0) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return server.stalled(); }, 30s));
            start = std::chrono::steady_clock::now();
        }
        ASSERT_TRUE(logtest::waitForFinal(rec, 30s));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, row.bound + testsupport::SmallFtpBounds::slack)
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        EXPECT_TRUE(rec.staysAt(rec.count(), 500ms));
        const auto answers = rec.all();
        const int finalAt = logtest::finalIndex(answers);
        ASSERT_EQ(finalAt, static_cast<int>(answers.size()) - 1);
        EXPECT_EQ(answers[finalAt].code, ERR_CURL_OPERATION_TIMEDOUT) << answers[finalAt].text;
        // The first file stalled: no file at all (neither whole nor a side file) below the
        // run's folder, and no archive.
        EXPECT_FALSE(fs::exists(m_local + "/" + name + ".zip"));
        std::size_t files = 0;
        if (fs::exists(m_local + "/" + name))
            for (const auto& e : fs::recursive_directory_iterator(m_local + "/" + name))
                files += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 0u);
    }
}

// A terminal that confirms each log file after the command bound but within the stall bound
// gives every file whole, with reports that never pass their total; one that confirms past the
// stall bound ends the download with one final answer within that bound.
TEST_F(LogsDownload, ALateConfirmationIsAwaitedUpToTheStallBound)
{
    const auto bounds = testsupport::SmallFtpBounds::forLateConfirmations();
    const auto expected = logtest::writeFixture(m_ftpRoot, 1, 100000);
    std::int64_t total = 0;
    for (const auto& file : expected)
        total += static_cast<std::int64_t>(file.second.size());
    for (const testsupport::FtpLateConfirmCase& row : bounds.lateConfirmCases()) {
        SCOPED_TRACE(row.name);
        testsupport::FtpTestServer server(m_ftpRoot, logtest::ftpPassword(m_sn));
        server.setLateConfirm(row.delaySeconds);
        ASSERT_TRUE(server.start());
        logtest::storeTerminal(m_sn, server.port());
        const std::string name = row.succeeds ? "late-a" : "late-b";
        CallbackRecorder rec;
        m_module->downloadTerminalLog(request(name), rec.callback());
        const bool late = testsupport::waitUntil([&] { return server.confirmingLate(); }, 30s);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(logtest::waitForFinal(rec, 90s));
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(late);
        EXPECT_TRUE(rec.staysAt(rec.count(), 500ms));
        const auto answers = rec.all();
        const int finalAt = logtest::finalIndex(answers);
        ASSERT_EQ(finalAt, static_cast<int>(answers.size()) - 1);
        if (row.succeeds) {
            expectProgressSequence(answers, finalAt, total, true);
            EXPECT_EQ(answers[finalAt].code, 65381) << answers[finalAt].text;
            EXPECT_EQ(logtest::filesBelow(m_local + "/" + name), expected);
        } else {
            EXPECT_EQ(answers[finalAt].code, ERR_CURL_OPERATION_TIMEDOUT) << answers[finalAt].text;
            EXPECT_LT(took, row.bound + testsupport::SmallFtpBounds::slack)
                << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
            EXPECT_FALSE(fs::exists(m_local + "/" + name + ".zip"));
        }
    }
}
