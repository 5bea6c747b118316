// The screen-log record against a store that refuses its write (another connection holds the
// file's write lock past the busy bound) at each step that writes it: the download's clear as it
// starts, the archive's name and size, the upload's link. The host hears 65347 once and no
// success, nothing of the refused write is stored, and the next run on the terminal is taken
// and completes. A terminal deleted at the same step is no failure: it stays deleted and the run
// ends as usual.
#include "logupload/logsdownloadandupload.h"

#include "logtestsupport.h"

#include "callbackrecorder.h"
#include "casename.h"
#include "datamanager/datamanager.h"
#include "errortext/errortext.h"
#include "heldstore.h"
#include "http/httphelper.h"
#include "httptestserver.h"
#include "sdktestenvironment.h"
#include "tempdir.h"
#include "testfiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::CallbackRecorder;
using testsupport::RecordedAnswer;

namespace {

// A refused write ends after 100 ms instead of the default two seconds.
[[maybe_unused]] const bool g_shortBusyBound
    = ::setenv("TARSIC_STORE_BUSY_TIMEOUT_MS", "100", 1) == 0;

[[maybe_unused]] testsupport::SdkTestEnvironment& g_env
    = testsupport::SdkTestEnvironment::install("logsstorefailure.log");

constexpr const char* kOldLink = "https://old.example.invalid/before.zip";

enum class Kind { Download, Upload };
enum class Spoil { StoreHeld, TerminalDeleted };

struct StepCase {
    const char* name;
    Kind kind;
    int atStatus; // the report whose arrival spoils the step; -1: before the start
    Spoil spoil;
    unsigned short finalCode;
};

const StepCase kCases[] = {
    {"DownloadStartClearNotStored", Kind::Download, -1, Spoil::StoreHeld, ERR_INSERT_DATA_FAIL},
    {"ArchiveNameAndSizeNotStored", Kind::Download, 3, Spoil::StoreHeld, ERR_INSERT_DATA_FAIL},
    {"UploadLinkNotStored", Kind::Upload, 8, Spoil::StoreHeld, ERR_INSERT_DATA_FAIL},
    {"ArchiveOfADeletedTerminal", Kind::Download, 3, Spoil::TerminalDeleted,
        ERR_TERMINAL_LOG_DOWNLOAD_FINISHED},
    {"UploadLinkOfADeletedTerminal", Kind::Upload, 8, Spoil::TerminalDeleted,
        ERR_TERMINAL_LOG_UPLOAD_FINISHED},
};

class LogsStoreRefusal : public ::testing::Test {
protected:
    void SetUp() override
    {
        logtest::setEnv("TARSIC_FTP_PASSWORD_SUFFIX", logtest::kFtpSuffix);
        static std::atomic<int> n {0};
        m_sn = "STSN" + std::to_string(::getpid()) + "x" + std::to_string(++n);
        const std::string ftpRoot = m_dir.path() + "/terminal";
        m_local = m_dir.path() + "/host";
        ASSERT_TRUE(logtest::makeFolders(m_local));
        logtest::writeFixture(ftpRoot, 2);
        m_ftp = std::make_unique<logtest::LogFtpServer>(ftpRoot, logtest::ftpPassword(m_sn));
        ASSERT_TRUE(m_ftp->start());
        ASSERT_TRUE(m_http.start());
        m_http.setScript(logtest::uploadServices(m_http.baseUrl()));
        logtest::setEnv("TARSIC_FEEDBACK_HOST", m_http.baseUrl());
        m_archive = m_dir.file("a.zip");
        testsupport::writeRandomFile(m_archive, 4096, 3);
        storeTerminalWithOldRecord();
        m_module = std::make_unique<LogsDownloadAndUpload>(
            m_requester, DataManager::getInstance(), m_httpHelper);
    }

    void TearDown() override { m_module.reset(); }

    // The terminal at the FTP server, with the record of an earlier upload.
    void storeTerminalWithOldRecord()
    {
        logtest::storeTerminal(m_sn, m_ftp->port());
        ASSERT_TRUE(DataManager::getInstance().setMapValueFromSN(m_sn,
            {{TarsicFieldName::screenLogFileName, "old"}, {TarsicFieldName::screenLogFileSize, "7"},
                {TarsicFieldName::screenLogUrl, kOldLink}, {TarsicFieldName::screenLogTime, "5"}}));
    }

    // Starts the run of the case's kind; spoil() runs as the report of status atStatus arrives.
    void start(const StepCase& c, CallbackRecorder& rec, std::function<void()> spoil = {})
    {
        auto once = std::make_shared<std::once_flag>();
        ResultCallback callback = [record = rec.callback(), spoil = std::move(spoil), once,
                                      at = c.atStatus](unsigned short code, const char* text) {
            const json report = logtest::parsed(text ? text : "");
            if (spoil && code == 0 && report.is_object() && report.value("status", -1) == at)
                std::call_once(*once, spoil);
            record(code, text);
        };
        if (c.kind == Kind::Download)
            m_module->downloadTerminalLog(
                json {{"sn", m_sn}, {"fileName", "logs-out"}, {"filePath", m_local}}.dump(),
                std::move(callback));
        else
            m_module->uploadTerminalLog(
                json {{"sn", m_sn}, {"fileName", "a.zip"}, {"filePath", m_archive}}.dump(),
                std::move(callback));
    }

    json screenLogInfo()
    {
        CallbackRecorder info;
        m_module->getScreenLogInfo(json {{"sn", m_sn}}.dump(), info.callback());
        EXPECT_EQ(info.count(), 1u);
        return info.count() == 1 ? logtest::parsed(info.at(0).text) : json();
    }

    bool terminalStored()
    {
        for (const auto& row : DataManager::getInstance().getAllDataFromSNTable())
            if (row.count("sn") && row.at("sn") == m_sn)
                return true;
        return false;
    }

    testsupport::TempDir m_dir;
    std::string m_sn;
    std::string m_local;
    std::string m_archive;
    std::unique_ptr<logtest::LogFtpServer> m_ftp;
    testsupport::HttpTestServer m_http;
    logtest::UnusedRequester m_requester;
    HttpHelper m_httpHelper;
    std::unique_ptr<LogsDownloadAndUpload> m_module;
};

class LogsStoreFailure : public LogsStoreRefusal,
                         public ::testing::WithParamInterface<StepCase> { };

// The answers once the run has ended, checking that exactly one final answer came, last.
std::vector<RecordedAnswer> answersOfRun(const CallbackRecorder& rec)
{
    EXPECT_TRUE(logtest::waitForFinal(rec, 30s));
    EXPECT_TRUE(rec.staysAt(rec.count(), 300ms));
    const std::vector<RecordedAnswer> answers = rec.all();
    EXPECT_EQ(logtest::finalIndex(answers), static_cast<int>(answers.size()) - 1);
    return answers;
}

bool gaveTheLink(const std::vector<RecordedAnswer>& answers)
{
    for (const RecordedAnswer& a : answers)
        if (a.code == 0 && logtest::parsed(a.text).contains("url"))
            return true;
    return false;
}

TEST_P(LogsStoreFailure, TheStepsWriteFailsOnceAndTheNextRunIsTaken)
{
    const StepCase& c = GetParam();
    const std::string storeFile = g_env.dir().path() + "/tarsiccore.db";
    std::unique_ptr<testsupport::HeldStore> held;
    std::function<void()> spoil;
    if (c.spoil == Spoil::StoreHeld)
        spoil = [&] { held = std::make_unique<testsupport::HeldStore>(storeFile); };
    else
        spoil = [this] {
            ASSERT_TRUE(DataManager::getInstance().write(
                "test", [&](StoreChange& change) { return change.deleteTerminal(m_sn); }));
        };

    CallbackRecorder rec;
    if (c.atStatus < 0) {
        spoil();
        start(c, rec);
    } else {
        start(c, rec, spoil);
    }
    const std::vector<RecordedAnswer> answers = answersOfRun(rec);
    ASSERT_FALSE(answers.empty());
    held.reset();
    EXPECT_EQ(answers.back().code, c.finalCode) << answers.back().text;

    const json record = screenLogInfo();
    if (c.spoil == Spoil::StoreHeld) {
        EXPECT_EQ(answers.back().text, "insert data fail");
        EXPECT_FALSE(gaveTheLink(answers));
        if (c.atStatus < 0) {
            // Refused before it began: nothing reported or fetched, the old record stays.
            EXPECT_EQ(answers.size(), 1u);
            EXPECT_FALSE(logtest::exists(m_local + "/logs-out"));
            EXPECT_EQ(record["screenLogUrl"], kOldLink);
        } else if (c.kind == Kind::Download) {
            // Cleared at the start, the new name not stored.
            EXPECT_EQ(record["screenLogFileName"], "");
            EXPECT_EQ(record["screenLogUrl"], "");
        } else {
            EXPECT_EQ(record["screenLogUrl"], kOldLink);
            EXPECT_EQ(record["screenLogTime"], 5);
        }
    } else {
        EXPECT_FALSE(terminalStored());
        EXPECT_EQ(gaveTheLink(answers), c.kind == Kind::Upload);
        EXPECT_EQ(record["screenLogUrl"], "");
        EXPECT_EQ(record["screenLogFileName"], "");
        storeTerminalWithOldRecord();
    }

    // The terminal is free: the next run of the kind is taken and stores what it answers.
    CallbackRecorder next;
    start(c, next);
    const std::vector<RecordedAnswer> nextAnswers = answersOfRun(next);
    ASSERT_FALSE(nextAnswers.empty());
    const json after = screenLogInfo();
    if (c.kind == Kind::Download) {
        EXPECT_EQ(nextAnswers.back().code, ERR_TERMINAL_LOG_DOWNLOAD_FINISHED)
            << nextAnswers.back().text;
        EXPECT_EQ(after["screenLogFileName"], "logs-out");
        EXPECT_EQ(after["screenLogUrl"], "");
        EXPECT_EQ(after["screenLogFileSize"],
            static_cast<std::int64_t>(
                testsupport::readWholeFile(m_local + "/logs-out.zip").size()));
    } else {
        EXPECT_EQ(nextAnswers.back().code, ERR_TERMINAL_LOG_UPLOAD_FINISHED)
            << nextAnswers.back().text;
        EXPECT_TRUE(gaveTheLink(nextAnswers));
        EXPECT_EQ(after["screenLogUrl"], logtest::kUploadLink);
    }
}

// A start taken behind a cancelled run clears the record once its turn has come: refused then,
// it ends with 65347 once, after the cancelled run, and lets go of the terminal.
TEST_F(LogsStoreRefusal, AStartBehindACancelledRunEndsOnceWhenItsClearIsRefused)
{
    const StepCase archive {"Archive", Kind::Download, 3, Spoil::StoreHeld, 0};
    const std::string storeFile = g_env.dir().path() + "/tarsiccore.db";
    std::unique_ptr<testsupport::HeldStore> held;
    CallbackRecorder first;
    CallbackRecorder cancelled;
    CallbackRecorder second;
    start(archive, first, [&] {
        held = std::make_unique<testsupport::HeldStore>(storeFile);
        const ResultCallback answer = cancelled.callback();
        m_module->cancelFunction(json {{"sn", m_sn}, {"type", "downLoadTerminalLog"}}.dump(),
            [&, answer](unsigned short code, const char* text) {
                answer(code, text);
                start(archive, second);
            });
    });
    const std::vector<RecordedAnswer> firstAnswers = answersOfRun(first);
    const std::vector<RecordedAnswer> secondAnswers = answersOfRun(second);
    held.reset();
    ASSERT_EQ(cancelled.count(), 1u);
    ASSERT_FALSE(firstAnswers.empty());
    EXPECT_EQ(firstAnswers.back().code, ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED);
    ASSERT_EQ(secondAnswers.size(), 1u);
    EXPECT_EQ(secondAnswers.back().code, ERR_INSERT_DATA_FAIL);
    EXPECT_LE(firstAnswers.back().at, secondAnswers.back().at) << "it waited for its turn";
    EXPECT_EQ(screenLogInfo()["screenLogUrl"], "");

    CallbackRecorder third;
    start(archive, third);
    const std::vector<RecordedAnswer> thirdAnswers = answersOfRun(third);
    ASSERT_FALSE(thirdAnswers.empty());
    EXPECT_EQ(thirdAnswers.back().code, ERR_TERMINAL_LOG_DOWNLOAD_FINISHED);
    EXPECT_EQ(screenLogInfo()["screenLogFileName"], "logs-out");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, LogsStoreFailure, ::testing::ValuesIn(kCases), testsupport::caseName);

} // namespace
