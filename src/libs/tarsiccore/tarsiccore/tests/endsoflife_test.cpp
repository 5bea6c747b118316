// Ends of life across the modules that answer a host from threads of their own: one row per
// module (a small fixture each), one column per kind of answer or phase of a run. The host
// releases the module inside each kind of answer (on the module's own thread), or from its own
// thread while the run is in each phase: the release returns within the watchdog's bound and
// the run's final answer comes once. The search rows go through the C functions in a network
// namespace of their own: zlInit inside a search answer, also while another host thread is in
// zlInit, returns 0 on both threads.
#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"

#include "callbackrecorder.h"
#include "casename.h"
#include "ftptestserver.h"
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
#include "ftp/ftpclient.h"
#include "layouttemplates/layouttemplates.h"
#include "playfont/playfont.h"
#include "programeditor/programeditor.h"
#include "serchterminal/serchterminal.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccore/tarsiccore.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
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

testsupport::SdkTestEnvironment& g_env = testsupport::SdkTestEnvironment::install("ends.log");

DataManager& store()
{
    return DataManager::getInstance();
}

// Where the host lets go of the module.
enum class End {
    InProgress, // inside a progress report, on the module's progress thread
    InRefusal, // inside the refusal of a second start while the run uploads
    InFinal, // inside the final answer, on the module's worker
    WhileAsking, // from the host's thread while the terminal has not answered the first query
    WhileUploading, // from the host's thread while the files upload
    WhileConfirming // from the host's thread while the terminal has not confirmed the files
};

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
            return SimAnswer::reply(req, 0, folders());
        if (req.what == 51 && req.requestType() == 0)
            return SimAnswer::reply(req, 0, R"({"fontPath":"/system/fonts"})");
        if (req.what == 51 && req.requestType() == 2 && req.requestAction() == 8)
            return SimAnswer::reply(req, 0, R"({"registered":true})");
        return SimAnswer::reply(req, 0, "{}");
    }

    static std::string folders()
    {
        return json {{"canTranster", true}, {"uploadMediaUrl", "sdcard/media"},
            {"appliedInfos",
                {{"name", "p"}, {"identifier", "x"}, {"uploadUrl", "/sdcard/program/p1"},
                    {"statusCode", 0}, {"source", 0}}},
            {"directoryInfos",
                json::array(
                    {{{"type", "sd"}, {"directoryUrl", "sdcard/media"}, {"totalSize", 1LL << 34},
                        {"availableSize", 1LL << 33}, {"criticalSize", 0}, {"reserveSize", 0}}})}}
            .dump();
    }

    std::size_t framesOf(int what) { return sim.requestsOf(what).size(); }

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

// The SDK as a C host starts it, once per test program.
const std::string& sdkRoot()
{
    static testsupport::TempDir dir;
    static const std::string root = dir.path() + "/sdk";
    return root;
}

// The terminal known to the SDK's own requester (for the C functions), logged in.
void connectToSdk(Terminal& t)
{
    DataManager::getInstance().setStringWithSN(
        t.sn, TarsicFieldName::tcpPort, std::to_string(t.sim.port()));
    CallbackRecorder connect;
    TarsicRequestData record(WHAT_CONNECT, t.sn, "");
    record.tcpMode = TCP_MODE_COMMAND;
    TarsicCore::getInstance().requester().request(record, connect.callback());
    ASSERT_TRUE(connect.waitFor(1, 3s));
    ASSERT_EQ(connect.at(0).code, 65297);
    TarsicCoreCommon::setTerminalStates(t.sn, TCP_MODE_COMMAND, LoginedBySelf);
}

// One module under test: starts its run in the C++ form (the module object the row holds) or
// through the C function (the SDK's module), and is released.
class ModuleRow {
public:
    virtual ~ModuleRow() = default;
    virtual void start(ResultCallback callback) = 0;
    virtual void startC(void (*callback)(unsigned short, const char*)) = 0;
    virtual void release() = 0;
    // The command whose first frame and confirmation frame mark the run's phases.
    virtual int command() const = 0;
};

class FontRow : public ModuleRow {
public:
    explicit FontRow(Terminal& t)
        : m_t(t)
        , m_module(std::make_unique<PlayFont>(*t.requester, store(), t.ftp))
    {
        fs::create_directories(m_fonts);
        testsupport::writeRandomFile(m_fonts + "/a.ttf", 400000, 1);
        testsupport::writeRandomFile(m_fonts + "/b.ttf", 300000, 2);
    }
    std::string request() const
    {
        const json fonts = {{{"name", "A"}, {"style", {"regular"}}, {"file", {"a.ttf", "b.ttf"}}}};
        return json {{"sn", m_t.sn}, {"localFontPath", m_fonts}, {"taskInfo", {{"fonts", fonts}}}}
            .dump();
    }
    void start(ResultCallback callback) override
    {
        m_module->updateFont(request(), std::move(callback));
    }
    void startC(void (*callback)(unsigned short, const char*)) override
    {
        zlUpdateFontAsync(request().c_str(), callback);
    }
    void release() override { m_module.reset(); }
    int command() const override { return 51; }

private:
    Terminal& m_t;
    std::string m_fonts = m_t.dir.file("fonts");
    std::unique_ptr<PlayFont> m_module;
};

class TransferRow : public ModuleRow {
public:
    explicit TransferRow(Terminal& t)
        : m_t(t)
        , m_module(std::make_unique<ProgramEditor>(*t.requester, store(), t.ftp))
    {
        LayoutTemplates::setSystemTplInfo(store(), LayoutTemplates::defaultDocument());
        CallbackRecorder created;
        m_module->createProgram(
            json {{"name", "p"}, {"width", 1920}, {"height", 1080}, {"tplID", 0},
                {"winInfo",
                    {{"width", 1}, {"height", 1}, {"left", 0}, {"top", 0}, {"zindex", 1},
                        {"index", 0}}}}
                .dump(),
            created.callback());
        const std::int64_t id
            = json::parse(created.at(0).text)["onSuccess"]["programID"].get<std::int64_t>();
        CallbackRecorder made;
        m_module->makeProgram(
            json {{"outPutPath", m_out}, {"programID", id}, {"mediasPath", json::array()}}.dump(),
            made.callback());
        m_program = m_out + "/program" + std::to_string(id);
        fs::create_directories(m_media);
        testsupport::writeRandomFile(m_media + "/clip0.mp4", 700000, 3);
    }
    std::string request() const
    {
        return json {{"sn", m_t.sn}, {"programName", "p"}, {"deviceIdentifier", "dev"},
            {"iconPath", ""}, {"iconName", ""},
            {"sendProgramFilePaths",
                {{"programPath", m_program}, {"mediasPath", {{m_media + "/clip0.mp4", ""}}}}}}
            .dump();
    }
    void start(ResultCallback callback) override
    {
        m_module->startTransferProgram(request(), std::move(callback));
    }
    void startC(void (*callback)(unsigned short, const char*)) override
    {
        zlStartTransferProgramAsync(request().c_str(), callback);
    }
    void release() override { m_module.reset(); }
    int command() const override { return 30; }

private:
    Terminal& m_t;
    std::string m_out = m_t.dir.file("out");
    std::string m_media = m_t.dir.file("media");
    std::string m_program;
    std::unique_ptr<ProgramEditor> m_module;
};

struct EndCase {
    const char* name;
    std::function<std::unique_ptr<ModuleRow>(Terminal&)> make;
    End end;
    bool throughC = false; // the C functions, zlInit for the release
};

template <class Row> std::unique_ptr<ModuleRow> make(Terminal& t)
{
    return std::make_unique<Row>(t);
}

bool isFinal(unsigned short code)
{
    return code != ERR_MEDIA_UPLOADING;
}

std::size_t finalsOf(const CallbackRecorder& rec)
{
    std::size_t n = 0;
    for (const RecordedAnswer& a : rec.all())
        n += isFinal(a.code) ? 1 : 0;
    return n;
}

// The host's two callbacks of a case. A C callback reaches its answer through a shared
// pointer, so an answer still running when the case ends (its thread let go) keeps it alive.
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

class ModuleEnds : public ::testing::TestWithParam<EndCase> { };

TEST_P(ModuleEnds, TheReleaseReturnsAndTheRunAnswersFinallyOnce)
{
    const EndCase& c = GetParam();
    if (c.throughC && !TarsicCore::getInstance().isInitialised())
        ASSERT_EQ(zlInit(sdkRoot().c_str(), "credentials"), 0);
    Terminal t;
    ASSERT_TRUE(t.started);
    ASSERT_NO_FATAL_FAILURE(testsupport::logInAt(*t.requester, t.sn));
    if (c.throughC)
        ASSERT_NO_FATAL_FAILURE(connectToSdk(t));
    std::unique_ptr<ModuleRow> row = c.make(t);
    std::atomic<bool> released {false};
    std::atomic<int> initResult {0};
    auto release = [&] {
        if (released.exchange(true))
            return;
        // On the thread it is called on: inside an answer, one of the module's own.
        testsupport::Watch watch(20s, std::string("the release of ") + c.name);
        if (c.throughC)
            initResult = zlInit(sdkRoot().c_str(), "credentials");
        else
            row->release();
    };
    CallbackRecorder rec;
    CallbackRecorder refusal;
    std::atomic<bool> refused {false};
    t.silentAsk = c.end == End::WhileAsking;
    t.silentConfirm = c.end == End::WhileConfirming;
    setHost(0, [&, record = rec.callback()](unsigned short code, const char* text) {
        record(code, text);
        if ((c.end == End::InProgress && code == ERR_MEDIA_UPLOADING)
            || (c.end == End::InFinal && isFinal(code)))
            release();
    });
    setHost(1, [&, answer = refusal.callback()](unsigned short code, const char* text) {
        answer(code, text);
        refused = true;
        release();
    });
    auto start = [&](int slot) {
        if (c.throughC)
            row->startC(slot == 0 ? &hostCallback<0> : &hostCallback<1>);
        else
            row->start(slot == 0 ? &hostCallback<0> : &hostCallback<1>);
    };
    start(0);
    switch (c.end) {
    case End::InRefusal:
        ASSERT_TRUE(rec.waitFor(1, 20s));
        start(1);
        ASSERT_TRUE(testsupport::waitUntil([&] { return refused.load(); }, 10s));
        ASSERT_EQ(refusal.count(), 1u);
        EXPECT_EQ(refusal.at(0).code, ERR_TRANSFER_RUNNING);
        break;
    case End::WhileAsking:
        ASSERT_TRUE(testsupport::waitUntil([&] { return t.framesOf(row->command()) >= 1; }, 10s));
        release();
        break;
    case End::WhileUploading:
        ASSERT_TRUE(rec.waitFor(1, 20s));
        release();
        break;
    case End::WhileConfirming:
        ASSERT_TRUE(testsupport::waitUntil([&] { return t.framesOf(row->command()) >= 2; }, 30s));
        release();
        break;
    default:
        break;
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return finalsOf(rec) >= 1; }, 30s))
        << rec.count() << " answers, none final";
    EXPECT_TRUE(testsupport::waitUntil([&] { return released.load(); }, 10s));
    const std::size_t all = rec.count();
    EXPECT_TRUE(rec.staysAt(all, 700ms)) << "an answer after the final one";
    EXPECT_EQ(finalsOf(rec), 1u);
    EXPECT_TRUE(isFinal(rec.all().back().code));
    EXPECT_EQ(initResult, 0);
    setHost(0, nullptr);
    setHost(1, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Rows, ModuleEnds,
    ::testing::Values(EndCase {"FontInProgress", make<FontRow>, End::InProgress},
        EndCase {"FontInRefusal", make<FontRow>, End::InRefusal},
        EndCase {"FontInFinal", make<FontRow>, End::InFinal},
        EndCase {"FontWhileAsking", make<FontRow>, End::WhileAsking},
        EndCase {"FontWhileUploading", make<FontRow>, End::WhileUploading},
        EndCase {"FontWhileConfirming", make<FontRow>, End::WhileConfirming},
        EndCase {"FontZlInitInProgress", make<FontRow>, End::InProgress, true},
        EndCase {"FontZlInitInRefusal", make<FontRow>, End::InRefusal, true},
        EndCase {"FontZlInitInFinal", make<FontRow>, End::InFinal, true},
        EndCase {"FontZlInitWhileAsking", make<FontRow>, End::WhileAsking, true},
        EndCase {"FontZlInitWhileUploading", make<FontRow>, End::WhileUploading, true},
        EndCase {"FontZlInitWhileConfirming", make<FontRow>, End::WhileConfirming, true},
        EndCase {"TransferInProgress", make<TransferRow>, End::InProgress},
        EndCase {"TransferInRefusal", make<TransferRow>, End::InRefusal},
        EndCase {"TransferInFinal", make<TransferRow>, End::InFinal},
        EndCase {"TransferWhileAsking", make<TransferRow>, End::WhileAsking},
        EndCase {"TransferWhileUploading", make<TransferRow>, End::WhileUploading},
        EndCase {"TransferWhileConfirming", make<TransferRow>, End::WhileConfirming},
        EndCase {"TransferZlInitInProgress", make<TransferRow>, End::InProgress, true},
        EndCase {"TransferZlInitInRefusal", make<TransferRow>, End::InRefusal, true},
        EndCase {"TransferZlInitInFinal", make<TransferRow>, End::InFinal, true},
        EndCase {"TransferZlInitWhileAsking", make<TransferRow>, End::WhileAsking, true},
        EndCase {"TransferZlInitWhileUploading", make<TransferRow>, End::WhileUploading, true},
        EndCase {"TransferZlInitWhileConfirming", make<TransferRow>, End::WhileConfirming, true}),
    testsupport::caseName);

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
