// The stops and cancels across the modules, as one table: a row per stop and per phase of the
// run it meets (no run, the run's early part before its bytes move, while they move, the
// clean-up after an earlier stop). In every row the stop's answer comes once and where the
// stop answers (on the caller's thread before the call returns, or later from the stopped run's
// thread), a start made inside that answer is taken and ends with its own final answer, and the
// stopped run's final answer comes once, with the stop's code. A second table makes the host's
// blocking start inside the stopped run's progress report (right after the stop, or inside the
// answer of a stop made from that report): it returns with its own final answer well inside its
// bound, and the stopped run still answers once.
#include "../../logupload/tests/logtestsupport.h"
#include "../../programeditor/tests/transferterminal.h"
#include "../../updatehelper/tests/updatetestsupport.h"

#include "callbackrecorder.h"
#include "casename.h"
#include "ftptestserver.h"
#include "httptestserver.h"
#include "sdktestenvironment.h"
#include "simulatorlink.h"
#include "tempdir.h"
#include "terminalsimulator.h"
#include "testfiles.h"
#include "waituntil.h"

#include "datamanager/datamanager.h"
#include "ftp/ftpclient.h"
#include "http/httphelper.h"
#include "layouttemplates/layouttemplates.h"
#include "logupload/logsdownloadandupload.h"
#include "programeditor/programeditor.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/tcphelper.h"
#include "updatehelper/updatehelper.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using json = nlohmann::json;
using testsupport::CallbackRecorder;
using testsupport::RecordedAnswer;
using testsupport::SimAnswer;
using testsupport::SimFrame;
namespace fs = std::filesystem;

namespace {

testsupport::SdkTestEnvironment& g_env = testsupport::SdkTestEnvironment::install("stops.log");

DataManager& store()
{
    return DataManager::getInstance();
}

enum class Phase { Idle, Early, Running, CleanUp };

// Where a stop answers when it meets a run: on the caller's thread before it returns, or later
// from the stopped run's thread (and when it meets none, always before it returns).
enum class Where { BeforeReturn, Later };

// The stop's answer and the stopped run's final one: the stop first (at once, or later just
// before the run's end, from its thread), or the run first (the stop later, from its thread).
enum class Order { None, StopFirst, RunFirst };

// A module, its peer and a run to stop. start() may be called from inside a stop's answer.
class Fixture {
public:
    virtual ~Fixture() = default;
    virtual void setUp(Phase phase) = 0;
    virtual void start(ResultCallback answer) = 0;
    // Waits until the run has reached the phase.
    virtual bool reach(Phase phase, const CallbackRecorder& run) = 0;
    virtual void stop(ResultCallback answer) = 0;
    // The peer answers in full again, for the start made inside the stop's answer.
    virtual void settle() { }
    virtual bool isFinal(const RecordedAnswer& a) const = 0;
    virtual int doneCode() const = 0; // the final code of a run that went through
    virtual int stoppedCode() const = 0;
    virtual std::string stoppedText() const { return {}; }
    // A progress report of a running run.
    virtual bool isReport(const RecordedAnswer& a) const { return !isFinal(a); }
    // The final code of a start made inside the stopped run's report right after the stop.
    virtual int startInTheReportCode() const { return doneCode(); }
};

std::vector<RecordedAnswer> finalsOf(const Fixture& f, const CallbackRecorder& rec)
{
    std::vector<RecordedAnswer> out;
    for (const RecordedAnswer& a : rec.all())
        if (f.isFinal(a))
            out.push_back(a);
    return out;
}

// ---- program transfer: the simulator for the commands, a slow FTP server for the storage ----

class TransferFixture : public Fixture {
public:
    TransferFixture()
    {
        static std::atomic<int> n {0};
        TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
        m_sn = "STOPS" + std::to_string(::getpid()) + "N" + std::to_string(++n);
        m_sim.setScript([this](const SimFrame& req) { return answer(req); });
    }

    void setUp(Phase phase) override
    {
        fs::create_directories(m_ftpRoot);
        m_server = std::make_unique<testsupport::FtpTestServer>(
            m_ftpRoot, TarsicCommon().getFtpPassword(m_sn));
        m_server->setUploadRateLimit(1024 * 1024);
        // Within the stall bound: only a stop or the editor's end ends the clean-up's wait.
        if (phase == Phase::CleanUp)
            m_server->setLateDelete(25);
        ASSERT_TRUE(m_server->start());
        store().setStringWithSN(m_sn, TarsicFieldName::ip, "127.0.0.1");
        store().setIntWithSN(m_sn, TarsicFieldName::ftpPort, m_server->port());
        m_requester = testsupport::loopbackRequester(m_sim.port());
        ASSERT_NO_FATAL_FAILURE(testsupport::logInAt(*m_requester, m_sn));
        m_editor = std::make_unique<ProgramEditor>(*m_requester, store(), m_ftp);
        LayoutTemplates::setSystemTplInfo(store(), LayoutTemplates::defaultDocument());
        const std::int64_t id = transfertest::makeProgramFolder(*m_editor, m_out);
        ASSERT_GE(id, 0);
        m_program = m_out + "/program" + std::to_string(id);
        fs::create_directories(m_media);
        // Seconds of upload, so that a stop lands during the put; the next run's is small.
        testsupport::writeRandomFile(m_media + "/big.mp4", 3 << 20, 3);
        testsupport::writeRandomFile(m_media + "/small.mp4", 64 * 1024, 4);
        m_silentAsk = phase == Phase::Early;
    }

    SimAnswer answer(const SimFrame& req)
    {
        if (req.what == 30 && req.requestAction() == 9) {
            if (m_silentAsk)
                return SimAnswer::none();
            return SimAnswer::reply(req, 0, transfertest::folders());
        }
        return SimAnswer::reply(req, 0, "{}");
    }

    // The first run sends the big medium, every later one the small.
    void start(ResultCallback answer) override
    {
        const std::string medium = m_media + (m_starts++ == 0 ? "/big.mp4" : "/small.mp4");
        m_editor->startTransferProgram(
            json {{"sn", m_sn}, {"programName", "p"}, {"deviceIdentifier", "dev"}, {"iconPath", ""},
                {"iconName", ""},
                {"sendProgramFilePaths",
                    {{"programPath", m_program}, {"mediasPath", {{medium, ""}}}}}}
                .dump(),
            std::move(answer));
    }

    bool reach(Phase phase, const CallbackRecorder& run) override
    {
        if (phase == Phase::Early)
            return m_sim.waitForRequests(1, 10s);
        const bool uploading = run.waitForAnswer(
            [](const RecordedAnswer& a) {
                return a.code == ERR_MEDIA_UPLOADING
                    && json::parse(a.text)["m_curBytes"].get<std::int64_t>() > 0;
            },
            20s);
        if (!uploading || phase == Phase::Running)
            return uploading;
        // An earlier stop, whose put's clean-up then waits for the terminal's late removal.
        CallbackRecorder first;
        stop(first.callback());
        EXPECT_EQ(first.count(), 1u) << "the first stop answered before its call returned";
        return testsupport::waitUntil([&] { return m_server->deletingLate(); }, 15s);
    }

    void stop(ResultCallback answer) override
    {
        m_editor->stopProgramTransfer(
            json {{"sn", m_sn}, {"programName", "p"}}.dump(), std::move(answer));
    }
    void settle() override { m_silentAsk = false; }
    bool isFinal(const RecordedAnswer& a) const override { return a.code != ERR_MEDIA_UPLOADING; }
    bool isReport(const RecordedAnswer& a) const override
    {
        return a.code == ERR_MEDIA_UPLOADING
            && json::parse(a.text)["m_curBytes"].get<std::int64_t>() > 0;
    }
    int doneCode() const override { return 0; }
    int stoppedCode() const override { return 2062; }

private:
    testsupport::TempDir m_dir;
    std::string m_ftpRoot = m_dir.file("ftp");
    std::string m_out = m_dir.file("out");
    std::string m_media = m_dir.file("media");
    std::string m_program;
    std::string m_sn;
    std::atomic<bool> m_silentAsk {false};
    std::atomic<int> m_starts {0};
    testsupport::TerminalSimulator m_sim {{"127.0.0.1", 0}};
    std::unique_ptr<testsupport::FtpTestServer> m_server;
    FtpClient m_ftp;
    std::unique_ptr<TarsicRequester> m_requester;
    std::unique_ptr<ProgramEditor> m_editor;
};

// ---- log download: the terminal's FTP server, slowed while a run copies ----

std::string newLogSn()
{
    static std::atomic<int> n {0};
    return "STL" + std::to_string(::getpid()) + "x" + std::to_string(++n);
}

class LogDownloadFixture : public Fixture {
public:
    void setUp(Phase phase) override
    {
        m_local = m_dir.path() + "/host";
        ASSERT_TRUE(logtest::makeFolders(m_local));
        ASSERT_TRUE(logtest::makeFolders(m_root));
        logtest::writeFixture(m_root, 3, 32 * 1024);
        // Slow while a run copies, so that the cancel lands during the copy.
        m_server = std::make_unique<logtest::LogFtpServer>(
            m_root, logtest::ftpPassword(m_sn), phase == Phase::Running ? 16 * 1024 : 0);
        ASSERT_TRUE(m_server->start());
        logtest::storeTerminal(m_sn, m_server->port());
        TarsicCoreCommon::setTerminalStates(m_sn, TCP_MODE_COMMAND, LoginedBySelf);
        m_module = std::make_unique<LogsDownloadAndUpload>(m_requester, store(), m_http);
    }
    void start(ResultCallback answer) override
    {
        const std::string name = "dl" + std::to_string(m_starts++);
        m_module->downloadTerminalLog(
            json {{"sn", m_sn}, {"fileName", name}, {"filePath", m_local}}.dump(),
            std::move(answer));
    }
    bool reach(Phase, const CallbackRecorder& run) override
    {
        return run.waitForAnswer(
            [](const RecordedAnswer& a) {
                return a.code == 0 && logtest::parsed(a.text).value("status", -1) == 1;
            },
            10s);
    }
    void stop(ResultCallback answer) override
    {
        m_module->cancelFunction(
            json {{"sn", m_sn}, {"type", "downLoadTerminalLog"}}.dump(), std::move(answer));
    }
    // The next run copies from a fast server of the same files (the stopped run keeps its own).
    void settle() override
    {
        if (m_fast)
            return;
        m_fast = std::make_unique<logtest::LogFtpServer>(m_root, logtest::ftpPassword(m_sn));
        EXPECT_TRUE(m_fast->start());
        logtest::storeTerminal(m_sn, m_fast->port());
    }
    bool isFinal(const RecordedAnswer& a) const override { return a.code != 0; }
    // The watcher's reports while the files are copied.
    bool isReport(const RecordedAnswer& a) const override
    {
        return a.code == 0 && logtest::parsed(a.text).value("status", -1) == 1;
    }
    int doneCode() const override { return 65381; }
    int stoppedCode() const override { return 65380; }

private:
    testsupport::TempDir m_dir;
    logtest::UnusedRequester m_requester;
    HttpHelper m_http;
    std::unique_ptr<logtest::LogFtpServer> m_server;
    std::unique_ptr<logtest::LogFtpServer> m_fast;
    std::string m_sn = newLogSn();
    std::string m_root = m_dir.path() + "/" + m_sn;
    std::string m_local;
    std::atomic<int> m_starts {0};
    std::unique_ptr<LogsDownloadAndUpload> m_module;
};

// The download's first report (it has begun), made before the run's threads exist.
class LogDownloadFirstReportFixture : public LogDownloadFixture {
public:
    bool isReport(const RecordedAnswer& a) const override
    {
        return a.code == 0 && logtest::parsed(a.text).value("status", -1) == 0;
    }
};

// ---- log upload: the feedback service and the object storage over HTTP ----

class LogUploadFixture : public Fixture {
public:
    void setUp(Phase phase) override
    {
        ASSERT_TRUE(m_server.start());
        logtest::setEnv("TARSIC_FEEDBACK_HOST", m_server.baseUrl());
        m_file = m_dir.file("a.zip");
        testsupport::writeRandomFile(m_file, 64 * 1024, 3);
        m_module = std::make_unique<LogsDownloadAndUpload>(m_requester, store(), m_http);
        script(phase == Phase::Early ? 1.0 : 0, phase == Phase::Running ? 5.0 : 0);
        m_server.clearRequests();
    }
    // The token reply waits tokenDelay seconds, the storage post storageDelay.
    void script(double tokenDelay, double storageDelay)
    {
        const std::string base = m_server.baseUrl();
        const json token = {{"logid", "1"}, {"status", 0}, {"errmsg", ""},
            {"data", {{"token", "tok"}, {"expire", 3600}}}};
        const json auth = {{"logid", "2"}, {"status", 0}, {"errmsg", ""},
            {"data",
                {{"accessid", "AID"}, {"host", base + "/store"}, {"policy", "P"},
                    {"signature", "S"}, {"expire", 100}, {"callback", "C"}, {"dir", "logs"}}}};
        const json link
            = {{"logid", "3"}, {"status", 0}, {"data", "https://files.example.invalid/x"}};
        m_server.setScript({{"responses",
            json::array({{{"path", "/app/getToken"}, {"body", token.dump()}, {"delay", tokenDelay}},
                {{"path", "/app/getOssUploadAuthInfo"}, {"body", auth.dump()}},
                {{"path", "/store"}, {"body", ""}, {"delay", storageDelay}},
                {{"path", "/app/getOssLinkInfo"}, {"body", link.dump()}}})}});
    }
    void start(ResultCallback answer) override
    {
        m_module->uploadTerminalLog(
            json {{"sn", m_sn}, {"fileName", "a.zip"}, {"filePath", m_file}}.dump(),
            std::move(answer));
    }
    // Early: the token is asked for; running: the storage post has begun.
    bool reach(Phase phase, const CallbackRecorder&) override
    {
        return m_server.waitForRequests(phase == Phase::Early ? 1 : 3, 10s);
    }
    void stop(ResultCallback answer) override
    {
        m_module->cancelFunction(
            json {{"sn", m_sn}, {"type", "upLoadTeminalLog"}}.dump(), std::move(answer));
    }
    void settle() override { script(0, 0); }
    bool isFinal(const RecordedAnswer& a) const override { return a.code != 0; }
    int doneCode() const override { return 65387; }
    int stoppedCode() const override { return 65384; }

private:
    testsupport::HttpTestServer m_server;
    logtest::UnusedRequester m_requester;
    HttpHelper m_http;
    testsupport::TempDir m_dir;
    std::string m_sn = newLogSn();
    std::string m_file;
    std::unique_ptr<LogsDownloadAndUpload> m_module;
};

// ---- update: a terminal of two channels and its FTP server ----

bool isUpdateFinal(const RecordedAnswer& a)
{
    return !updatetest::isProgress(a) && a.code != ERR_UPDATEPACKAGE_TRANSPORT;
}

class UpdateFixture : public Fixture {
public:
    UpdateFixture()
    {
        TcpHelperOptions options;
        options.heartbeatInterval = 1h;
        options.connectTimeoutMs = 2000;
        m_tcp = std::make_unique<TarsicRequester>(std::make_unique<TcpHelper>(options));
    }
    ~UpdateFixture() override { m_module.reset(); }

    void setUp(Phase phase) override
    {
        TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
        // Before the verification's reply (which the early phase holds back), or with a
        // firmware that takes the package without it, so that the bytes move at once.
        const bool verifies = phase == Phase::Early;
        m_t = updatetest::makeTerminal(m_dir.path(), logtest::kFtpSuffix,
            verifies ? R"({"mainVersion":"1.5.0"})" : R"({"mainVersion":"1.3.9"})",
            2 * 1024 * 1024);
        if (phase == Phase::CleanUp) {
            // Within the stall bound: only a stop or the module's end ends the removal's wait.
            m_t->ftp->stop();
            m_t->ftp->setLateDelete(25);
            ASSERT_TRUE(m_t->ftp->start());
            store().setMapValueFromSN(
                m_t->sn, {{TarsicFieldName::syssetFtpPort, std::to_string(m_t->ftp->port())}});
        }
        if (verifies) {
            m_t->channel0.setScript([](const SimFrame& req) {
                if (req.requestAction() == 19)
                    return SimAnswer::none();
                return updatetest::terminalAnswer(req);
            });
        }
        ASSERT_NO_FATAL_FAILURE(updatetest::logIn(*m_tcp, *m_t));
        m_module = std::make_unique<UpdateHelper>(*m_tcp, store(), m_ftp, m_http);
        m_payload = phase == Phase::Early ? 64 * 1024 : 8 * 1024 * 1024;
    }
    // Each run its own package; the first of the size of its phase, the later ones small.
    void start(ResultCallback answer) override
    {
        const std::string path = m_dir.file("run" + std::to_string(m_starts++) + ".tupak");
        static const std::string standard = updatetest::kDescription;
        updatetest::makePackage(path, &standard, m_starts == 1 ? m_payload : 64 * 1024);
        m_module->updateOS(updatetest::updateRequest(*m_t, path), std::move(answer));
    }
    bool reach(Phase phase, const CallbackRecorder& run) override
    {
        if (phase == Phase::Early)
            return m_t->channel0.waitForRequests(1, 10s);
        if (!updatetest::waitForUploading(run, 20s))
            return false;
        if (phase == Phase::Running)
            return true;
        // An earlier stop, whose half package's removal then waits for the late terminal.
        CallbackRecorder first;
        stop(first.callback());
        return testsupport::waitUntil([&] { return m_t->ftp->deletingLate(); }, 15s);
    }
    void stop(ResultCallback answer) override
    {
        m_module->stopCurrentUpdateTask(json {{"sn", m_t->sn}}.dump(), std::move(answer));
    }
    void settle() override { m_t->channel0.setScript(updatetest::terminalAnswer); }
    bool isFinal(const RecordedAnswer& a) const override { return isUpdateFinal(a); }
    bool isReport(const RecordedAnswer& a) const override
    {
        return a.code == ERR_UPDATEPACKAGE_UPLOADING
            && json::parse(a.text).value("bytesSent", std::int64_t {0}) > 0;
    }
    int doneCode() const override { return 0; }
    int stoppedCode() const override { return 0; }
    // The stopped run holds its slot until it has answered the stop: the start is refused.
    int startInTheReportCode() const override { return ERR_UPDATE_RUNNING; }
    std::string stoppedText() const override { return "stop update"; }

private:
    testsupport::TempDir m_dir;
    FtpClient m_ftp;
    HttpHelper m_http;
    std::unique_ptr<TarsicRequester> m_tcp;
    std::unique_ptr<updatetest::Terminal> m_t;
    std::unique_ptr<UpdateHelper> m_module;
    std::size_t m_payload = 64 * 1024;
    std::atomic<int> m_starts {0};
};

// ---- online download: a package over HTTP ----

class OnlineDownloadFixture : public Fixture {
public:
    void setUp(Phase phase) override
    {
        ASSERT_TRUE(m_server.start());
        m_served = m_dir.file("served.bin");
        testsupport::writeRandomFile(m_served, 256 * 1024, 5);
        m_md5 = testsupport::md5OfFile(m_served);
        m_tcp = std::make_unique<TarsicRequester>(std::make_unique<TcpHelper>());
        m_module = std::make_unique<UpdateHelper>(*m_tcp, store(), m_ftp, m_http);
        serve(phase == Phase::Running);
        m_server.clearRequests();
    }
    // The package at /pkg, or a server that reads the request and never answers.
    void serve(bool silent)
    {
        json entry = {{"path", "/pkg"}, {"status", 200}, {"body_file", m_served}};
        if (silent)
            entry = {{"path", "/pkg"}, {"silent", true}};
        m_server.setScript({{"responses", json::array({entry})}});
    }
    void start(ResultCallback answer) override
    {
        const std::string address = m_dir.file("pkg" + std::to_string(m_starts++) + ".tupak");
        m_module->downloadUpgradeFile(
            json {{"url", m_server.baseUrl() + "/pkg"}, {"address", address}, {"md5", m_md5}}
                .dump(),
            std::move(answer));
    }
    bool reach(Phase, const CallbackRecorder&) override { return m_server.waitForRequests(1, 10s); }
    void stop(ResultCallback answer) override
    {
        m_module->stopDownloadUpgradeFile("", std::move(answer));
    }
    void settle() override { serve(false); }
    bool isFinal(const RecordedAnswer& a) const override
    {
        return a.code != ERR_ONLINE_PACKAGE_DOWNLOADING;
    }
    int doneCode() const override { return 0; }
    int stoppedCode() const override { return ERR_PACKAGE_DOWNLOAD_STOPPED; }

private:
    testsupport::HttpTestServer m_server;
    testsupport::TempDir m_dir;
    std::unique_ptr<TarsicRequester> m_tcp;
    FtpClient m_ftp;
    HttpHelper m_http;
    std::unique_ptr<UpdateHelper> m_module;
    std::string m_served;
    std::string m_md5;
    std::atomic<int> m_starts {0};
};

// ---- the table ----

struct Row {
    std::string name;
    std::function<std::unique_ptr<Fixture>()> make;
    Phase phase = Phase::Idle;
    Where where = Where::BeforeReturn; // when the stop meets a run
    Order order = Order::None; // of a later answer and the stopped run's final one
};

template <class F> std::function<std::unique_ptr<Fixture>()> make()
{
    return [] { return std::make_unique<F>(); };
}

// What the stop's answer saw, shared with the answer (which may outlive a failed case).
struct StopState {
    CallbackRecorder stop;
    CallbackRecorder next;
    std::atomic<bool> returned {false};
    std::atomic<bool> beforeReturn {false};
    std::atomic<bool> closing {false};
    Fixture* fixture = nullptr;
};

void runRow(const Row& row)
{
    // The terminals' FTP passwords of these tests, and an internet probe on loopback.
    logtest::setEnv("TARSIC_FTP_PASSWORD_SUFFIX", logtest::kFtpSuffix);
    logtest::setEnv("TARSIC_INTERNET_PROBE_HOST", "localhost");
    std::unique_ptr<Fixture> fixture = row.make();
    ASSERT_NO_FATAL_FAILURE(fixture->setUp(row.phase));
    CallbackRecorder run;
    if (row.phase != Phase::Idle) {
        fixture->start(run.callback());
        ASSERT_TRUE(fixture->reach(row.phase, run)) << "the run never reached its phase";
        ASSERT_TRUE(finalsOf(*fixture, run).empty()) << "the run ended before the stop";
    }
    auto state = std::make_shared<StopState>();
    state->fixture = fixture.get();
    // However the case ends, an answer still to come starts nothing on a fixture going away.
    const std::shared_ptr<void> closing(nullptr, [state](void*) { state->closing = true; });
    const std::thread::id caller = std::this_thread::get_id();
    fixture->stop([state, record = state->stop.callback()](unsigned short code, const char* text) {
        record(code, text);
        state->beforeReturn = !state->returned;
        if (state->closing)
            return;
        state->fixture->settle();
        state->fixture->start(state->next.callback());
    });
    state->returned = true;

    const bool atOnce = row.phase == Phase::Idle || row.where == Where::BeforeReturn;
    if (atOnce) {
        ASSERT_EQ(state->stop.count(), 1u) << "no answer before the call returned";
        EXPECT_TRUE(state->beforeReturn);
        EXPECT_EQ(state->stop.at(0).thread, caller);
    }
    ASSERT_TRUE(state->stop.waitFor(1, 15s)) << "the stop never answered";
    EXPECT_EQ(state->stop.at(0).code, 0);
    EXPECT_EQ(state->stop.at(0).text, "Success");
    if (!atOnce) {
        EXPECT_NE(state->stop.at(0).thread, caller) << "answered on the caller's thread";
    }

    if (row.phase != Phase::Idle) {
        ASSERT_TRUE(
            run.waitForAnswer([&](const RecordedAnswer& a) { return fixture->isFinal(a); }, 15s))
            << "the stopped run never answered finally";
        const std::vector<RecordedAnswer> stopped = finalsOf(*fixture, run);
        ASSERT_EQ(stopped.size(), 1u);
        EXPECT_EQ(stopped[0].code, fixture->stoppedCode()) << stopped[0].text;
        if (!fixture->stoppedText().empty()) {
            EXPECT_EQ(stopped[0].text, fixture->stoppedText());
        }
        const RecordedAnswer answer = state->stop.at(0);
        if (row.order == Order::StopFirst) {
            EXPECT_LE(answer.at, stopped[0].at) << "the stopped run answered first";
        }
        if (row.order == Order::RunFirst) {
            EXPECT_LE(stopped[0].at, answer.at) << "the stop answered first";
        }
        if (row.order != Order::None && !atOnce) {
            EXPECT_EQ(answer.thread, stopped[0].thread) << "not from the stopped run's thread";
        }
    }

    // The start made inside the answer was taken and went through.
    const CallbackRecorder& next = state->next;
    ASSERT_TRUE(
        next.waitForAnswer([&](const RecordedAnswer& a) { return fixture->isFinal(a); }, 30s))
        << "the start made inside the stop's answer never ended";
    const std::vector<RecordedAnswer> nextFinals = finalsOf(*fixture, next);
    ASSERT_EQ(nextFinals.size(), 1u);
    EXPECT_EQ(nextFinals[0].code, fixture->doneCode()) << nextFinals[0].text;

    // Nothing further from either run or from the stop.
    EXPECT_TRUE(next.staysAt(next.count(), 300ms));
    EXPECT_TRUE(run.staysAt(run.count(), 0ms));
    EXPECT_EQ(finalsOf(*fixture, run).size(), row.phase == Phase::Idle ? 0u : 1u);
    EXPECT_EQ(state->stop.count(), 1u) << "the stop answered more than once";
}

std::vector<Row> table()
{
    const auto row = [](std::string name, std::function<std::unique_ptr<Fixture>()> m, Phase p,
                         Where w = Where::BeforeReturn, Order o = Order::None) {
        return Row {std::move(name), std::move(m), p, w, o};
    };
    const Where later = Where::Later;
    const Order stopFirst = Order::StopFirst;
    return {row("StopProgramTransfer_Idle", make<TransferFixture>(), Phase::Idle),
        row("StopProgramTransfer_WhileAsking", make<TransferFixture>(), Phase::Early,
            Where::BeforeReturn, stopFirst),
        row("StopProgramTransfer_WhileUploading", make<TransferFixture>(), Phase::Running,
            Where::BeforeReturn, stopFirst),
        row("StopProgramTransfer_DuringTheCleanUp", make<TransferFixture>(), Phase::CleanUp,
            Where::BeforeReturn, stopFirst),
        row("CancelLogDownload_Idle", make<LogDownloadFixture>(), Phase::Idle),
        row("CancelLogDownload_WhileCopying", make<LogDownloadFixture>(), Phase::Running),
        row("CancelLogUpload_Idle", make<LogUploadFixture>(), Phase::Idle),
        row("CancelLogUpload_WhileToken", make<LogUploadFixture>(), Phase::Early),
        row("CancelLogUpload_WhileStoragePost", make<LogUploadFixture>(), Phase::Running),
        row("StopCurrentUpdateTask_Idle", make<UpdateFixture>(), Phase::Idle),
        row("StopCurrentUpdateTask_WhileVerifying", make<UpdateFixture>(), Phase::Early, later,
            stopFirst),
        row("StopCurrentUpdateTask_WhileUploading", make<UpdateFixture>(), Phase::Running, later,
            stopFirst),
        row("StopCurrentUpdateTask_DuringTheCleanUp", make<UpdateFixture>(), Phase::CleanUp, later,
            stopFirst),
        row("StopDownloadUpgradeFile_Idle", make<OnlineDownloadFixture>(), Phase::Idle),
        row("StopDownloadUpgradeFile_WhileDownloading", make<OnlineDownloadFixture>(),
            Phase::Running, later, Order::RunFirst)};
}

class Stops : public ::testing::TestWithParam<Row> { };

TEST_P(Stops, AnswerWhereTheyShouldOnceAndAStartInTheAnswerIsTaken)
{
    runRow(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, Stops, ::testing::ValuesIn(table()), testsupport::caseName);

// ---- blocking starts inside the stopped run's report ----

// Where the host makes its blocking start: inside the running run's report, right after its
// stop, or inside the answer of a stop made from that report.
enum class Inside { Report, StopAnswer };

struct InsideRow {
    std::string name;
    std::function<std::unique_ptr<Fixture>()> make;
    Inside inside = Inside::Report;
};

// Shared with the callbacks, which may outlive a failed case.
struct InsideState {
    CallbackRecorder stop;
    CallbackRecorder next;
    std::atomic<bool> reached {false}; // a report has made the stop
    std::atomic<bool> closing {false};
    std::atomic<bool> nextEnded {false};
    std::atomic<long long> tookMs {-1};
    Fixture* fixture = nullptr;
    Inside inside = Inside::Report;
};

// The blocking form of a start, as the host's blocking exports make it: the call returns with
// the run's final answer, or after its bound.
void blockingStart(InsideState& s)
{
    const auto began = std::chrono::steady_clock::now();
    s.fixture->settle();
    s.fixture->start(s.next.callback());
    s.nextEnded = s.next.waitForAnswer(
        [&s](const RecordedAnswer& a) { return s.fixture->isFinal(a); }, 10s);
    s.tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - began)
                   .count();
}

void runInside(const InsideRow& row)
{
    logtest::setEnv("TARSIC_FTP_PASSWORD_SUFFIX", logtest::kFtpSuffix);
    logtest::setEnv("TARSIC_INTERNET_PROBE_HOST", "localhost");
    std::unique_ptr<Fixture> fixture = row.make();
    ASSERT_NO_FATAL_FAILURE(fixture->setUp(Phase::Running));
    auto state = std::make_shared<InsideState>();
    state->fixture = fixture.get();
    state->inside = row.inside;
    const std::shared_ptr<void> closing(nullptr, [state](void*) { state->closing = true; });
    CallbackRecorder run;
    fixture->start([state, record = run.callback()](unsigned short code, const char* text) {
        record(code, text);
        RecordedAnswer a;
        a.code = code;
        a.text = text ? text : "";
        if (state->closing || !state->fixture->isReport(a) || state->reached.exchange(true))
            return;
        if (state->inside == Inside::Report) {
            state->fixture->stop(state->stop.callback());
            blockingStart(*state);
            return;
        }
        state->fixture->stop(
            [state, stopped = state->stop.callback()](unsigned short c, const char* t) {
                stopped(c, t);
                if (!state->closing)
                    blockingStart(*state);
            });
    });

    ASSERT_TRUE(testsupport::waitUntil([&] { return state->reached.load(); }, 20s))
        << "no report came";
    ASSERT_TRUE(testsupport::waitUntil([&] { return state->tookMs >= 0; }, 30s))
        << "the blocking start never returned";
    EXPECT_TRUE(state->nextEnded) << "the blocking start returned without its final answer";
    EXPECT_LT(state->tookMs, 10000) << "the blocking start waited out its bound";
    const std::vector<RecordedAnswer> nextFinals = finalsOf(*fixture, state->next);
    ASSERT_EQ(nextFinals.size(), 1u);
    const int expected
        = row.inside == Inside::Report ? fixture->startInTheReportCode() : fixture->doneCode();
    EXPECT_EQ(nextFinals[0].code, expected) << nextFinals[0].text;

    ASSERT_TRUE(state->stop.waitFor(1, 15s)) << "the stop never answered";
    EXPECT_EQ(state->stop.at(0).code, 0);
    ASSERT_TRUE(
        run.waitForAnswer([&](const RecordedAnswer& a) { return fixture->isFinal(a); }, 15s))
        << "the stopped run never answered finally";
    EXPECT_TRUE(state->next.staysAt(state->next.count(), 300ms));
    const std::vector<RecordedAnswer> stopped = finalsOf(*fixture, run);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].code, fixture->stoppedCode()) << stopped[0].text;
    EXPECT_EQ(state->stop.count(), 1u) << "the stop answered more than once";
    EXPECT_EQ(finalsOf(*fixture, state->next).size(), 1u);
}

std::vector<InsideRow> insideTable()
{
    std::vector<InsideRow> rows;
    const auto both
        = [&rows](const std::string& name, const std::function<std::unique_ptr<Fixture>()>& m) {
              rows.push_back({name + "_BlockingStartInTheReport", m, Inside::Report});
              rows.push_back({name + "_BlockingStartInTheStopsAnswer", m, Inside::StopAnswer});
          };
    both("StopProgramTransfer", make<TransferFixture>());
    both("CancelLogDownload", make<LogDownloadFixture>());
    both("CancelLogDownloadInItsFirstReport", make<LogDownloadFirstReportFixture>());
    both("CancelLogUpload", make<LogUploadFixture>());
    both("StopCurrentUpdateTask", make<UpdateFixture>());
    both("StopDownloadUpgradeFile", make<OnlineDownloadFixture>());
    return rows;
}

class StopsInsideReports : public ::testing::TestWithParam<InsideRow> { };

TEST_P(StopsInsideReports, ABlockingStartReturnsWithItsOwnAnswerAndTheStoppedRunAnswersOnce)
{
    runInside(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Table, StopsInsideReports, ::testing::ValuesIn(insideTable()), testsupport::caseName);

} // namespace
