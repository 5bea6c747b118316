// Ends of life across the modules that answer a host from threads of their own. One table: a
// row per module (a small fixture that starts a run against its peer: the terminal simulator,
// an FTP or HTTP test server), a cell per kind of answer the run gives on the module's threads
// or per phase of the run, and both forms of the end: the C++ host releases the module, the C
// host calls zlInit. Inside an answer the end runs on the module's own thread; in a phase it
// runs on the host's thread. Either way it returns within the watchdog's bound and the run's
// final answer comes once: its own when it had given it, else its stop. The search goes through
// the C functions in a network namespace of its own: zlInit inside a search answer, also while
// another host thread is in zlInit, returns 0 on both threads.
#include "../../programeditor/tests/transferterminal.h"
#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"

#include "../../logupload/tests/logtestsupport.h"
#include "../../updatehelper/tests/updatetestsupport.h"

#include "actinside.h"
#include "callbackrecorder.h"
#include "casename.h"
#include "ftptestserver.h"
#include "httptestserver.h"
#include "netns.h"
#include "sdktestenvironment.h"
#include "simulatorlink.h"
#include "tempdir.h"
#include "terminalfleet.h"
#include "terminalsimulator.h"
#include "testfiles.h"
#include "waituntil.h"
#include "watchdog.h"

#include "datamanager/datamanager.h"
#include "errortext/errortext.h"
#include "feedback/feedback.h"
#include "ftp/ftpclient.h"
#include "http/httphelper.h"
#include "layouttemplates/layouttemplates.h"
#include "logupload/logsdownloadandupload.h"
#include "playfont/playfont.h"
#include "programeditor/programeditor.h"
#include "screenconfiguration/screenconfiguration.h"
#include "screenmanager/screenmanager.h"
#include "serchterminal/serchterminal.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccore/tarsiccore.h"
#include "tarsiccoreassist/tarsiccoreassist.h"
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
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using json = nlohmann::json;
using testsupport::ActInside;
using testsupport::CallbackRecorder;
using testsupport::HeldModule;
using testsupport::RecordedAnswer;
using testsupport::SimAnswer;
using testsupport::SimFrame;
namespace fs = std::filesystem;

namespace {

testsupport::SdkTestEnvironment& g_env = testsupport::SdkTestEnvironment::install("ends.log");

constexpr auto kBound = 20s; // an end that takes longer is taken for a deadlock

DataManager& store()
{
    return DataManager::getInstance();
}

// The C++ host releases its module; the C host starts the SDK anew.
enum class Form { Release, ZlInit };

void restart()
{
    EXPECT_EQ(zlInit(logtest::sdkRoot().c_str(), "credentials"), 0);
}

// The host's C callbacks of a case. A callback reaches its answer through a shared pointer, so
// an answer still running when the case ends (its thread let go) keeps it alive.
using HostAnswer = std::function<void(unsigned short, const char*)>;
std::mutex g_hostMutex;
std::shared_ptr<const HostAnswer> g_host[2];

template <int N> void hostCallback(unsigned short code, const char* text)
{
    std::shared_ptr<const HostAnswer> answer;
    {
        std::lock_guard<std::mutex> lock(g_hostMutex);
        answer = g_host[N];
    }
    if (answer)
        (*answer)(code, text ? text : "");
}

void setHost(int n, HostAnswer answer)
{
    std::shared_ptr<const HostAnswer> shared;
    if (answer)
        shared = std::make_shared<const HostAnswer>(std::move(answer));
    std::lock_guard<std::mutex> lock(g_hostMutex);
    g_host[n] = std::move(shared);
}

// The C callback of a slot, answering to answer.
ExportCallback hostSlot(int n, HostAnswer answer)
{
    setHost(n, std::move(answer));
    return n == 0 ? &hostCallback<0> : &hostCallback<1>;
}

// Starts a run: on the row's module (C++ form) or through the export (C form).
template <class Module>
void startRun(Form form, HeldModule<Module>& module,
    void (Module::*method)(const std::string&, ResultCallback),
    void (*exported)(const char*, ExportCallback), const std::string& request, int slot,
    HostAnswer answer)
{
    if (form == Form::Release)
        ((*module).*method)(request, std::move(answer));
    else
        exported(request.c_str(), hostSlot(slot, std::move(answer)));
}

bool never(const RecordedAnswer&)
{
    return false;
}

auto codeIs(unsigned short c)
{
    return [c](const RecordedAnswer& a) { return a.code == c; };
}

// One cell of a row: where the module goes and what the run's final answer is then.
template <class Row> struct Cell {
    std::string name;
    // Inside the occurrence-th answer that matches, the host ends the module (on that thread).
    ActInside::Matches inside;
    int occurrence = 1;
    // Or from the host's thread, once the run has reached its phase.
    std::function<bool(Row&, const ActInside&)> reached;
    // Or the cell ends it in a way of its own (end runs once, from whichever thread first).
    std::function<void(Row&, const ActInside&, const std::function<void()>& end)> during;
    std::function<void(Row&)> setup; // the peer's script of the cell, before the start
    int code = -1; // the final answer's code, when the cell knows it
    std::string text; // and its text
    std::function<void(Row&, const ActInside&)> check; // what else the end leaves
    std::chrono::milliseconds bound = kBound; // the end takes no longer
};

template <class Row> Cell<Row> inside(std::string name, ActInside::Matches matches, int code = -1)
{
    Cell<Row> c;
    c.name = std::move(name);
    c.inside = std::move(matches);
    c.code = code;
    return c;
}

template <class Row>
Cell<Row> beside(std::string name, std::function<bool(Row&, const ActInside&)> reached,
    int code = -1, std::string text = {})
{
    Cell<Row> c;
    c.name = std::move(name);
    c.reached = std::move(reached);
    c.code = code;
    c.text = std::move(text);
    return c;
}

template <class Row, class Change> Cell<Row> with(Cell<Row> c, Change change)
{
    change(c);
    return c;
}

// Runs one cell: the row starts its run, the host ends the module where the cell says, the end
// returns within the bound and the run answers finally once.
template <class Row> void runCell(const Cell<Row>& c, Form form)
{
    ASSERT_FALSE(logtest::sdkRoot().empty());
    ASSERT_TRUE(TarsicCore::getInstance().isInitialised());
    Row row;
    ASSERT_NO_FATAL_FAILURE(row.setUp(form));
    if (c.setup) {
        ASSERT_NO_FATAL_FAILURE(c.setup(row));
    }
    ASSERT_NO_FATAL_FAILURE(row.ready());
    std::atomic<bool> ended {false};
    const std::function<void()> end = [&] {
        if (ended.exchange(true))
            return;
        if (form == Form::Release)
            row.release();
        else
            restart();
    };
    ActInside host(c.inside ? c.inside : ActInside::Matches(never), c.occurrence, end);
    row.start(form, 0, host.callback());
    host.arm();
    if (c.during) {
        ASSERT_NO_FATAL_FAILURE(c.during(row, host, end));
    } else if (c.inside) {
        host.mustHaveActedWithin(c.bound, "the end inside the " + c.name);
    } else {
        ASSERT_TRUE(c.reached(row, host)) << "the run never reached " << c.name;
        testsupport::mustEndWithin(c.bound, "the end beside the " + c.name, end);
    }
    const CallbackRecorder& answers = host.answers();
    ASSERT_TRUE(answers.waitForAnswer(Row::isFinal, 30s))
        << answers.count() << " answers, none final";
    EXPECT_TRUE(testsupport::waitUntil([&] { return ended.load(); }, 10s));
    EXPECT_TRUE(answers.staysAt(answers.count(), 800ms)) << "an answer after the final one";
    const std::vector<RecordedAnswer> all = answers.all();
    EXPECT_EQ(std::count_if(all.begin(), all.end(), Row::isFinal), 1);
    EXPECT_TRUE(Row::isFinal(all.back()));
    if (c.code >= 0) {
        EXPECT_EQ(all.back().code, c.code) << all.back().text;
    }
    if (!c.text.empty()) {
        EXPECT_EQ(all.back().text, c.text);
    }
    if (c.check)
        c.check(row, host);
    setHost(0, nullptr);
    setHost(1, nullptr);
}

// ---- font upload and program transfer: the simulator and a slow FTP server ----

// A terminal on loopback: the simulator for the commands, a slow FTP server for its storage.
class Terminal {
public:
    Terminal()
    {
        static std::atomic<int> n {0};
        TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
        sn = "ENDS" + std::to_string(::getpid()) + "N" + std::to_string(++n);
        fs::create_directories(ftpRoot);
        server = std::make_unique<testsupport::FtpTestServer>(
            ftpRoot, TarsicCommon().getFtpPassword(sn));
        server->setUploadRateLimit(512 * 1024); // a few progress reports per run
        started = server->start();
        store().setStringWithSN(sn, TarsicFieldName::ip, "127.0.0.1");
        store().setIntWithSN(sn, TarsicFieldName::ftpPort, server->port());
        requester = testsupport::loopbackRequester(sim.port());
        sim.setScript([this](const SimFrame& req) { return answer(req); });
    }

    // The first query (30/3/9, 51/0/5) and the confirmation (30/3/13, 51/2/8) stay unanswered
    // while silent.
    SimAnswer answer(const SimFrame& req)
    {
        const bool first = (req.what == 30 && req.requestAction() == 9)
            || (req.what == 51 && req.requestType() == 0);
        const bool confirm = (req.what == 30 && req.requestAction() == 13)
            || (req.what == 51 && req.requestType() == 2 && req.requestAction() == 8);
        if ((first && silentAsk) || (confirm && silentConfirm))
            return SimAnswer::none();
        if (req.what == 30 && req.requestAction() == 9)
            return SimAnswer::reply(req, 0, transfertest::folders());
        if (req.what == 51 && req.requestType() == 0)
            return SimAnswer::reply(req, 0, R"({"fontPath":"/system/fonts"})");
        if (req.what == 51 && req.requestType() == 2 && req.requestAction() == 8)
            return SimAnswer::reply(req, 0, R"({"registered":true})");
        return SimAnswer::reply(req, 0, "{}");
    }

    std::size_t framesOf(int what) { return sim.requestsOf(what).size(); }

    // The terminal known to the SDK's own requester (for the C functions), logged in.
    void connectToSdk()
    {
        store().setStringWithSN(sn, TarsicFieldName::tcpPort, std::to_string(sim.port()));
        CallbackRecorder connect;
        TarsicRequestData record(WHAT_CONNECT, sn, "");
        record.tcpMode = TCP_MODE_COMMAND;
        TarsicCore::getInstance().requester().request(record, connect.callback());
        ASSERT_TRUE(connect.waitFor(1, 3s));
        ASSERT_EQ(connect.at(0).code, 65297);
        TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_COMMAND, LoginedBySelf);
    }

    testsupport::TempDir dir;
    std::string ftpRoot = dir.file("ftp");
    std::string sn;
    bool started = false;
    std::atomic<bool> silentAsk {false};
    std::atomic<bool> silentConfirm {false};
    std::unique_ptr<testsupport::FtpTestServer> server;
    testsupport::TerminalSimulator sim {{"127.0.0.1", 0}};
    FtpClient ftp;
    std::unique_ptr<TarsicRequester> requester;
};

// A row whose module (made with the terminal's requester, the store and the FTP client) works
// against the terminal of Terminal, logged in, and for the zlInit form known to the SDK too.
template <class Module> class TerminalModuleRow {
public:
    void setUp(Form form)
    {
        m_form = form;
        ASSERT_TRUE(m_t.started);
        ASSERT_NO_FATAL_FAILURE(testsupport::logInAt(*m_t.requester, m_t.sn));
        if (form == Form::ZlInit) {
            ASSERT_NO_FATAL_FAILURE(m_t.connectToSdk());
        }
        m_module = std::make_unique<HeldModule<Module>>(
            std::make_unique<Module>(*m_t.requester, store(), m_t.ftp));
    }
    void ready() { }
    void release() { m_module->release(); }

    Terminal m_t;
    Form m_form = Form::Release;
    std::unique_ptr<HeldModule<Module>> m_module;
};

// What the font and the transfer rows share: the cells of a run that asks the terminal,
// uploads its files and has the terminal confirm them.
template <class Module> class UploadRow : public TerminalModuleRow<Module> {
public:
    using TerminalModuleRow<Module>::m_t;
    using TerminalModuleRow<Module>::m_form;
    using TerminalModuleRow<Module>::m_module;

    static bool isFinal(const RecordedAnswer& a) { return a.code != ERR_MEDIA_UPLOADING; }

    // Inside a progress report (the progress thread), the refusal of a second start while the
    // run uploads, the final answer (the worker); beside the first query, the upload and the
    // confirmation.
    template <class Row> static std::vector<Cell<Row>> cells(int command)
    {
        const auto framesAtLeast = [command](std::size_t n) {
            return [command, n](Row& r, const ActInside&) {
                return testsupport::waitUntil([&] { return r.m_t.framesOf(command) >= n; }, 30s);
            };
        };
        return {inside<Row>("InProgress", codeIs(ERR_MEDIA_UPLOADING)),
            with(inside<Row>("InRefusal", nullptr),
                [](Cell<Row>& c) {
                    c.inside = nullptr;
                    c.during = [](Row& r, const ActInside& host, const std::function<void()>& end) {
                        ASSERT_TRUE(host.answers().waitFor(1, 20s));
                        ActInside second([](const RecordedAnswer&) { return true; }, 1, end);
                        r.start(r.m_form, 1, second.callback());
                        second.arm();
                        second.mustHaveActedWithin(kBound, "the end inside the refusal");
                        ASSERT_EQ(second.answers().count(), 1u);
                        EXPECT_EQ(second.answers().at(0).code, ERR_TRANSFER_RUNNING);
                    };
                }),
            inside<Row>("InFinal", isFinal),
            with(beside<Row>("WhileAsking", framesAtLeast(1)),
                [](Cell<Row>& c) { c.setup = [](Row& r) { r.m_t.silentAsk = true; }; }),
            // Files of seconds at the server's rate, so that the run is still uploading when
            // the end comes after its first report.
            with(beside<Row>(
                     "WhileUploading",
                     [](Row&, const ActInside& host) { return host.answers().waitFor(1, 20s); },
                     ERR_CURL_ABORTED_BY_CALLBACK),
                [](Cell<Row>& c) { c.setup = [](Row& r) { r.lengthenUpload(); }; }),
            with(beside<Row>("WhileConfirming", framesAtLeast(2)),
                [](Cell<Row>& c) { c.setup = [](Row& r) { r.m_t.silentConfirm = true; }; })};
    }
};

class FontRow : public UploadRow<PlayFont> {
public:
    static constexpr const char* kName = "Font";
    void setUp(Form form)
    {
        ASSERT_NO_FATAL_FAILURE(UploadRow::setUp(form));
        fs::create_directories(m_fonts);
        testsupport::writeRandomFile(m_fonts + "/a.ttf", 400000, 1);
        testsupport::writeRandomFile(m_fonts + "/b.ttf", 300000, 2);
    }
    void lengthenUpload() { testsupport::writeRandomFile(m_fonts + "/a.ttf", 4 << 20, 1); }
    std::string request() const
    {
        const json fonts = {{{"name", "A"}, {"style", {"regular"}}, {"file", {"a.ttf", "b.ttf"}}}};
        return json {{"sn", m_t.sn}, {"localFontPath", m_fonts}, {"taskInfo", {{"fonts", fonts}}}}
            .dump();
    }
    void start(Form form, int slot, HostAnswer answer)
    {
        startRun(form, *m_module, &PlayFont::updateFont, zlUpdateFontAsync, request(), slot,
            std::move(answer));
    }
    static std::vector<Cell<FontRow>> cells() { return UploadRow::cells<FontRow>(51); }

private:
    std::string m_fonts = m_t.dir.file("fonts");
};

class TransferRow : public UploadRow<ProgramEditor> {
public:
    static constexpr const char* kName = "Transfer";
    void setUp(Form form)
    {
        ASSERT_NO_FATAL_FAILURE(UploadRow::setUp(form));
        LayoutTemplates::setSystemTplInfo(store(), LayoutTemplates::defaultDocument());
        const std::int64_t id = transfertest::makeProgramFolder(**m_module, m_out);
        m_program = m_out + "/program" + std::to_string(id);
        fs::create_directories(m_media);
        testsupport::writeRandomFile(m_media + "/clip0.mp4", 700000, 3);
    }
    void lengthenUpload() { testsupport::writeRandomFile(m_media + "/clip0.mp4", 4 << 20, 3); }
    std::string request() const
    {
        return json {{"sn", m_t.sn}, {"programName", "p"}, {"deviceIdentifier", "dev"},
            {"iconPath", ""}, {"iconName", ""},
            {"sendProgramFilePaths",
                {{"programPath", m_program}, {"mediasPath", {{m_media + "/clip0.mp4", ""}}}}}}
            .dump();
    }
    void start(Form form, int slot, HostAnswer answer)
    {
        startRun(form, *m_module, &ProgramEditor::startTransferProgram, zlStartTransferProgramAsync,
            request(), slot, std::move(answer));
    }
    // The upload cells, and two more against a terminal that answers a DELE late (within the
    // stall bound): the editor ends during the media upload, whose failed put would clean up,
    // and during the clean-up after a host's stop. Neither end waits for the terminal.
    static std::vector<Cell<TransferRow>> cells()
    {
        std::vector<Cell<TransferRow>> all = UploadRow::cells<TransferRow>(30);
        const auto slowDelete = [](TransferRow& r) {
            // A medium that takes seconds, so that the end lands during its put.
            testsupport::writeRandomFile(r.m_media + "/clip0.mp4", 6 << 20, 3);
            r.m_t.server->stop();
            r.m_t.server->setLateDelete(25);
            ASSERT_TRUE(r.m_t.server->start());
            store().setIntWithSN(r.m_t.sn, TarsicFieldName::ftpPort, r.m_t.server->port());
        };
        const auto uploading = [](TransferRow&, const ActInside& host) {
            return host.answers().waitForAnswer(
                [](const RecordedAnswer& a) {
                    return a.code == ERR_MEDIA_UPLOADING
                        && json::parse(a.text)["m_curBytes"].get<std::int64_t>() > 0;
                },
                20s);
        };
        const auto slowCell = [&](const char* name,
                                  std::function<bool(TransferRow&, const ActInside&)> at) {
            return with(beside<TransferRow>(name, std::move(at), ERR_CURL_ABORTED_BY_CALLBACK),
                [&](Cell<TransferRow>& c) {
                    c.bound = 5s;
                    c.setup = slowDelete;
                    c.check = [](TransferRow& r, const ActInside&) {
                        EXPECT_FALSE(r.m_t.server->lateDeleteAnswered());
                    };
                });
        };
        all.push_back(slowCell("WhileUploadingToASlowDelete", uploading));
        all.push_back(
            slowCell("WhileRemovingAfterStop", [uploading](TransferRow& r, const ActInside& host) {
                if (!uploading(r, host))
                    return false;
                CallbackRecorder stop;
                startRun(r.m_form, *r.m_module, &ProgramEditor::stopProgramTransfer,
                    zlStopProgramTransferAsync, json {{"sn", r.m_t.sn}}.dump(), 1, stop.callback());
                EXPECT_EQ(stop.count(), 1u) << "answered before the call returned";
                return testsupport::waitUntil([&] { return r.m_t.server->deletingLate(); }, 15s);
            }));
        return all;
    }

private:
    std::string m_out = m_t.dir.file("out");
    std::string m_media = m_t.dir.file("media");
    std::string m_program;
};

// ---- log download: a terminal's FTP server, fast or slow ----

int logStatus(const RecordedAnswer& a)
{
    return a.code == 0 ? logtest::parsed(a.text).value("status", -1) : -1;
}

auto statusIs(int s)
{
    return [s](const RecordedAnswer& a) { return logStatus(a) == s; };
}

std::string newLogSn()
{
    static std::atomic<int> n {0};
    return "EOL" + std::to_string(::getpid()) + "x" + std::to_string(++n);
}

class DownloadRow {
public:
    static constexpr const char* kName = "LogDownload";
    enum class Op { All, Archive, PlayLog };

    void setUp(Form)
    {
        m_local = m_dir.path() + "/host";
        logtest::makeFolders(m_local);
        m_module = std::make_unique<HeldModule<LogsDownloadAndUpload>>(
            std::make_unique<LogsDownloadAndUpload>(m_requester, store(), m_http));
    }
    // The terminal of its own FTP server: a fast one (small files) or a slow one, whose copy
    // takes several seconds.
    void ready()
    {
        const std::string root = m_dir.path() + "/" + m_sn;
        logtest::makeFolders(root);
        logtest::writeFixture(root, m_slow ? 3 : 1, m_slow ? 32 * 1024 : 4 * 1024);
        m_server = std::make_unique<logtest::LogFtpServer>(
            root, logtest::ftpPassword(m_sn), m_slow ? 16 * 1024 : 0);
        ASSERT_TRUE(m_server->start());
        logtest::storeTerminal(m_sn, m_server->port());
        TarsicCoreCommon::setTerminalStates(m_sn, TCP_MODE_COMMAND, LoginedBySelf);
        if (m_blockArchive) {
            ASSERT_TRUE(logtest::makeFolders(archive()));
        }
    }
    void release() { m_module->release(); }
    std::string archive() const { return m_local + "/" + m_name + ".zip"; }

    void start(Form form, int slot, HostAnswer answer)
    {
        const std::string request
            = json {{"sn", m_sn}, {"fileName", m_name}, {"filePath", m_local}}.dump();
        using Method = void (LogsDownloadAndUpload::*)(const std::string&, ResultCallback);
        const Method methods[] = {&LogsDownloadAndUpload::downloadTerminalAllLog,
            &LogsDownloadAndUpload::downloadTerminalLog,
            &LogsDownloadAndUpload::downloadTerminalPlayLog};
        using Export = void (*)(const char*, ExportCallback);
        const Export exports[]
            = {zlDownloadTerminalAllLog, zlDownloadTerminalLogAsync, zlDownloadTerminalPlayLog};
        const auto at = static_cast<std::size_t>(m_op);
        startRun(form, *m_module, methods[at], exports[at], request, slot, std::move(answer));
    }

    static bool isFinal(const RecordedAnswer& a) { return a.code != 0; }

    // Inside each answer a download makes on its own threads: the progress report (watcher), the
    // archive's status 3 and 5 (worker), the watcher's refusal of a terminal lost, the worker's
    // refusal of an archive that cannot be written, and the final answers; beside the copy.
    static std::vector<Cell<DownloadRow>> cells()
    {
        const auto run = [](Op op, bool slow) {
            return [op, slow](DownloadRow& r) {
                r.m_op = op;
                r.m_slow = slow;
            };
        };
        const auto on = [&](const char* name, Op op, bool slow, ActInside::Matches m, int code) {
            return with(inside<DownloadRow>(name, std::move(m), code),
                [&](Cell<DownloadRow>& c) { c.setup = run(op, slow); });
        };
        return {on("InProgress", Op::Archive, true, statusIs(1), 65380),
            on("InArchiveStarted", Op::Archive, false, statusIs(3), 65380),
            on("InArchiveMade", Op::Archive, false, statusIs(5), 65380),
            on("InArchiveFinal", Op::Archive, false, codeIs(65381), 65381),
            on("InCopyFinal", Op::All, false, codeIs(501), 501),
            on("InPlayLogFinal", Op::PlayLog, false, codeIs(65381), 65381),
            with(on("InTerminalLost", Op::Archive, true, codeIs(65350), 65350),
                [](Cell<DownloadRow>& c) {
                    c.during = [](DownloadRow& r, const ActInside& host,
                                   const std::function<void()>&) {
                        ASSERT_TRUE(host.answers().waitForAnswer(statusIs(1), 10s));
                        TarsicCoreCommon::setTerminalStates(r.m_sn, TCP_MODE_COMMAND, NotConnected);
                        host.mustHaveActedWithin(kBound, "the end inside the terminal lost");
                    };
                }),
            with(on("InArchiveNotWritable", Op::Archive, false, codeIs(65391), 65391),
                [](Cell<DownloadRow>& c) {
                    c.setup = [](DownloadRow& r) {
                        r.m_op = Op::Archive;
                        r.m_blockArchive = true;
                    };
                }),
            with(beside<DownloadRow>(
                     "MidCopy",
                     [](DownloadRow&, const ActInside& host) {
                         return host.answers().waitForAnswer(statusIs(1), 10s);
                     },
                     65380, "cancel termianllog progress"),
                [&](Cell<DownloadRow>& c) {
                    c.setup = run(Op::Archive, true);
                    c.check = [](DownloadRow& r, const ActInside&) {
                        EXPECT_FALSE(logtest::exists(r.archive()));
                    };
                })};
    }

private:
    testsupport::TempDir m_dir;
    logtest::UnusedRequester m_requester;
    HttpHelper m_http;
    std::unique_ptr<HeldModule<LogsDownloadAndUpload>> m_module;
    std::unique_ptr<logtest::LogFtpServer> m_server;
    std::string m_sn = newLogSn();
    std::string m_name = "dl";
    std::string m_local;
    Op m_op = Op::Archive;
    bool m_slow = false;
    bool m_blockArchive = false;
};

// ---- log upload and feedback: the feedback service and the object storage over HTTP ----

// The feedback service's scripted replies: the token (its status, after tokenDelay seconds),
// the storage's authorisation, the storage post (after storageDelay seconds) and the last
// reply, whose path and body the row names.
struct Services {
    std::string token;
    double tokenDelay = 0;
    double storageDelay = 0;
};

class HttpRow {
public:
    void setUp(Form)
    {
        ASSERT_TRUE(m_server.start());
        logtest::setEnv("TARSIC_FEEDBACK_HOST", m_server.baseUrl());
    }
    void ready() { m_server.clearRequests(); }

    // The phase has begun once the server has had requests requests.
    template <class Row> static auto requestsAtLeast(std::size_t requests)
    {
        return [requests](
                   Row& r, const ActInside&) { return r.m_server.waitForRequests(requests, 10s); };
    }

    testsupport::HttpTestServer m_server;
    logtest::UnusedRequester m_requester;
    HttpHelper m_http;
    testsupport::TempDir m_dir;
};

json tokenReply(int status)
{
    return {{"logid", "1"}, {"status", status}, {"errmsg", status ? "refused" : ""},
        {"data", {{"token", "tok"}, {"expire", 3600}}}};
}

class UploadLogRow : public HttpRow {
public:
    static constexpr const char* kName = "LogUpload";
    void setUp(Form form)
    {
        ASSERT_NO_FATAL_FAILURE(HttpRow::setUp(form));
        m_file = m_dir.file("a.zip");
        testsupport::writeRandomFile(m_file, 64 * 1024, 3);
        m_module = std::make_unique<HeldModule<LogsDownloadAndUpload>>(
            std::make_unique<LogsDownloadAndUpload>(m_requester, store(), m_http));
        script();
    }
    // The storage post waits storageDelay seconds, the token reply tokenDelay.
    void script(double storageDelay = 0, int tokenStatus = 0, double tokenDelay = 0)
    {
        const std::string base = m_server.baseUrl();
        const json auth = {{"logid", "2"}, {"status", 0}, {"errmsg", ""},
            {"data",
                {{"accessid", "AID"}, {"host", base + "/store"}, {"policy", "P"},
                    {"signature", "S"}, {"expire", 100}, {"callback", "C"}, {"dir", "logs"}}}};
        const json link
            = {{"logid", "3"}, {"status", 0}, {"data", "https://files.example.invalid/x"}};
        m_server.setScript({{"responses",
            json::array({{{"path", "/app/getToken"}, {"body", tokenReply(tokenStatus).dump()},
                             {"delay", tokenDelay}},
                {{"path", "/app/getOssUploadAuthInfo"}, {"body", auth.dump()}},
                {{"path", "/store"}, {"body", ""}, {"delay", storageDelay}},
                {{"path", "/app/getOssLinkInfo"}, {"body", link.dump()}}})}});
    }
    void release() { m_module->release(); }
    void start(Form form, int slot, HostAnswer answer)
    {
        const std::string request
            = json {{"sn", newLogSn()}, {"fileName", "a.zip"}, {"filePath", m_file}}.dump();
        startRun(form, *m_module, &LogsDownloadAndUpload::uploadTerminalLog,
            zlUploadTerminalLogAsync, request, slot, std::move(answer));
    }
    static bool isFinal(const RecordedAnswer& a) { return a.code != 0; }

    // Inside each answer an upload makes on its own threads: the progress report (watcher), the
    // two status-8 reports and the link (HTTP answers), the token refusal and the final answer;
    // beside the token's wait and the storage post.
    static std::vector<Cell<UploadLogRow>> cells()
    {
        const auto sent = [](const RecordedAnswer& a) {
            return logStatus(a) == 8 && !logtest::parsed(a.text).contains("url");
        };
        const auto link = [](const RecordedAnswer& a) {
            return logStatus(a) == 8 && logtest::parsed(a.text).contains("url");
        };
        const auto scripted = [](double storageDelay, int tokenStatus, double tokenDelay) {
            return [=](UploadLogRow& r) { r.script(storageDelay, tokenStatus, tokenDelay); };
        };
        const auto in = [&](const char* name, ActInside::Matches m, int n, int code,
                            int tokenStatus = 0, double storageDelay = 0) {
            return with(inside<UploadLogRow>(name, std::move(m), code), [&](auto& c) {
                c.occurrence = n;
                c.setup = scripted(storageDelay, tokenStatus, 0);
            });
        };
        const auto phase
            = [&](const char* name, double tokenDelay, double storageDelay, std::size_t requests) {
                  return with(beside<UploadLogRow>(name, requestsAtLeast<UploadLogRow>(requests),
                                  65384, "cancel terminal log upload"),
                      [&](auto& c) { c.setup = scripted(storageDelay, 0, tokenDelay); });
              };
        return {in("InProgress", statusIs(7), 1, 65384, 0, 2.0), in("InFirstSent", sent, 1, 65384),
            in("InSecondSent", sent, 2, 65384), in("InLink", link, 1, 65384),
            in("InFinal", codeIs(65387), 1, 65387),
            in("InTokenRefused", codeIs(65382), 1, 65382, 1), phase("WhileToken", 0.5, 0, 1),
            phase("WhileStoragePost", 0, 5.0, 3)};
    }

private:
    std::unique_ptr<HeldModule<LogsDownloadAndUpload>> m_module;
    std::string m_file;
};

const std::string kFeedbackToken
    = R"({"logid":"1","status":0,"errmsg":"","data":{"token":"fb-token","expire":60}})";
const std::string kRefusedFeedbackToken
    = R"({"logid":"1","status":1,"errmsg":"refused","data":{"token":"","expire":0}})";
const std::string kFeedbackReply = R"({"logid":"L-7","status":0,"data":"thanks"})";

bool isFeedbackProgress(const RecordedAnswer& a)
{
    return a.code == 0 && json::parse(a.text, nullptr, false).value("status", -1) == 7;
}

class FeedbackRow : public HttpRow {
public:
    static constexpr const char* kName = "Feedback";
    void setUp(Form form)
    {
        ASSERT_NO_FATAL_FAILURE(HttpRow::setUp(form));
        m_first = m_dir.file("first.txt");
        m_second = m_dir.file("photo.png");
        testsupport::writeRandomFile(m_first, 1000, 1);
        testsupport::writeRandomFile(m_second, 3000, 2);
        m_module = std::make_unique<HeldModule<Feedback>>(
            std::make_unique<Feedback>(m_requester, store(), m_http));
        script(kFeedbackToken, 0);
    }
    // Each storage post waits storageDelay seconds, the token reply tokenDelay.
    void script(const std::string& token, double storageDelay, double tokenDelay = 0)
    {
        const json auth = {{"logid", "2"}, {"status", 0}, {"errmsg", ""},
            {"data",
                {{"accessid", "FB-AID"}, {"host", m_server.baseUrl() + "/oss"},
                    {"policy", "FB-POL"}, {"signature", "FB-SIG"}, {"expire", 5},
                    {"callback", "FB-CB"}, {"dir", "feedback/7"}}}};
        json storage = {{"path", "/oss"}, {"status", 200}, {"body", "stored"}};
        if (storageDelay > 0)
            storage["delay"] = storageDelay;
        m_server.setScript({{"responses",
            json::array({{{"path", "/app/getToken"}, {"body", token}, {"delay", tokenDelay}},
                {{"path", "/app/getOssUploadAuthInfo"}, {"body", auth.dump()}}, storage,
                {{"path", "/app/feedback"}, {"body", kFeedbackReply}}})}});
    }
    void release() { m_module->release(); }
    void start(Form form, int slot, HostAnswer answer)
    {
        json r = {{"sn", "FB-EOL-1"}, {"contact", "ops@example.invalid"}, {"description", "d"}};
        if (m_attachments)
            r["attacheds"] = json::array({{{"dir", m_first}}, {{"dir", m_second}}});
        startRun(form, *m_module, &Feedback::uploadFeedbackInfo, zlUploadFeedbackInfoAsync,
            r.dump(), slot, std::move(answer));
    }
    static bool isFinal(const RecordedAnswer& a) { return !isFeedbackProgress(a); }

    // Inside the attachments' progress, the final answer with and without attachments and the
    // token's refusal; beside the token's wait and an attachment's storage post, after which
    // nothing further is sent.
    static std::vector<Cell<FeedbackRow>> cells()
    {
        const auto in = [](const char* name, bool attachments, ActInside::Matches m, int code,
                            const std::string& token, double storageDelay) {
            return with(inside<FeedbackRow>(name, std::move(m), code), [&](auto& c) {
                c.setup = [attachments, &token, storageDelay](FeedbackRow& r) {
                    r.m_attachments = attachments;
                    r.script(token, storageDelay);
                };
            });
        };
        const auto phase
            = [](const char* name, double tokenDelay, double storageDelay, std::size_t requests) {
                  return with(beside<FeedbackRow>(name, requestsAtLeast<FeedbackRow>(requests),
                                  2106, "feedBack stop upload!"),
                      [=](auto& c) {
                          c.setup = [=](FeedbackRow& r) {
                              r.script(kFeedbackToken, storageDelay, tokenDelay);
                          };
                          // A token that came after the end leads no further.
                          c.check = [requests](FeedbackRow& r, const ActInside&) {
                              EXPECT_EQ(r.m_server.requests().size(), requests);
                          };
                      });
              };
        return {in("InProgress", true, isFeedbackProgress, 2106, kFeedbackToken, 1.0),
            in("InFinalWithAttachments", true, isFinal, 0, kFeedbackToken, 0),
            in("InFinalWithoutAttachments", false, isFinal, 0, kFeedbackToken, 0),
            in("InTokenRefused", true, isFinal, 65382, kRefusedFeedbackToken, 0),
            phase("WhileToken", 0.5, 0, 1), phase("WhileAttachmentStoragePost", 0, 5.0, 3)};
    }

private:
    std::unique_ptr<HeldModule<Feedback>> m_module;
    bool m_attachments = true;
    std::string m_first;
    std::string m_second;
};

// ---- online download: a package over HTTP ----

class OnlineDownloadRow : public HttpRow {
public:
    static constexpr const char* kName = "OnlineDownload";
    void setUp(Form form)
    {
        ASSERT_NO_FATAL_FAILURE(HttpRow::setUp(form));
        m_served = m_dir.file("served.bin");
        testsupport::writeRandomFile(m_served, 256 * 1024, 5);
        m_md5 = testsupport::md5OfFile(m_served);
        m_tcp = std::make_unique<TarsicRequester>(std::make_unique<TcpHelper>());
        m_module = std::make_unique<HeldModule<UpdateHelper>>(
            std::make_unique<UpdateHelper>(*m_tcp, store(), m_ftp, m_http));
        serve(false);
    }
    // The package at /pkg, or a server that reads the request and never answers.
    void serve(bool silent)
    {
        json entry = {{"path", "/pkg"}, {"status", 200}, {"body_file", m_served}};
        if (silent)
            entry = {{"path", "/pkg"}, {"silent", true}};
        m_server.setScript({{"responses", json::array({entry})}});
    }
    void release() { m_module->release(); }
    std::string address() const { return m_dir.file("pkg.tupak"); }
    // The C form reaches the SDK's own module, which zlInit then replaces.
    void start(Form form, int, HostAnswer answer)
    {
        const std::string request = json {{"url", m_server.baseUrl() + "/pkg"},
            {"address", address()},
            {"md5", m_md5}}.dump();
        if (form == Form::Release)
            (*m_module)->downloadUpgradeFile(request, std::move(answer));
        else
            TarsicCore::getUpdateHelper()->downloadUpgradeFile(request, std::move(answer));
    }
    static bool isFinal(const RecordedAnswer& a)
    {
        return a.code != ERR_ONLINE_PACKAGE_DOWNLOADING;
    }

    // Inside a progress report (the progress thread), the refusal of a file whose digest does
    // not match and the final answer (the download's thread); beside the wait for the server.
    static std::vector<Cell<OnlineDownloadRow>> cells()
    {
        const auto silent = [](OnlineDownloadRow& r) { r.serve(true); };
        return {with(inside<OnlineDownloadRow>("InProgress", codeIs(ERR_ONLINE_PACKAGE_DOWNLOADING),
                         ERR_PACKAGE_DOWNLOAD_STOPPED),
                    [&](auto& c) { c.setup = silent; }),
            with(inside<OnlineDownloadRow>("InDigestRefused", codeIs(ERR_UPDATE_FILE_MD5_MISMATCH),
                     ERR_UPDATE_FILE_MD5_MISMATCH),
                [](auto& c) {
                    c.setup = [](OnlineDownloadRow& r) { r.m_md5 = std::string(32, '0'); };
                }),
            with(inside<OnlineDownloadRow>("InFinal", codeIs(0), 0),
                [](auto& c) {
                    c.text = "Success";
                    c.check = [](OnlineDownloadRow& r, const ActInside&) {
                        EXPECT_EQ(testsupport::md5OfFile(r.address()), r.m_md5);
                    };
                }),
            with(beside<OnlineDownloadRow>("WhileDownloading",
                     requestsAtLeast<OnlineDownloadRow>(1), ERR_PACKAGE_DOWNLOAD_STOPPED),
                [&](auto& c) {
                    c.setup = silent;
                    c.check = [](OnlineDownloadRow& r, const ActInside&) {
                        EXPECT_FALSE(fs::exists(r.address()));
                    };
                })};
    }

private:
    std::unique_ptr<TarsicRequester> m_tcp;
    FtpClient m_ftp;
    std::unique_ptr<HeldModule<UpdateHelper>> m_module;
    std::string m_served;
    std::string m_md5;
};

// ---- screenshot and receiving-card file: FTP work that a terminal's reply starts ----

// A terminal whose reply starts FTP work of the module (the screenshot's fetch, the card file's
// upload), on loopback with the simulator and the FTP server of Terminal.
template <class Module> class ReplyFilesRow : public TerminalModuleRow<Module> {
public:
    using TerminalModuleRow<Module>::m_t;
    using TerminalModuleRow<Module>::m_form;
    using TerminalModuleRow<Module>::m_module;
    static bool isFinal(const RecordedAnswer&) { return true; }

    // The FTP server started again with what change sets.
    void restartServer(const std::function<void(testsupport::FtpTestServer&)>& change)
    {
        m_t.server->stop();
        change(*m_t.server);
        ASSERT_TRUE(m_t.server->start());
        store().setIntWithSN(m_t.sn, TarsicFieldName::ftpPort, m_t.server->port());
    }

    // Another request of the terminal is answered while the run works: the reply's thread is
    // free. Through the requester that serves the run's replies.
    bool answersMeanwhile()
    {
        ITarsicRequester& requester = m_form == Form::Release
            ? static_cast<ITarsicRequester&>(*m_t.requester)
            : TarsicCore::getInstance().requester();
        CallbackRecorder other;
        requester.request(TarsicRequestData(WHAT_VOLUME, ACTION_GET, m_t.sn, ""), other.callback());
        return other.waitFor(1, 3s) && other.at(0).code == 0;
    }
};

class ScreenshotRow : public ReplyFilesRow<ScreenManager> {
public:
    static constexpr const char* kName = "Screenshot";
    void setUp(Form form)
    {
        ASSERT_NO_FATAL_FAILURE(ReplyFilesRow::setUp(form));
        fs::create_directories(m_t.ftpRoot + "/shots");
        fs::create_directories(m_local);
        testsupport::writeRandomFile(m_t.ftpRoot + "/shots/shot.png", 200000, 5);
        m_t.sim.setScript([this](const SimFrame& req) {
            if (req.what == WHAT_SCREENSHOT)
                return SimAnswer::reply(req, 0, R"({"path":"/shots/shot.png"})");
            return m_t.answer(req);
        });
    }
    void start(Form form, int slot, HostAnswer answer)
    {
        const std::string request = json {{"sn", m_t.sn}, {"width", 1920}, {"height", 1080},
            {"downLoadDirectoryPath", m_local}, {"pictureName", "shot.png"}, {"pictureType", 1},
            {"type", "PNG"}}.dump();
        startRun(form, *m_module, &ScreenManager::downLoadScreenshot, zlDownLoadScreenshotAsync,
            request, slot, std::move(answer));
    }
    // A terminal whose FTP sends slowly: the fetch would take half a minute.
    void slowFetch()
    {
        testsupport::writeRandomFile(m_t.ftpRoot + "/shots/shot.png", 2 << 20, 5);
        restartServer([](testsupport::FtpTestServer& s) { s.setRateLimit(64 * 1024); });
    }
    bool fetching() const
    {
        return testsupport::waitUntil(
            [&] { return !testsupport::sideFilesBelow(m_local).empty(); }, 20s);
    }

    // Inside its answer, on the fetch's own thread; beside a fetch from a slow terminal, while
    // the terminal's other replies are answered, the fetch stops at the end.
    static std::vector<Cell<ScreenshotRow>> cells()
    {
        return {with(inside<ScreenshotRow>("InFinal", isFinal, 0),
                    [](auto& c) {
                        c.check = [](ScreenshotRow& r, const ActInside& host) {
                            EXPECT_EQ(host.answers().at(0).threadName, "tarsic-shot");
                            EXPECT_TRUE(fs::exists(r.m_local + "/shot.png"));
                        };
                    }),
            with(beside<ScreenshotRow>(
                     "WhileFetchingFromASlowTerminal",
                     [](ScreenshotRow& r, const ActInside&) {
                         return r.fetching() && r.answersMeanwhile();
                     },
                     ERR_CURL_ABORTED_BY_CALLBACK),
                [](auto& c) {
                    c.bound = 5s;
                    c.setup = [](ScreenshotRow& r) { r.slowFetch(); };
                    c.check = [](ScreenshotRow& r, const ActInside&) {
                        EXPECT_FALSE(fs::exists(r.m_local + "/shot.png"));
                    };
                })};
    }

private:
    std::string m_local = m_t.dir.file("shots");
};

class RecvCardRow : public ReplyFilesRow<ScreenConfiguration> {
public:
    static constexpr const char* kName = "RecvCardFile";
    void setUp(Form form)
    {
        ASSERT_NO_FATAL_FAILURE(ReplyFilesRow::setUp(form));
        fs::create_directories(m_t.ftpRoot + "/cards");
        testsupport::writeRandomFile(m_card, 200000, 6);
        m_t.sim.setScript([this](const SimFrame& req) {
            if (req.what == WHAT_SCREEN_ATTRIBUTE && req.requestType() == 4
                && req.requestAction() == ACTION_GET)
                return SimAnswer::reply(req, 0, R"({"uri":"/cards"})");
            return m_t.answer(req);
        });
    }
    void start(Form form, int slot, HostAnswer answer)
    {
        const std::string request
            = json {{"sn", m_t.sn}, {"filePath", m_card}, {"fileName", "card.rcfg"}}.dump();
        startRun(form, *m_module, &ScreenConfiguration::SetRecvCardFile, zlSetRecvCardFileAsync,
            request, slot, std::move(answer));
    }
    std::size_t namings() const
    {
        std::size_t n = 0;
        for (const SimFrame& f : m_t.sim.requestsOf(WHAT_SCREEN_ATTRIBUTE))
            n += f.requestAction() == ACTION_SET ? 1 : 0;
        return n;
    }

    // Inside its answer (the terminal's reply to the naming); beside an upload of seconds, and
    // beside the clean-up of an upload that filled the terminal's disk while the terminal
    // answers its DELE 25 s late: neither end waits for the terminal, and the terminal's other
    // replies are answered meanwhile.
    static std::vector<Cell<RecvCardRow>> cells()
    {
        const auto noNaming = [](RecvCardRow& r, const ActInside&) { EXPECT_EQ(r.namings(), 0u); };
        return {inside<RecvCardRow>("InFinal", isFinal, 0),
            with(beside<RecvCardRow>(
                     "WhileUploading",
                     [](RecvCardRow& r, const ActInside&) {
                         return testsupport::waitUntil(
                                    [&] { return !r.m_t.server->storesReceived().empty(); }, 20s)
                             && r.answersMeanwhile();
                     },
                     ERR_CURL_ABORTED_BY_CALLBACK),
                [&](auto& c) {
                    c.bound = 5s;
                    c.setup = [](RecvCardRow& r) {
                        testsupport::writeRandomFile(r.m_card, 4 << 20, 6);
                    };
                    c.check = noNaming;
                }),
            with(beside<RecvCardRow>(
                     "WhileCleaningUpAfterAFullDisk",
                     [](RecvCardRow& r, const ActInside&) {
                         return testsupport::waitUntil(
                                    [&] { return r.m_t.server->deletingLate(); }, 20s)
                             && r.answersMeanwhile();
                     },
                     ERR_CURL_ABORTED_BY_CALLBACK),
                [&](auto& c) {
                    c.bound = 5s;
                    c.setup = [](RecvCardRow& r) {
                        r.restartServer([](testsupport::FtpTestServer& s) {
                            s.setUploadRateLimit(0);
                            s.setDiskCapacity(64 * 1024, 552);
                            s.setLateDelete(25);
                        });
                    };
                    c.check = [noNaming](RecvCardRow& r, const ActInside& host) {
                        noNaming(r, host);
                        EXPECT_FALSE(r.m_t.server->lateDeleteAnswered());
                    };
                })};
    }

private:
    std::string m_card = m_t.dir.file("card.rcfg");
};

// ---- device information: the simulator answers its steps ----

class DeviceInfoRow {
public:
    static constexpr const char* kName = "DeviceInfo";
    void setUp(Form form)
    {
        ASSERT_NO_FATAL_FAILURE(testsupport::logInAt(*m_t.requester, m_t.sn));
        if (form == Form::ZlInit) {
            ASSERT_NO_FATAL_FAILURE(m_t.connectToSdk());
        }
        m_t.sim.setScript([](const SimFrame& req) {
            return SimAnswer::reply(
                req, 0, R"({"receiveCardRegionInfo":[{"senderIndex":1,"portIndex":2}]})");
        });
        m_module = std::make_unique<HeldModule<TarsicCoreAssist>>(
            std::make_unique<TarsicCoreAssist>(*m_t.requester, store(), m_t.ftp));
    }
    void ready() { }
    void release() { m_module->release(); }
    void start(Form form, int slot, HostAnswer answer)
    {
        startRun(form, *m_module, &TarsicCoreAssist::getScreenDeviceInfo,
            zlGetScreenDeviceInfoAsync, json {{"sn", m_t.sn}}.dump(), slot, std::move(answer));
    }
    // Its one answer is the final one.
    static bool isFinal(const RecordedAnswer&) { return true; }

    static bool noWorkerLeft()
    {
        return testsupport::waitUntil(
            [] { return testsupport::countThreadsNamed("tarsic-devinfo") == 0; }, 5s);
    }

    // Inside its answer, on the run's own thread, which then ends by itself; beside its steps
    // while the terminal answers none of them, ended within a few seconds with the answer.
    static std::vector<Cell<DeviceInfoRow>> cells()
    {
        return {with(inside<DeviceInfoRow>("InFinal", isFinal, 0),
                    [](auto& c) {
                        c.check = [](DeviceInfoRow&, const ActInside& host) {
                            EXPECT_EQ(host.answers().at(0).threadName, "tarsic-devinfo");
                            EXPECT_TRUE(noWorkerLeft());
                        };
                    }),
            with(beside<DeviceInfoRow>(
                     "WhileSteps",
                     [](DeviceInfoRow& r, const ActInside&) {
                         return r.m_t.sim.waitForRequests(3, 3s);
                     },
                     0),
                [](auto& c) {
                    c.bound = 5s;
                    c.setup = [](DeviceInfoRow& r) { r.m_t.sim.setStalled(true); };
                    c.check = [](DeviceInfoRow&, const ActInside&) { EXPECT_TRUE(noWorkerLeft()); };
                })};
    }

private:
    Terminal m_t;
    std::unique_ptr<HeldModule<TarsicCoreAssist>> m_module;
};

// ---- update: a terminal of two channels and its FTP server ----

bool onThread(const char* name)
{
    return testsupport::CallbackRecorder::currentThreadName() == name;
}

bool isUpdateFinal(const RecordedAnswer& a)
{
    return !updatetest::isProgress(a) && a.code != ERR_UPDATEPACKAGE_TRANSPORT;
}

int uploadStatus(const RecordedAnswer& a)
{
    return a.code == ERR_UPDATEPACKAGE_UPLOADING ? json::parse(a.text).value("status", -1) : -1;
}

class UpdateRow {
public:
    static constexpr const char* kName = "Update";
    UpdateRow()
    {
        TcpHelperOptions options;
        options.heartbeatInterval = 1h;
        options.connectTimeoutMs = 2000;
        m_tcp = std::make_unique<TarsicRequester>(std::make_unique<TcpHelper>(options));
    }
    ~UpdateRow()
    {
        // The SDK's requester outlives the row: it lets go of the terminal.
        if (m_form != Form::ZlInit || !m_t)
            return;
        for (EnTerminalTcpMode mode : {TCP_MODE_COMMAND, TCP_MODE_SYSSET}) {
            CallbackRecorder closed;
            TarsicRequestData record(WHAT_DISCONNECT, m_t->sn, "");
            record.tcpMode = mode;
            TarsicCore::getInstance().requester().request(record, closed.callback());
            closed.waitFor(1, 3s);
        }
    }

    void setUp(Form form)
    {
        m_form = form;
        TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
        m_t = updatetest::makeTerminal(
            m_dir.path(), logtest::kFtpSuffix, R"({"mainVersion":"1.5.0"})", 1024 * 1024);
        ASSERT_NO_FATAL_FAILURE(updatetest::logIn(requester(), *m_t));
        m_module = std::make_unique<HeldModule<UpdateHelper>>(
            std::make_unique<UpdateHelper>(*m_tcp, store(), m_ftp, m_http));
    }
    void ready() { }
    void release() { m_module->release(); }

    // The module the host calls: the row's own, or the SDK's (held for the call).
    template <class Call> void withModule(Call call)
    {
        if (m_form == Form::ZlInit) {
            const std::shared_ptr<UpdateHelper> sdk = TarsicCore::getUpdateHelper();
            call(*sdk);
        } else {
            call(**m_module);
        }
    }
    ITarsicRequester& requester()
    {
        if (m_form == Form::ZlInit)
            return TarsicCore::getInstance().requester();
        return *m_tcp;
    }

    // The package of the run (none when its size is 0: a file that does not exist).
    std::string package(const std::string& name, std::size_t payload)
    {
        const std::string path = m_dir.file(name);
        if (payload > 0) {
            static const std::string standard = updatetest::kDescription;
            updatetest::makePackage(path, &standard, payload);
        }
        return path;
    }

    // The C form reaches the SDK's own module, which zlInit then replaces.
    void start(Form, int, HostAnswer answer)
    {
        m_path = package("run.tupak", m_payload);
        const std::string request = updatetest::updateRequest(*m_t, m_path);
        withModule([&](UpdateHelper& module) {
            if (m_system)
                module.updateOS(request, std::move(answer));
            else
                module.updateApp(request, std::move(answer));
        });
    }
    static bool isFinal(const RecordedAnswer& a) { return isUpdateFinal(a); }

    // No thread of an update is left.
    static void expectNoThreadLeft()
    {
        EXPECT_TRUE(testsupport::waitUntil(
            [] {
                return testsupport::countThreadsNamed("tsc-upd-upload") == 0
                    && testsupport::countThreadsNamed("tsc-upd-ulprog") == 0;
            },
            10s));
    }

    // A new module (the row's next, or the SDK's after zlInit) updates as before.
    void expectUpdatesAgain()
    {
        const std::string again = package("again.tupak", 64 * 1024);
        std::unique_ptr<UpdateHelper> next;
        std::shared_ptr<UpdateHelper> sdk;
        UpdateHelper* module = nullptr;
        if (m_form == Form::Release) {
            next = std::make_unique<UpdateHelper>(*m_tcp, store(), m_ftp, m_http);
            module = next.get();
        } else {
            sdk = TarsicCore::getUpdateHelper();
            module = sdk.get();
        }
        CallbackRecorder rec;
        module->updateOS(updatetest::updateRequest(*m_t, again), rec.callback());
        ASSERT_TRUE(updatetest::waitForEnd(rec, 30s));
        updatetest::expectInstalled(rec, *m_t, again);
    }

    // Inside each kind of answer an update gives on its own threads: a progress report (its
    // progress thread), the upload's last report, the hand-over report, the refusal of a
    // package that is not there and the install's reply (its upload thread); the terminal takes
    // packages without verification there. Beside the verification's wait, the upload, the
    // install command's wait and the removal of a half package after a stop. Ended before the
    // install command, nothing is installed.
    static std::vector<Cell<UpdateRow>> cells()
    {
        const auto direct = [](std::size_t payload) {
            return [payload](UpdateRow& r) {
                store().setStringWithSN(
                    r.m_t->sn, TarsicFieldName::firmwareInfo, R"({"mainVersion":"1.3.9"})");
                r.m_system = true;
                r.m_payload = payload;
            };
        };
        const auto in = [&](const char* name, ActInside::Matches m, std::size_t payload, int code,
                            std::string text, bool installs) {
            return with(inside<UpdateRow>(name, std::move(m), code), [&](auto& c) {
                c.text = std::move(text);
                c.setup = direct(payload);
                c.check = [installs](UpdateRow& r, const ActInside&) {
                    EXPECT_EQ(updatetest::installsOf(*r.m_t, r.m_path), installs ? 1u : 0u);
                    expectNoThreadLeft();
                    r.expectUpdatesAgain();
                };
            });
        };
        const auto silentFor = [](int action) {
            return [action](const SimFrame& req) {
                if (req.requestAction() == action)
                    return SimAnswer::none();
                return SimAnswer::reply(req, 0, R"({"verify":"ok"})");
            };
        };
        const auto phase = [](const char* name,
                               std::function<bool(UpdateRow&, const ActInside&)> at,
                               std::function<void(UpdateRow&)> setup, std::size_t payload,
                               std::size_t installs = 0) {
            return with(beside<UpdateRow>(name, std::move(at), 0, "stop update"), [&](auto& c) {
                c.bound = 10s;
                c.setup = [setup, payload](UpdateRow& r) {
                    r.m_payload = payload;
                    if (setup)
                        setup(r);
                };
                // The install command goes once, and only when the end came after it.
                c.check = [installs](UpdateRow& r, const ActInside& host) {
                    EXPECT_TRUE(host.answers().staysAt(host.answers().count(), 300ms));
                    EXPECT_EQ(updatetest::installsOf(*r.m_t, r.m_path), installs);
                    expectNoThreadLeft();
                };
            });
        };
        const auto uploading = [](UpdateRow&, const ActInside& host) {
            return updatetest::waitForUploading(host.answers(), 20s);
        };
        return {in(
                    "InProgress", [](const RecordedAnswer&) { return onThread("tsc-upd-ulprog"); },
                    8 * 1024 * 1024, 0, "stop update", false),
            in(
                "InUploaded", [](const RecordedAnswer& a) { return uploadStatus(a) == 2; },
                64 * 1024, 0, "stop update", false),
            in("InHandOver", codeIs(ERR_UPDATEPACKAGE_UPLOAD_FINISHED), 64 * 1024, 0, "stop update",
                false),
            in("InRefusal", codeIs(ERR_FTP_LOCAL_FILE_NOT_EXIST), 0, ERR_FTP_LOCAL_FILE_NOT_EXIST,
                descriptionWithError(ERR_FTP_LOCAL_FILE_NOT_EXIST), false),
            in("InFinal", isUpdateFinal, 64 * 1024, 0, R"({"install":"started"})", true),
            with(phase(
                     "WhileVerifying",
                     [](UpdateRow& r, const ActInside&) {
                         return r.m_t->channel0.waitForRequests(1, 10s);
                     },
                     [silentFor](UpdateRow& r) { r.m_t->channel0.setScript(silentFor(19)); },
                     256 * 1024),
                [](auto& c) {
                    const auto check = c.check;
                    c.check = [check](UpdateRow& r, const ActInside& host) {
                        check(r, host);
                        EXPECT_EQ(host.answers().count(), 1u) << "no report: nothing was sent";
                        EXPECT_FALSE(updatetest::stored(*r.m_t, r.m_path));
                    };
                }),
            phase("WhileUploading", uploading, nullptr, 8 * 1024 * 1024),
            // The end's own stop fails the put, and the half package's removal would wait for a
            // terminal slow to delete: it gives up at once.
            with(
                phase(
                    "WhileUploadingToASlowDelete", uploading,
                    [](UpdateRow& r) {
                        r.m_t->ftp->setLateDelete(25);
                        ASSERT_TRUE(r.m_t->ftp->start());
                        store().setMapValueFromSN(r.m_t->sn,
                            {{TarsicFieldName::syssetFtpPort, std::to_string(r.m_t->ftp->port())}});
                    },
                    8 * 1024 * 1024),
                [](auto& c) {
                    c.bound = 5s;
                    const auto check = c.check;
                    c.check = [check](UpdateRow& r, const ActInside& host) {
                        check(r, host);
                        EXPECT_FALSE(r.m_t->ftp->lateDeleteAnswered());
                    };
                }),
            phase(
                "WhileInstalling",
                [](UpdateRow& r, const ActInside&) {
                    return r.m_t->channel1.waitForRequests(1, 30s);
                },
                [silentFor](UpdateRow& r) { r.m_t->channel1.setScript(silentFor(8)); }, 256 * 1024,
                1),
            with(
                phase(
                    "WhileRemovingAfterStop",
                    [uploading](UpdateRow& r, const ActInside& host) {
                        if (!uploading(r, host))
                            return false;
                        r.withModule([&](UpdateHelper& module) {
                            module.stopCurrentUpdateTask("", r.m_stop.callback());
                        });
                        return testsupport::waitUntil(
                            [&] { return r.m_t->ftp->deletingLate(); }, 15s);
                    },
                    [](UpdateRow& r) {
                        // Past the removal's fixed waits of old, within the stall bound.
                        r.m_t->ftp->setLateDelete(25);
                        ASSERT_TRUE(r.m_t->ftp->start());
                        store().setMapValueFromSN(r.m_t->sn,
                            {{TarsicFieldName::syssetFtpPort, std::to_string(r.m_t->ftp->port())}});
                    },
                    8 * 1024 * 1024),
                [](auto& c) {
                    const auto check = c.check;
                    c.check = [check](UpdateRow& r, const ActInside& host) {
                        check(r, host);
                        ASSERT_EQ(r.m_stop.count(), 1u);
                        EXPECT_EQ(r.m_stop.at(0).code, 0);
                        EXPECT_EQ(r.m_stop.at(0).text, "Success");
                        EXPECT_FALSE(r.m_t->ftp->lateDeleteAnswered());
                    };
                })};
    }

private:
    testsupport::TempDir m_dir;
    FtpClient m_ftp;
    HttpHelper m_http;
    std::unique_ptr<TarsicRequester> m_tcp;
    std::unique_ptr<updatetest::Terminal> m_t;
    std::unique_ptr<HeldModule<UpdateHelper>> m_module;
    Form m_form = Form::Release;
    bool m_system = false;
    std::size_t m_payload = 256 * 1024;
    std::string m_path;
    CallbackRecorder m_stop;
};

// ---- the table ----

struct Entry {
    std::string name;
    std::function<void()> run;
};

template <class Row> void addRow(std::vector<Entry>& table)
{
    for (const Cell<Row>& cell : Row::cells()) {
        for (const Form form : {Form::Release, Form::ZlInit}) {
            const std::string name = std::string(Row::kName) + "_" + cell.name + "_"
                + (form == Form::Release ? "Release" : "ZlInit");
            table.push_back({name, [cell, form] { runCell(cell, form); }});
        }
    }
}

std::vector<Entry> table()
{
    std::vector<Entry> all;
    addRow<FontRow>(all);
    addRow<TransferRow>(all);
    addRow<DownloadRow>(all);
    addRow<UploadLogRow>(all);
    addRow<FeedbackRow>(all);
    addRow<OnlineDownloadRow>(all);
    addRow<DeviceInfoRow>(all);
    addRow<ScreenshotRow>(all);
    addRow<RecvCardRow>(all);
    addRow<UpdateRow>(all);
    return all;
}

class ModuleEnds : public ::testing::TestWithParam<Entry> { };

TEST_P(ModuleEnds, TheEndReturnsAndTheRunAnswersFinallyOnce)
{
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Cells, ModuleEnds, ::testing::ValuesIn(table()), testsupport::caseName);
// ---- ends inside an answer that a blocking call's wait serves ----

// Inside the answer to a read of the terminal (its callback thread) the host makes the blocking
// screenshot call; while that call waits, the same thread serves another answer of the
// terminal, inside which the host ends something: the SDK (zlInit) or a screen module of its
// own whose screenshot is being fetched. The end returns there, the blocking call returns with
// its own answer, the released module's run answers once with its stop.
class NestedEnd {
public:
    NestedEnd()
    {
        fs::create_directories(m_t.ftpRoot + "/shots");
        fs::create_directories(m_sdkShots);
        fs::create_directories(m_ownShots);
        testsupport::writeRandomFile(m_t.ftpRoot + "/shots/shot.png", 160 * 1024, 5);
        // The host's own module fetches a picture of seconds: its end lands while it runs.
        testsupport::writeRandomFile(m_t.ftpRoot + "/shots/own.png", 1 << 20, 6);
        m_t.server->stop();
        m_t.server->setRateLimit(64 * 1024); // a fetch of a second or two
        m_started = m_t.server->start();
        store().setIntWithSN(m_t.sn, TarsicFieldName::ftpPort, m_t.server->port());
        m_t.sim.setScript([this](const SimFrame& req) {
            if (req.what == WHAT_SCREENSHOT && req.payload.find("ownshots") != std::string::npos)
                return SimAnswer::reply(req, 0, R"({"path":"/shots/own.png"})");
            if (req.what == WHAT_SCREENSHOT)
                return SimAnswer::reply(req, 0, R"({"path":"/shots/shot.png"})");
            return m_t.answer(req);
        });
    }

    std::string shot(const std::string& folder) const
    {
        return json {{"sn", m_t.sn}, {"width", 1920}, {"height", 1080},
            {"downLoadDirectoryPath", folder}, {"pictureName", "shot.png"}, {"pictureType", 1},
            {"type", "PNG"}}
            .dump();
    }

    // Runs the case: end() inside the served answer. Returns the blocking call's answers.
    void run(const std::function<void()>& beforeOuter, const std::function<void()>& end)
    {
        ASSERT_TRUE(m_started);
        ASSERT_NO_FATAL_FAILURE(m_t.connectToSdk());
        if (beforeOuter) {
            ASSERT_NO_FATAL_FAILURE(beforeOuter());
        }
        static CallbackRecorder* inner = nullptr;
        CallbackRecorder innerAnswers;
        inner = &innerAnswers;
        std::atomic<bool> outerDone {false};
        std::string outerThread;
        unsigned short outerCode = 0;
        std::string outerText;
        const std::string request = shot(m_sdkShots);
        const std::string brightness = json {{"sn", m_t.sn}}.dump();
        zlGetScreenBrightnessAsync(
            brightness.c_str(), hostSlot(0, [&, request](unsigned short code, const char* text) {
                outerThread = CallbackRecorder::currentThreadName();
                outerCode = code;
                outerText = text;
                downLoadScreenshot(request.c_str(),
                    [](unsigned short code, const char* text) { inner->callback()(code, text); });
                outerDone = true;
            }));
        // Once the blocking call's fetch is under way, another answer of the terminal.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return !testsupport::sideFilesBelow(m_sdkShots).empty() || outerDone; }, 10s));
        std::atomic<bool> ended {false};
        std::string nestedThread;
        std::atomic<bool> servedInside {false};
        zlGetScreenBrightnessAsync(
            brightness.c_str(), hostSlot(1, [&](unsigned short, const char*) {
                nestedThread = CallbackRecorder::currentThreadName();
                servedInside = !outerDone;
                end();
                ended = true;
            }));
        testsupport::mustEndWithin(kBound, "the end inside the served answer",
            [&] { testsupport::waitUntil([&] { return ended && outerDone; }, 1h); });
        EXPECT_EQ(outerCode, 0) << outerText;
        EXPECT_EQ(outerThread.rfind("tarsic-cb", 0), 0u) << outerThread;
        EXPECT_TRUE(servedInside && nestedThread == outerThread)
            << "the answer was not served by the wait";
        ASSERT_EQ(innerAnswers.count(), 1u);
        EXPECT_EQ(innerAnswers.at(0).code, 0) << innerAnswers.at(0).text;
        EXPECT_TRUE(fs::exists(m_sdkShots + "/shot.png"));
        inner = nullptr;
        setHost(0, nullptr);
        setHost(1, nullptr);
    }

    Terminal m_t;
    bool m_started = false;
    std::string m_sdkShots = m_t.dir.file("sdkshots");
    std::string m_ownShots = m_t.dir.file("ownshots");
};

TEST(NestedEnds, ZlInitInsideAnAnswerServedByABlockingScreenshotReturnsAndTheCallGetsItsAnswer)
{
    restart(); // the store is open before the terminal is entered
    NestedEnd c;
    c.run(nullptr, [] { restart(); });
}

TEST(NestedEnds, AModuleReleasedInsideAnAnswerServedByABlockingCallAnswersItsRunOnce)
{
    restart(); // the store is open before the terminal is entered
    NestedEnd c;
    HeldModule<ScreenManager> own(
        std::make_unique<ScreenManager>(TarsicCore::getInstance().requester(), store(), c.m_t.ftp));
    CallbackRecorder ownRun;
    c.run(
        [&] {
            own->downLoadScreenshot(c.shot(c.m_ownShots), ownRun.callback());
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return !testsupport::sideFilesBelow(c.m_ownShots).empty(); }, 10s));
        },
        [&] { own.release(); });
    ASSERT_TRUE(ownRun.waitFor(1, 5s));
    EXPECT_TRUE(ownRun.staysAt(1, 500ms));
    EXPECT_EQ(ownRun.at(0).code, ERR_CURL_ABORTED_BY_CALLBACK) << ownRun.at(0).text;
    EXPECT_FALSE(fs::exists(c.m_ownShots + "/shot.png"));
}

// The screenshot's reply and the module's end at the same moment, many times over: the run
// answers once (its picture, or its stop), and the end returns.
TEST(NestedEnds, AScreenshotEndedAsItsReplyArrivesAnswersOnce)
{
    restart(); // the store is open before the terminal is entered
    NestedEnd c;
    ASSERT_NO_FATAL_FAILURE(c.m_t.connectToSdk());
    c.m_t.server->stop();
    c.m_t.server->setRateLimit(0);
    ASSERT_TRUE(c.m_t.server->start());
    store().setIntWithSN(c.m_t.sn, TarsicFieldName::ftpPort, c.m_t.server->port());
    std::mutex heldMutex;
    std::optional<SimFrame> held;
    c.m_t.sim.setScript([&](const SimFrame& req) {
        if (req.what == WHAT_SCREENSHOT) {
            std::lock_guard<std::mutex> lock(heldMutex);
            held = req;
            return SimAnswer::none();
        }
        return c.m_t.answer(req);
    });
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const bool release = i % 2 == 0;
        auto module = std::make_unique<HeldModule<ScreenManager>>(std::make_unique<ScreenManager>(
            TarsicCore::getInstance().requester(), store(), c.m_t.ftp));
        CallbackRecorder answers;
        const std::string folder = c.m_t.dir.file("race" + std::to_string(i));
        fs::create_directories(folder);
        if (release)
            (*module)->downLoadScreenshot(c.shot(folder), answers.callback());
        else
            zlDownLoadScreenshotAsync(c.shot(folder).c_str(), hostSlot(0, answers.callback()));
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(heldMutex);
                return held.has_value();
            },
            3s));
        SimFrame req;
        {
            std::lock_guard<std::mutex> lock(heldMutex);
            req = *held;
            held.reset();
        }
        std::thread reply([&] {
            c.m_t.sim.sendUnsolicited(
                SimAnswer::replyFrame(req, 0, R"({"path":"/shots/shot.png"})").frame);
        });
        // The end lands a little before, at or after the reply.
        std::this_thread::sleep_for(std::chrono::microseconds(300 * (i / 2 % 3)));
        testsupport::mustEndWithin(5s, "the end as the reply arrives", [&] {
            if (release)
                module->release();
            else
                restart();
        });
        reply.join();
        ASSERT_TRUE(answers.waitFor(1, 10s));
        EXPECT_TRUE(answers.staysAt(1, 150ms));
        const unsigned short code = answers.at(0).code;
        EXPECT_TRUE(code == 0 || code == ERR_CURL_ABORTED_BY_CALLBACK) << code;
        module.reset();
        setHost(0, nullptr);
    }
}

// ---- search, through the C functions ----

std::string searchPayload(int i, const std::string&)
{
    return R"({"sn":"ENDS)" + std::to_string(i) + R"(","tcpPort":16603,"syssetTcpPort":16605})";
}

std::string g_root;
std::atomic<int> g_answerInits {0};
std::atomic<int> g_answerInitResult {-1};
std::atomic<bool> g_otherInit {false};
std::atomic<int> g_otherInitResult {-1};

// The first answer calls zlInit; with g_otherInit, only once another host thread's zlInit has
// taken the search object this answer comes from.
void reinitInAnswer(unsigned short, const char*)
{
    if (g_answerInits.fetch_add(1) != 0)
        return;
    testsupport::Watch watch(20s, "zlInit inside a search answer");
    if (g_otherInit) {
        const std::shared_ptr<SerchTerminal> mine = TarsicCore::getSearchTerminal();
        std::thread other([] { g_otherInitResult = zlInit(g_root.c_str(), ""); });
        other.detach();
        testsupport::waitUntil([&] { return TarsicCore::getSearchTerminal() != mine; }, 10s);
    }
    g_answerInitResult = zlInit(g_root.c_str(), "");
}

void searchWithReinit(bool otherInit)
{
    testsupport::PeerNamespace peer;
    testsupport::TerminalFleet fleet(peer, "eo", "10.205.1", 2, searchPayload, false);
    ASSERT_TRUE(fleet.ok()) << fleet.error();
    ::setenv("TARSIC_ADAPTERS", fleet.adapter().c_str(), 1);
    testsupport::TempDir dir;
    g_root = dir.path() + "/sdk";
    ASSERT_EQ(zlInit(g_root.c_str(), ""), 0);
    g_otherInit = otherInit;
    zlSearchTerminalAsync(&reinitInAnswer);
    ASSERT_TRUE(testsupport::waitUntil([] { return g_answerInitResult != -1; }, 20s));
    EXPECT_EQ(g_answerInitResult, 0);
    if (otherInit) {
        ASSERT_TRUE(testsupport::waitUntil([] { return g_otherInitResult != -1; }, 20s));
        EXPECT_EQ(g_otherInitResult, 0);
    }
    // The search works afterwards: the new object has the ports.
    CallbackRecorder after;
    static CallbackRecorder* current = nullptr;
    current = &after;
    zlSearchTerminalAsync(
        [](unsigned short code, const char* text) { current->callback()(code, text); });
    ASSERT_TRUE(after.waitFor(2, 10s));
    for (const RecordedAnswer& a : after.all())
        EXPECT_EQ(a.code, 0) << a.text;
}

// zlInit replaces the search object again and again while a blocking search on another thread
// still holds the old one: each new object binds the ports, and the search afterwards answers.
TEST(SearchEnds, RepeatedZlInitDuringABlockingSearchLeavesTheNewObjectThePorts)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::PeerNamespace peer;
    testsupport::TerminalFleet fleet(peer, "eo", "10.205.1", 2, searchPayload, false);
    ASSERT_TRUE(fleet.ok()) << fleet.error();
    ::setenv("TARSIC_ADAPTERS", fleet.adapter().c_str(), 1);
    testsupport::TempDir dir;
    g_root = dir.path() + "/sdk";
    ASSERT_EQ(zlInit(g_root.c_str(), ""), 0);
    std::thread blocking([] { serchTerminal([](unsigned short, const char*) {}); });
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(zlInit(g_root.c_str(), ""), 0);
    CallbackRecorder after;
    static CallbackRecorder* current = nullptr;
    current = &after;
    zlSearchTerminalAsync(
        [](unsigned short code, const char* text) { current->callback()(code, text); });
    ASSERT_TRUE(after.waitFor(2, 10s));
    for (const RecordedAnswer& a : after.all())
        EXPECT_EQ(a.code, 0) << a.text;
    testsupport::mustEndWithin(10s, "the blocking search", [&] { blocking.join(); });
}

TEST(SearchEnds, ZlInitInsideASearchAnswerReturns)
{
    TARSIC_RUN_IN_NETNS();
    searchWithReinit(false);
}

TEST(SearchEnds, ZlInitInsideASearchAnswerWhileAnotherThreadIsInZlInitReturnsOnBoth)
{
    TARSIC_RUN_IN_NETNS();
    searchWithReinit(true);
}

} // namespace
