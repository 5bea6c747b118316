// Updates of a terminal from a package on the PC, end to end: the terminal simulator answers
// the verify and install commands on its two channels, a real FTP server (pyftpdlib, slowed
// down so that an upload lasts long enough to watch) receives the package with the terminal's
// credentials, and the archives are zip files made by the test.
#include "updatehelper/packagecontents.h"
#include "updatehelper/updatehelper.h"
#include "updatetestsupport.h"

#include "callbackrecorder.h"
#include "childprocess.h"
#include "datamanager/datamanager.h"
#include "errortext/errortext.h"
#include "filehelper/filehelper.h"
#include "ftp/ftpclient.h"
#include "ftptestserver.h"
#include "http/httphelper.h"
#include "ownthreads/faultpoint.h"
#include "sdktestenvironment.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"
#include "terminalsimulator.h"
#include "testfiles.h"
#include "waituntil.h"
#include "watchdog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include <signal.h>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;
using testsupport::RecordedAnswer;
using testsupport::SimAnswer;
using testsupport::SimFrame;
using testsupport::TerminalSimulator;
using updatetest::expectInstalled;
using updatetest::finalAnswers;
using updatetest::installsOf;
using updatetest::isProgress;
using updatetest::kDescription;
using updatetest::makePackage;
using updatetest::SlowFtpServer;
using updatetest::stored;
using updatetest::Terminal;
using updatetest::waitForEnd;
using updatetest::waitForUploading;
namespace fs = std::filesystem;

namespace {

auto& environment = testsupport::SdkTestEnvironment::install("updatehelper.log");

constexpr const char* kSuffix = "Up9#kQ!3z";

class UpdateHelperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("TARSIC_FTP_PASSWORD_SUFFIX", kSuffix, 1);
        setenv("TARSIC_INTERNET_PROBE_HOST", "localhost", 1);
    }

    void SetUp() override
    {
        TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
        TcpHelperOptions options;
        options.heartbeatInterval = 1h;
        options.connectTimeoutMs = 2000;
        options.lookup = [this](const std::string& sn) {
            StoredTerminal t;
            t.ip = "127.0.0.1";
            for (const auto& terminal : m_terminals) {
                if (terminal->sn == sn) {
                    t.tcpPort = terminal->channel0.port();
                    t.syssetTcpPort = terminal->channel1.port();
                }
            }
            return t;
        };
        m_requester = std::make_unique<TarsicRequester>(std::make_unique<TcpHelper>(options));
        m_helper = std::make_unique<UpdateHelper>(
            *m_requester, DataManager::getInstance(), m_ftp, m_http);
    }

    void TearDown() override
    {
        m_helper.reset();
        m_requester.reset();
    }

    // A logged-in terminal on both channels with its own FTP server; firmware "" stores none.
    Terminal& addTerminal(const std::string& firmware = R"({"mainVersion":"1.5.0"})",
        long rate = 4 * 1024 * 1024, const std::string& product = "T1")
    {
        m_terminals.push_back(
            updatetest::makeTerminal(m_dir.path(), kSuffix, firmware, rate, product));
        Terminal& t = *m_terminals.back();
        updatetest::logIn(*m_requester, t);
        return t;
    }

    std::string package(
        const std::string& name, std::size_t payload, const std::string* description = nullptr)
    {
        static const std::string standard = kDescription;
        const std::string path = m_dir.file(name);
        makePackage(path, description ? description : &standard, payload);
        return path;
    }

    std::string request(const Terminal& t, const std::string& path)
    {
        return updatetest::updateRequest(t, path);
    }

    // A stop's answer that is recorded and, inside it, starts the update of path again.
    ResultCallback restartingOnStop(CallbackRecorder& stop, const Terminal& t,
        const std::string& path, CallbackRecorder& restarted)
    {
        return [this, &t, path, record = stop.callback(), next = restarted.callback()](
                   unsigned short code, const char* text) {
            record(code, text);
            m_helper->updateApp(request(t, path), next);
        };
    }

    testsupport::TempDir m_dir;
    FtpClient m_ftp;
    HttpHelper m_http;
    std::vector<std::unique_ptr<Terminal>> m_terminals;
    std::unique_ptr<TarsicRequester> m_requester;
    std::unique_ptr<UpdateHelper> m_helper;
};

TEST_F(UpdateHelperTest, VerifyRoadReportsEachStageAndThePackageArrivesWhole)
{
    Terminal& t = addTerminal(R"({"mainVersion":"1.5.0"})", 2 * 1024 * 1024);
    // Larger than the loopback socket buffers, so that counted bytes are still growing.
    const std::string path = package("player-2.3.4.tupak", 16 * 1024 * 1024);
    const std::int64_t size = FileHelper::getFileSize(path);
    CallbackRecorder rec;
    m_helper->updateApp(request(t, path), rec.callback());
    ASSERT_TRUE(waitForEnd(rec, 30s));
    EXPECT_TRUE(rec.staysAt(rec.count(), 300ms));
    const std::vector<RecordedAnswer> all = rec.all();
    ASSERT_GE(all.size(), 5u);
    // 65320 status 0, status 1 reports with growing counts, status 2, 65321, the reply.
    auto progress = [&](std::size_t i) { return nlohmann::json::parse(all[i].text); };
    EXPECT_EQ(all[0].code, ERR_UPDATEPACKAGE_UPLOADING);
    EXPECT_EQ(
        progress(0), (nlohmann::json {{"status", 0}, {"bytesSent", 0}, {"bytesTotal", size}}));
    std::size_t i = 1;
    std::int64_t last = -1;
    for (;
         i < all.size() && all[i].code == ERR_UPDATEPACKAGE_UPLOADING && progress(i)["status"] == 1;
         ++i) {
        EXPECT_GT(progress(i)["bytesSent"].get<std::int64_t>(), last);
        last = progress(i)["bytesSent"];
        EXPECT_EQ(progress(i)["bytesTotal"], size);
    }
    EXPECT_GE(i, 2u) << "at least one report while uploading";
    ASSERT_EQ(all.size(), i + 3);
    EXPECT_EQ(all[i].code, ERR_UPDATEPACKAGE_UPLOADING);
    EXPECT_EQ(
        progress(i), (nlohmann::json {{"status", 2}, {"bytesSent", size}, {"bytesTotal", size}}));
    EXPECT_EQ(all[i + 1].code, ERR_UPDATEPACKAGE_UPLOAD_FINISHED);
    const nlohmann::json status = nlohmann::json::parse(all[i + 1].text);
    EXPECT_EQ(status["status"], 0);
    EXPECT_EQ(status["version"], "2.3.4");
    EXPECT_EQ(status["packageType"], "APP");
    EXPECT_EQ(status["packageName"], "player-2.3.4.tupak");
    EXPECT_EQ(all[i + 2].code, 0);
    EXPECT_EQ(all[i + 2].text, R"({"install":"started"})");

    // The package on the server is the local one, byte for byte.
    EXPECT_EQ(testsupport::md5OfFile(t.ftp->root() + "/player-2.3.4.tupak"),
        testsupport::md5OfFile(path));
    // Verify on channel 0 with the description, install on channel 1 with the task.
    const std::vector<SimFrame> verify = t.channel0.requests();
    ASSERT_EQ(verify.size(), 1u);
    EXPECT_EQ(verify[0].what, WHAT_UPDATE);
    EXPECT_EQ(verify[0].requestAction(), 19);
    EXPECT_EQ(nlohmann::json::parse(verify[0].payload)["version"], "2.3.4");
    const std::vector<SimFrame> install = t.channel1.requests();
    ASSERT_EQ(install.size(), 1u);
    EXPECT_EQ(install[0].what, WHAT_UPDATE);
    EXPECT_EQ(install[0].requestAction(), 8);
    const nlohmann::json task = nlohmann::json::parse(install[0].payload)["tasks"][0];
    EXPECT_EQ(task["md5"], testsupport::md5OfFile(path));
    EXPECT_EQ(task["size"], size);
    EXPECT_EQ(task["source"], "/cache/player-2.3.4.tupak");
    EXPECT_EQ(task["packageType"], "TUPAK");
    EXPECT_EQ(task["version"], "2.3.4");
}

// A Kaplor terminal takes the package as "admin" under its cache folder and installs it from
// there on channel 0.
// A throw of any kind during the verification (an int here) ends the update once with its
// failure, sends nothing and frees the slot: the next update of the kind is taken.
TEST_F(UpdateHelperTest, AVerificationThatThrowsAnythingAnswersItsFailureOnce)
{
    Terminal& t = addTerminal();
    const std::string path = package("player-2.3.4.tupak", 64 * 1024);
    faultpoint::setHook([](const char* name) {
        if (std::string(name) == "UpdateHelper verification")
            throw 7;
    });
    CallbackRecorder rec;
    m_helper->updateApp(request(t, path), rec.callback());
    const bool ended = waitForEnd(rec, 10s);
    faultpoint::setHook({});
    ASSERT_TRUE(ended);
    EXPECT_TRUE(rec.staysAt(rec.count(), 300ms));
    ASSERT_EQ(rec.count(), 1u);
    EXPECT_EQ(rec.at(0).code, ERR_COMMON);
    EXPECT_EQ(rec.at(0).text, "unknown exception");
    EXPECT_TRUE(t.channel0.requests().empty()) << "the verification was sent";

    CallbackRecorder next;
    m_helper->updateApp(request(t, path), next.callback());
    ASSERT_TRUE(waitForEnd(next, 30s));
    EXPECT_EQ(next.all().back().code, 0) << next.all().back().text;
}

// A Kaplor terminal's update that ended well: the package whole in the player's cache folder,
// verified and installed from there, both on channel 0; the frames of channel 0.
std::vector<SimFrame> expectInstalledFromThePlayersCache(
    const Terminal& t, const std::string& path, const CallbackRecorder& rec)
{
    EXPECT_EQ(rec.all().back().code, 0) << rec.all().back().text;
    EXPECT_EQ(
        testsupport::md5OfFile(t.ftp->root() + "/sdcard/quil/tarsic_terminal/cache/kaplor.tupak"),
        testsupport::md5OfFile(path));
    const std::vector<SimFrame> frames = t.channel0.requests();
    EXPECT_EQ(frames.size(), 2u) << "verify and install, both on channel 0";
    if (frames.size() == 2) {
        EXPECT_EQ(frames[1].requestAction(), 8);
        EXPECT_EQ(nlohmann::json::parse(frames[1].payload)["tasks"][0]["source"],
            "/sdcard/quil/tarsic_terminal/cache/kaplor.tupak");
    }
    EXPECT_TRUE(t.channel1.requests().empty());
    return frames;
}

TEST_F(UpdateHelperTest, KaplorTerminalGetsThePackageInItsCacheFolder)
{
    Terminal& t = addTerminal(R"({"mainVersion":"1.5.0"})", 4 * 1024 * 1024, "Kaplor");
    const std::string path = package("kaplor.tupak", 64 * 1024);
    CallbackRecorder rec;
    m_helper->updateApp(request(t, path), rec.callback());
    ASSERT_TRUE(waitForEnd(rec, 30s));
    const std::vector<SimFrame> frames = expectInstalledFromThePlayersCache(t, path, rec);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(
        nlohmann::json::parse(frames[0].payload)["packages"][0].count("isUpgradeAppAfterOS"), 0u);
}

// The place the package goes, the install's source and the install's channel follow one read
// of the terminal's row: a product stored anew while the package travels (another program's
// search or log-in of the terminal) changes none of them, so the terminal is never told to
// install from a folder the package did not go to.
TEST_F(UpdateHelperTest, TheInstallFollowsTheRowThePackageWasSentBy)
{
    // Large and slow enough (past what the sockets' buffers take at once) that the first upload
    // report, half a second in, comes while the package travels.
    Terminal& t = addTerminal(R"({"mainVersion":"1.5.0"})", 2 * 1024 * 1024, "Kaplor");
    const std::string path = package("kaplor.tupak", 8 * 1024 * 1024);
    CallbackRecorder rec;
    std::atomic<bool> changed {false};
    ResultCallback record = rec.callback();
    m_helper->updateApp(
        request(t, path), [&, record, sn = t.sn](unsigned short code, const char* text) {
            // The first upload report comes once the transfer has its address.
            if (code == ERR_UPDATEPACKAGE_UPLOADING
                && nlohmann::json::parse(text)["status"] == ns::UPDATE_PACKAGE_TRANSFER_STARTED
                && !changed.exchange(true))
                EXPECT_TRUE(DataManager::getInstance().setStringWithSN(
                    sn, TarsicFieldName::productName, "T1"));
            record(code, text);
        });
    ASSERT_TRUE(waitForEnd(rec, 30s));
    EXPECT_TRUE(changed);
    expectInstalledFromThePlayersCache(t, path, rec);
}

// The verification the host asks for itself: its log-in and firmware checks, nothing sent when
// they fail.
TEST_F(UpdateHelperTest, VerificationChecksLoginAndFirmware)
{
    Terminal& old = addTerminal(R"({"mainVersion":"1.3.0"})");
    Terminal& qx = addTerminal(R"({"mainVersion":"2.0.0","productName":"QX-9"})");
    Terminal& half = addTerminal();
    TarsicCoreCommon::setTerminalStates(half.sn, TCP_MODE_SYSSET, NotConnected);
    Terminal& kaplor = addTerminal(R"({"mainVersion":"1.5.0"})", 4 * 1024 * 1024, "Kaplor");
    TarsicCoreCommon::setTerminalStates(kaplor.sn, TCP_MODE_SYSSET, NotConnected);
    struct Case {
        const char* name;
        Terminal* terminal;
        unsigned short code;
    };
    const std::vector<Case> table = {
        {"firmware 1.3.0", &old, ERR_CURRENT_VERSION_ROLLBACK_UNSUPPORTED},
        {"QX product", &qx, ERR_CURRENT_VERSION_ROLLBACK_UNSUPPORTED},
        {"second channel not logged in", &half, ERR_NOT_LOGINED},
        {"Kaplor needs channel 0 only", &kaplor, 0},
    };
    const nlohmann::json description = nlohmann::json::parse(kDescription);
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        CallbackRecorder rec;
        m_helper->updateVerify(
            nlohmann::json {{"sn", c.terminal->sn}, {"verifyInfo", description}}.dump(),
            rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 5s));
        EXPECT_EQ(rec.at(0).code, c.code) << rec.at(0).text;
        EXPECT_EQ(c.terminal->channel0.requests().size(), c.code == 0 ? 1u : 0u);
    }
}

TEST_F(UpdateHelperTest, OldFirmwareTakesTheDirectRoadWithoutVerification)
{
    Terminal& t = addTerminal(R"({"mainVersion":"1.3.9"})");
    const std::string path = package("direct.tupak", 64 * 1024);
    CallbackRecorder rec;
    m_helper->updateOS(request(t, path), rec.callback());
    ASSERT_TRUE(waitForEnd(rec, 30s));
    EXPECT_EQ(rec.all().back().code, 0);
    EXPECT_TRUE(t.channel0.requests().empty()) << "no verification";
    ASSERT_EQ(t.channel1.requests().size(), 1u);
    const nlohmann::json task = nlohmann::json::parse(t.channel1.requests()[0].payload)["tasks"][0];
    EXPECT_EQ(task["version"], "");
    const std::vector<RecordedAnswer> all = rec.all();
    EXPECT_EQ(nlohmann::json::parse(all[all.size() - 2].text)["packageType"], "OS");
}

TEST_F(UpdateHelperTest, StopMidUploadAnswersBothCallbacksAndLeavesNoHalfPackage)
{
    Terminal& t = addTerminal(R"({"mainVersion":"1.5.0"})", 1024 * 1024);
    const std::string path = package("stopped.tupak", 8 * 1024 * 1024);
    CallbackRecorder rec;
    m_helper->updateApp(request(t, path), rec.callback());
    ASSERT_TRUE(waitForUploading(rec, 20s));
    // The two threads of an upload, each under its own name (so that the counts below see them).
    EXPECT_EQ(testsupport::countThreadsNamed("tsc-upd-upload"), 1u);
    EXPECT_EQ(testsupport::countThreadsNamed("tsc-upd-ulprog"), 1u);
    CallbackRecorder stop;
    m_helper->stopCurrentUpdateTask("", stop.callback());
    ASSERT_TRUE(stop.waitFor(1, 10s));
    EXPECT_EQ(stop.at(0).code, 0);
    EXPECT_EQ(stop.at(0).text, "Success");
    ASSERT_TRUE(waitForEnd(rec, 15s));
    EXPECT_TRUE(rec.staysAt(rec.count(), 300ms));
    EXPECT_TRUE(stop.staysAt(1, 10ms));
    EXPECT_EQ(rec.all().back().code, 0);
    EXPECT_EQ(rec.all().back().text, "stop update");
    EXPECT_FALSE(fs::exists(t.ftp->root() + "/stopped.tupak"));
    EXPECT_EQ(t.channel1.requests().size(), 0u) << "no install command";

    // Nothing runs any more: a stop now answers at once, and the next update goes through.
    CallbackRecorder idle;
    m_helper->stopCurrentUpdateTask("", idle.callback());
    ASSERT_EQ(idle.count(), 1u);
    EXPECT_EQ(idle.at(0).text, "Success");
    EXPECT_EQ(testsupport::countThreadsNamed("tsc-upd-upload"), 0u);
    EXPECT_EQ(testsupport::countThreadsNamed("tsc-upd-ulprog"), 0u);
}

TEST_F(UpdateHelperTest, ServerKilledMidUploadFailsOnceAndTheNextUpdateWorks)
{
    Terminal& t = addTerminal(R"({"mainVersion":"1.5.0"})", 1024 * 1024);
    const std::string path = package("killed.tupak", 8 * 1024 * 1024);
    CallbackRecorder rec;
    m_helper->updateApp(request(t, path), rec.callback());
    ASSERT_TRUE(waitForUploading(rec, 20s));
    t.ftp->kill();
    ASSERT_TRUE(waitForEnd(rec, 30s));
    EXPECT_TRUE(rec.staysAt(rec.count(), 1500ms)) << "no report after the failure";
    EXPECT_EQ(finalAnswers(rec), 1u);
    EXPECT_NE(rec.all().back().code, 0);
    EXPECT_FALSE(rec.all().back().text.empty());
    EXPECT_EQ(testsupport::countThreadsNamed("tsc-upd-upload"), 0u);
    EXPECT_EQ(testsupport::countThreadsNamed("tsc-upd-ulprog"), 0u);

    ASSERT_TRUE(t.ftp->start());
    DataManager::getInstance().setIntWithSN(t.sn, TarsicFieldName::syssetFtpPort, t.ftp->port());
    const std::string small = package("after.tupak", 256 * 1024);
    CallbackRecorder next;
    m_helper->updateApp(request(t, small), next.callback());
    ASSERT_TRUE(waitForEnd(next, 30s));
    EXPECT_EQ(next.all().back().code, 0) << next.all().back().text;
    EXPECT_EQ(
        testsupport::md5OfFile(t.ftp->root() + "/after.tupak"), testsupport::md5OfFile(small));
}

// An upload whose byte count stops moving goes on while the terminal is logged in on both
// channels; once it is not, the update ends with 65363.
TEST_F(UpdateHelperTest, StalledUploadEndsWhenTheTerminalIsGone)
{
    Terminal& t = addTerminal(R"({"mainVersion":"1.5.0"})", 1024 * 1024);
    const std::string path = package("stalled.tupak", 16 * 1024 * 1024);
    CallbackRecorder rec;
    m_helper->updateApp(request(t, path), rec.callback());
    ASSERT_TRUE(waitForUploading(rec, 20s));
    t.ftp->pause(true);
    struct Resume {
        SlowFtpServer& server;
        ~Resume() { server.pause(false); }
    } resume {*t.ftp};
    // Past the first connection check (about 6 s without progress) the update still runs.
    std::this_thread::sleep_for(8s);
    for (const RecordedAnswer& a : rec.all())
        ASSERT_TRUE(isProgress(a)) << a.code << " " << a.text;
    TarsicCoreCommon::setTerminalStates(t.sn, TCP_MODE_SYSSET, NotConnected);
    // The server stays paused, as a terminal that is gone: no byte moves any more, so only the
    // stall check can end the upload (the removal of the half package then waits for the FTP
    // client's connect time-out).
    ASSERT_TRUE(waitForEnd(rec, 30s));
    EXPECT_EQ(rec.all().back().code, ERR_FTP_SEND_ERROR);
    EXPECT_EQ(rec.all().back().text, "network connection lost, ftp send file error");
    EXPECT_TRUE(rec.staysAt(rec.count(), 300ms));
    EXPECT_TRUE(t.channel1.requests().empty());
}

// A package of size 0, missing or empty, for an extra app and for a system update on the direct
// road: 65344 once, from the progress thread, before the upload's own end (the FTP client's
// failure for a missing file, the install for an empty one). Twice each: the slot is free again.
TEST_F(UpdateHelperTest, APackageOfSizeZeroReportsItOnceBeforeTheUploadsEnd)
{
    Terminal& t = addTerminal(R"({"mainVersion":"1.3.9"})");
    const std::string emptyApk = m_dir.file("empty.apk");
    const std::string emptyPackage = m_dir.file("empty.tupak");
    std::ofstream {emptyApk};
    std::ofstream {emptyPackage};
    struct Case {
        const char* name;
        bool extraApp;
        std::string path;
        std::vector<unsigned short> codes; // every answer, in order
    };
    const std::vector<unsigned short> uploaded = {ERR_UPDATEPACKAGE_TRANSPORT,
        ERR_UPDATEPACKAGE_UPLOADING, ERR_UPDATEPACKAGE_UPLOAD_FINISHED, 0};
    const std::vector<unsigned short> failed
        = {ERR_UPDATEPACKAGE_TRANSPORT, ERR_FTP_LOCAL_FILE_NOT_EXIST};
    const std::vector<Case> table = {
        {"missing extra app", true, m_dir.file("absent.apk"), failed},
        {"empty extra app", true, emptyApk, uploaded},
        {"missing system package", false, m_dir.file("absent.tupak"), failed},
        {"empty system package", false, emptyPackage, uploaded},
    };
    std::size_t installs = 0;
    for (const Case& c : table) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
            CallbackRecorder rec;
            if (c.extraApp)
                m_helper->startUploadApk(nlohmann::json {{"sn", t.sn}, {"packageName", "x"},
                                             {"apkFile", c.path}, {"startAfterInstall", true}}
                                             .dump(),
                    rec.callback());
            else
                m_helper->updateOS(request(t, c.path), rec.callback());
            ASSERT_TRUE(rec.waitFor(c.codes.size(), 10s));
            EXPECT_TRUE(rec.staysAt(c.codes.size(), 800ms));
            const std::vector<RecordedAnswer> all = rec.all();
            std::vector<unsigned short> codes;
            for (const RecordedAnswer& a : all)
                codes.push_back(a.code);
            EXPECT_EQ(codes, c.codes);
            EXPECT_EQ(all.front().text, "package total size = 0, transport failed");
            EXPECT_EQ(all.front().threadName, "tsc-upd-ulprog");
            if (c.codes.back() == 0) {
                EXPECT_EQ(all.back().text, R"({"install":"started"})");
                EXPECT_EQ(nlohmann::json::parse(all[1].text),
                    (nlohmann::json {{"status", 2}, {"bytesSent", 0}, {"bytesTotal", 0}}));
                ++installs;
            }
            EXPECT_EQ(t.channel1.requests().size(), installs);
        }
    }
    EXPECT_EQ(testsupport::countThreadsNamed("tsc-upd-ulprog"), 0u);
}

// A second update of the same kind for the same terminal is refused and leaves the first one
// alone; another terminal's update runs beside it with a state of its own.
TEST_F(UpdateHelperTest, SecondUpdateOfAKindIsRefusedAndTerminalsDoNotShareState)
{
    Terminal& a = addTerminal(R"({"mainVersion":"1.5.0"})", 2 * 1024 * 1024);
    Terminal& b = addTerminal(R"({"mainVersion":"1.5.0"})", 2 * 1024 * 1024);
    const std::string first = package("first.tupak", 8 * 1024 * 1024);
    const std::string second = package("second.tupak", 2 * 1024 * 1024);
    CallbackRecorder recA;
    m_helper->updateApp(request(a, first), recA.callback());
    ASSERT_TRUE(recA.waitFor(1, 20s)) << "the transfer has started";
    ASSERT_EQ(recA.at(0).code, ERR_UPDATEPACKAGE_UPLOADING);
    CallbackRecorder again;
    m_helper->update3rdApp(nlohmann::json {{"sn", a.sn}, {"packageName", "x"}, {"apkFile", second},
                               {"startAfterInstall", false}}
                               .dump(),
        again.callback());
    ASSERT_EQ(again.count(), 1u) << "refused before returning";
    EXPECT_EQ(again.at(0).code, ERR_UPDATE_RUNNING);
    EXPECT_EQ(again.at(0).text, "update of this kind already running for the terminal");
    CallbackRecorder recB;
    m_helper->updateApp(request(b, second), recB.callback());
    ASSERT_TRUE(waitForEnd(recA, 30s));
    ASSERT_TRUE(waitForEnd(recB, 30s));
    EXPECT_EQ(recA.all().back().code, 0);
    EXPECT_EQ(recB.all().back().code, 0);
    EXPECT_EQ(
        testsupport::md5OfFile(a.ftp->root() + "/first.tupak"), testsupport::md5OfFile(first));
    EXPECT_EQ(
        testsupport::md5OfFile(b.ftp->root() + "/second.tupak"), testsupport::md5OfFile(second));
    EXPECT_FALSE(fs::exists(a.ftp->root() + "/second.tupak"));
    EXPECT_TRUE(again.staysAt(1, 10ms));
    // Each terminal's reports count its own package.
    for (const RecordedAnswer& r : recB.all()) {
        if (r.code == ERR_UPDATEPACKAGE_UPLOADING) {
            EXPECT_EQ(nlohmann::json::parse(r.text)["bytesTotal"], FileHelper::getFileSize(second));
        }
    }
}

// Bad packages are answered with their own code before anything reaches the terminal.
TEST_F(UpdateHelperTest, BadPackagesAreRefusedWithTheirCodeAndNothingIsSent)
{
    Terminal& t = addTerminal();
    const std::string notZip = m_dir.file("notzip.tupak");
    std::ofstream(notZip) << "this is no archive";
    const std::string empty;
    const std::string noJson = "{ not json";
    const std::string withoutDescription = m_dir.file("nodesc.tupak");
    makePackage(withoutDescription, nullptr, 100);
    struct Case {
        const char* name;
        std::string path;
        unsigned short code;
    };
    const std::vector<Case> table = {
        {"missing", m_dir.file("absent.tupak"), ERR_PATH_NOT_EXIST},
        {"not a zip", notZip, ERR_FILE_TUPAK_FAILED},
        {"no description", withoutDescription, ERR_FILE_TUPAK_FAILED},
        {"empty description", package("empty.tupak", 10, &empty), ERR_DESCRIPTION_JSON_NULL},
        {"description not JSON", package("nojson.tupak", 10, &noJson), ERR_JSON_EXCEPTION},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        CallbackRecorder rec;
        m_helper->updateApp(request(t, c.path), rec.callback());
        ASSERT_EQ(rec.count(), 1u);
        EXPECT_EQ(rec.at(0).code, c.code) << rec.at(0).text;
        EXPECT_FALSE(rec.at(0).text.empty());
    }
    CallbackRecorder unreadable;
    m_helper->updateApp("{ no json", unreadable.callback());
    ASSERT_EQ(unreadable.count(), 1u);
    EXPECT_EQ(unreadable.at(0).code, ERR_JSON_EXCEPTION);
    EXPECT_TRUE(t.channel0.requests().empty());
    EXPECT_TRUE(t.channel1.requests().empty());
    EXPECT_TRUE(fs::is_empty(t.ftp->root()));
}

// The description of a package is unpacked and hashed once; a failed read is read again.
TEST_F(UpdateHelperTest, PackageDescriptionAndDigestAreReadOnce)
{
    PackageContents& contents = m_helper->packageContents();
    const std::string path = package("cached.tupak", 1024);
    const std::size_t reads = contents.archiveReads();
    const std::size_t digests = contents.digestsComputed();
    for (int i = 0; i < 3; ++i) {
        const PackageContents::Entry e = contents.entry(path, "package_description.json");
        EXPECT_EQ(e.error, PackageContents::READ_OK);
        EXPECT_EQ(contents.digest(path), testsupport::md5OfFile(path));
    }
    EXPECT_EQ(contents.archiveReads(), reads + 1);
    EXPECT_EQ(contents.digestsComputed(), digests + 1);

    const std::string broken = m_dir.file("broken.tupak");
    std::ofstream(broken) << "broken";
    EXPECT_EQ(contents.entry(broken, "package_description.json").error,
        PackageContents::READ_BAD_ARCHIVE);
    // The same path now holds a good package: the failure was not kept.
    fs::remove(broken);
    makePackage(broken, nullptr, 10);
    fs::copy_file(path, broken, fs::copy_options::overwrite_existing);
    EXPECT_EQ(contents.entry(broken, "package_description.json").error, PackageContents::READ_OK);
}

TEST_F(UpdateHelperTest, ZipEntriesAndFileQueries)
{
    const std::string good = package("good.tupak", 10);
    const std::string notZip = m_dir.file("bad.tupak");
    std::ofstream(notZip) << "x";
    struct Case {
        const char* name;
        nlohmann::json request;
        unsigned short code;
        std::size_t contents;
    };
    const std::vector<Case> table = {
        {"nothing asked", nlohmann::json::object(), 0, 0},
        {"missing then good",
            {{"zipFilePaths", {"/no/such.tupak", good}},
                {"dFileNames", {"package_description.json", "package_description.json"}}},
            0, 1},
        {"bad then missing",
            {{"zipFilePaths", {notZip, "/no/such.tupak"}},
                {"dFileNames", {"package_description.json", "package_description.json"}}},
            ERR_PATH_NOT_EXIST, 0},
        {"entry names left out", {{"zipFilePaths", {good, good}}}, 0, 2},
        {"only bad", {{"zipFilePaths", {notZip}}, {"dFileNames", {"x"}}}, ERR_FILE_TUPAK_FAILED, 0},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        CallbackRecorder rec;
        m_helper->readFileContentFromZipFile(c.request.dump(), rec.callback());
        ASSERT_EQ(rec.count(), 1u);
        EXPECT_EQ(rec.at(0).code, c.code) << rec.at(0).text;
        if (c.code == 0) {
            const nlohmann::json answer = nlohmann::json::parse(rec.at(0).text);
            EXPECT_EQ(answer["zipFileContents"].size(), c.contents);
            for (const auto& content : answer["zipFileContents"])
                EXPECT_EQ(nlohmann::json::parse(content.get<std::string>())["version"], "2.3.4");
        }
    }
    CallbackRecorder files;
    m_helper->queryFileByType(
        nlohmann::json {{"paths", {m_dir.path()}}, {"types", {"*.TUPAK"}}}.dump(),
        files.callback());
    ASSERT_EQ(files.count(), 1u);
    const nlohmann::json found = nlohmann::json::parse(files.at(0).text)["files"];
    EXPECT_NE(std::find(found.begin(), found.end(), good), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), notZip), found.end());
}

TEST_F(UpdateHelperTest, AnUpdateStartedOnTheStopsAnswerIsTaken)
{
    Terminal& t = addTerminal(R"({"mainVersion":"1.5.0"})", 1024 * 1024);
    const std::string path = package("restart.tupak", 8 * 1024 * 1024);
    const std::string again = package("again.tupak", 256 * 1024);
    CallbackRecorder first;
    m_helper->updateApp(request(t, path), first.callback());
    ASSERT_TRUE(waitForUploading(first, 20s));
    CallbackRecorder stop;
    CallbackRecorder restarted;
    const ResultCallback onStop = restartingOnStop(stop, t, again, restarted);
    testsupport::mustEndWithin(
        20s, "the stop", [&] { m_helper->stopCurrentUpdateTask("", onStop); });
    ASSERT_TRUE(stop.waitFor(1, 10s));
    EXPECT_EQ(stop.at(0).code, 0);
    EXPECT_EQ(stop.at(0).text, "Success");
    ASSERT_TRUE(waitForEnd(first, 15s));
    EXPECT_EQ(first.all().back().code, 0);
    EXPECT_EQ(first.all().back().text, "stop update");
    ASSERT_TRUE(waitForEnd(restarted, 30s));
    expectInstalled(restarted, t, again);
    EXPECT_FALSE(fs::exists(t.ftp->root() + "/restart.tupak"));
    EXPECT_TRUE(stop.staysAt(1, 200ms));
    EXPECT_TRUE(first.staysAt(first.count(), 10ms));
}

// The app and the system of one terminal update at once, each with its own transfer: both
// packages arrive whole and each update counts its own bytes; a stop of the terminal reaches
// both, the one still being verified included, and answers once.
TEST_F(UpdateHelperTest, AppAndSystemUpdatesOfOneTerminalRunSideBySide)
{
    Terminal& t = addTerminal(R"({"mainVersion":"1.5.0"})", 2 * 1024 * 1024);
    // The system package's description names a version of its own, so the terminal tells
    // the two verifications apart.
    const std::string patched = [] {
        nlohmann::json d = nlohmann::json::parse(kDescription);
        d["version"] = "9.9.9";
        d["packetType"] = "OS";
        return d.dump();
    }();
    const std::string app = package("side-app.tupak", 6 * 1024 * 1024);
    const std::string os = package("side-os.tupak", 3 * 1024 * 1024, &patched);
    {
        SCOPED_TRACE("both at once");
        CallbackRecorder appRec;
        CallbackRecorder osRec;
        m_helper->updateApp(request(t, app), appRec.callback());
        m_helper->updateOS(request(t, os), osRec.callback());
        ASSERT_TRUE(waitForEnd(appRec, 60s));
        ASSERT_TRUE(waitForEnd(osRec, 60s));
        expectInstalled(appRec, t, app);
        expectInstalled(osRec, t, os);
    }
    {
        SCOPED_TRACE("a stop of the terminal while its app uploads and its system is verified");
        // The system's verification waits until the test answers it.
        std::mutex mutex;
        std::vector<SimFrame> held;
        t.channel0.setScript([&](const SimFrame& req) {
            if (req.requestAction() == 19
                && nlohmann::json::parse(req.payload)["version"] == "9.9.9") {
                std::lock_guard<std::mutex> lock(mutex);
                held.push_back(req);
                return SimAnswer::none();
            }
            return SimAnswer::reply(req, 0, R"({"verify":"ok"})");
        });
        const std::string bigApp = package("side-app2.tupak", 32 * 1024 * 1024);
        const std::string os2 = package("side-os2.tupak", 3 * 1024 * 1024, &patched);
        CallbackRecorder appRec;
        CallbackRecorder osRec;
        m_helper->updateApp(request(t, bigApp), appRec.callback());
        ASSERT_TRUE(waitForUploading(appRec, 20s));
        m_helper->updateOS(request(t, os2), osRec.callback());
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(mutex);
                return !held.empty();
            },
            10s));
        CallbackRecorder stop;
        m_helper->stopCurrentUpdateTask(nlohmann::json {{"sn", t.sn}}.dump(), stop.callback());
        ASSERT_TRUE(waitForEnd(appRec, 15s));
        ASSERT_TRUE(waitForEnd(osRec, 15s));
        ASSERT_TRUE(stop.waitFor(1, 5s));
        EXPECT_EQ(stop.at(0).text, "Success");
        EXPECT_EQ(appRec.all().back().text, "stop update");
        ASSERT_EQ(osRec.count(), 1u) << "the system's update sends nothing";
        EXPECT_EQ(osRec.at(0).code, 0);
        EXPECT_EQ(osRec.at(0).text, "stop update");
        // A verification reply that comes now starts nothing.
        {
            std::lock_guard<std::mutex> lock(mutex);
            t.channel0.sendUnsolicited(
                SimAnswer::replyFrame(held.front(), 0, R"({"verify":"ok"})").frame);
        }
        EXPECT_TRUE(osRec.staysAt(1, 1s));
        EXPECT_FALSE(fs::exists(t.ftp->root() + "/side-app2.tupak"));
        EXPECT_FALSE(fs::exists(t.ftp->root() + "/side-os2.tupak"));
        EXPECT_TRUE(stop.staysAt(1, 10ms));
    }
}

// Until the terminal answers the install command, the update holds its slot: a second update
// of the same package is refused and the file the terminal installs from stays whole.
TEST_F(UpdateHelperTest, TheSlotHoldsUntilTheInstallReply)
{
    Terminal& t = addTerminal(R"({"mainVersion":"1.5.0"})");
    t.channel1.setScript([](const SimFrame&) { return SimAnswer::none(); });
    const std::string path = package("held.tupak", 1024 * 1024);
    CallbackRecorder first;
    m_helper->updateApp(request(t, path), first.callback());
    ASSERT_TRUE(t.channel1.waitForRequests(1, 30s));
    const SimFrame installCommand = t.channel1.requests().front();
    ASSERT_EQ(installCommand.requestAction(), 8);
    struct Case {
        const char* name;
        std::function<void(ResultCallback)> call;
    };
    const std::vector<Case> table = {
        {"the same package", [&](ResultCallback cb) { m_helper->updateApp(request(t, path), cb); }},
        {"the same file as an extra app",
            [&](ResultCallback cb) {
                m_helper->startUploadApk(nlohmann::json {{"sn", t.sn}, {"packageName", "x"},
                                             {"apkFile", path}, {"startAfterInstall", true}}
                                             .dump(),
                    cb);
            }},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        CallbackRecorder second;
        c.call(second.callback());
        ASSERT_EQ(second.count(), 1u);
        EXPECT_EQ(second.at(0).code, ERR_UPDATE_RUNNING) << second.at(0).text;
        EXPECT_TRUE(second.staysAt(1, 300ms));
    }
    EXPECT_EQ(testsupport::md5OfFile(t.ftp->root() + "/held.tupak"), testsupport::md5OfFile(path));
    EXPECT_EQ(t.channel1.requests().size(), 1u);
    EXPECT_FALSE(waitForEnd(first, 10ms)) << "the update waits for the terminal";
    t.channel1.sendUnsolicited(
        SimAnswer::replyFrame(installCommand, 0, R"({"install":"started"})").frame);
    ASSERT_TRUE(waitForEnd(first, 10s));
    expectInstalled(first, t, path);
    // The reply freed the slot.
    t.channel1.setScript(
        [](const SimFrame& req) { return SimAnswer::reply(req, 0, R"({"install":"started"})"); });
    CallbackRecorder next;
    m_helper->updateApp(request(t, path), next.callback());
    ASSERT_TRUE(waitForEnd(next, 30s));
    expectInstalled(next, t, path);
}

// A terminal whose install channel is lost, before the install command goes or while it waits
// for its reply, ends the update with one final answer and frees the slot: the next update of
// the package is not refused as running.
TEST_F(UpdateHelperTest, AnInstallChannelLostEndsTheUpdateOnce)
{
    struct Case {
        const char* name;
        bool whileWaiting;
    };
    for (const Case& c : {Case {"lost before the install command", false},
             Case {"lost while the install command waits", true}}) {
        SCOPED_TRACE(c.name);
        Terminal& t = addTerminal(R"({"mainVersion":"1.5.0"})", 256 * 1024);
        if (c.whileWaiting)
            t.channel1.setScript([](const SimFrame&) { return SimAnswer::none(); });
        const std::string path
            = package(c.whileWaiting ? "waiting.tupak" : "before.tupak", 512 * 1024);
        CallbackRecorder update;
        m_helper->updateApp(request(t, path), update.callback());
        // The verification goes on the other channel; the install channel is lost at once, or
        // once the install command has come.
        if (c.whileWaiting) {
            ASSERT_TRUE(t.channel1.waitForRequests(1, 30s));
        }
        t.channel1.closeConnections();
        ASSERT_TRUE(waitForEnd(update, 30s));
        EXPECT_TRUE(update.staysAt(update.count(), 500ms));
        EXPECT_EQ(finalAnswers(update), 1u) << update.all().back().code;
        EXPECT_NE(update.all().back().code, 0) << update.all().back().text;

        CallbackRecorder next;
        m_helper->updateApp(request(t, path), next.callback());
        ASSERT_TRUE(waitForEnd(next, 30s));
        EXPECT_NE(next.all().back().code, ERR_UPDATE_RUNNING);
        EXPECT_TRUE(next.staysAt(next.count(), 500ms));
        EXPECT_EQ(finalAnswers(next), 1u) << next.all().back().code;
    }
}

// A verification reply that comes while the module is being destroyed starts no upload: the
// update ends as a stop ends it.
TEST_F(UpdateHelperTest, AVerificationReplyDuringDestructionStartsNoUpload)
{
    Terminal& running = addTerminal(R"({"mainVersion":"1.5.0"})", 1024 * 1024);
    Terminal& waiting = addTerminal();
    waiting.channel0.setScript([](const SimFrame&) { return SimAnswer::none(); });
    const std::string big = package("running.tupak", 8 * 1024 * 1024);
    const std::string small = package("waiting.tupak", 64 * 1024);
    // The running update's last answer holds the destructor (which waits for that upload)
    // until the test has delivered the other terminal's verification reply.
    std::mutex mutex;
    std::condition_variable changed;
    bool inLastAnswer = false;
    bool goOn = false;
    CallbackRecorder runningRec;
    auto holding = [&, record = runningRec.callback()](unsigned short code, const char* text) {
        record(code, text);
        if (code == ERR_UPDATEPACKAGE_UPLOADING || code == ERR_UPDATEPACKAGE_UPLOAD_FINISHED)
            return;
        std::unique_lock<std::mutex> lock(mutex);
        inLastAnswer = true;
        changed.notify_all();
        changed.wait_for(lock, 10s, [&] { return goOn; });
    };
    m_helper->updateApp(request(running, big), holding);
    ASSERT_TRUE(waitForUploading(runningRec, 20s));
    CallbackRecorder waitingRec;
    m_helper->updateApp(request(waiting, small), waitingRec.callback());
    ASSERT_TRUE(waiting.channel0.waitForRequests(1, 10s));
    const SimFrame verify = waiting.channel0.requests().front();

    std::thread destroyer([&] { m_helper.reset(); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 15s, [&] { return inLastAnswer; }));
    }
    waiting.channel0.sendUnsolicited(SimAnswer::replyFrame(verify, 0, R"({"verify":"ok"})").frame);
    const bool answered = waitingRec.waitFor(1, 5s);
    // Past the progress thread's first wait: an upload that had started would have reported.
    const bool quiet = waitingRec.staysAt(waitingRec.count(), 1s);
    {
        std::lock_guard<std::mutex> lock(mutex);
        goOn = true;
    }
    changed.notify_all();
    testsupport::mustEndWithin(30s, "the destruction", [&] { destroyer.join(); });
    ASSERT_TRUE(answered);
    EXPECT_TRUE(quiet);
    ASSERT_EQ(waitingRec.count(), 1u);
    EXPECT_EQ(waitingRec.at(0).code, 0);
    EXPECT_EQ(waitingRec.at(0).text, "stop update");
    EXPECT_FALSE(fs::exists(waiting.ftp->root() + "/waiting.tupak"));
    EXPECT_EQ(runningRec.all().back().text, "stop update");
    EXPECT_EQ(testsupport::countThreadsNamed("tsc-upd-upload"), 0u);
}

// A stop reaches an update in every phase. Before the upload (a slow verification) the update
// ends without sending anything; during the upload the half package goes; once the install
// command is sent the terminal installs, and its reply is the update's final answer. Each time
// the stop is answered once, after the run has let go of its slot and before the run's final
// answer: an update started on the stop's answer is taken and ends with its own answer.
TEST_F(UpdateHelperTest, AStopInEveryPhaseIsAnsweredOnceItsSlotIsFree)
{
    enum class Phase { Verifying, Uploading, Installing };
    struct Case {
        const char* name;
        Phase phase;
    };
    int round = 0;
    for (const Case& c : {Case {"during a slow verification", Phase::Verifying},
             Case {"during the upload", Phase::Uploading},
             Case {"while the install command waits for its reply", Phase::Installing}}) {
        SCOPED_TRACE(c.name);
        ++round;
        Terminal& t = addTerminal(R"({"mainVersion":"1.5.0"})", 1024 * 1024);
        // The first verification or the first install command waits until the test answers it.
        struct Held {
            std::mutex mutex;
            bool verify = false;
            bool install = false;
            std::vector<SimFrame> frames;
        };
        auto held = std::make_shared<Held>();
        held->verify = c.phase == Phase::Verifying;
        held->install = c.phase == Phase::Installing;
        auto script = [held](const SimFrame& req) {
            const bool verify = req.requestAction() == 19;
            std::lock_guard<std::mutex> lock(held->mutex);
            bool& hold = verify ? held->verify : held->install;
            if (hold) {
                hold = false;
                held->frames.push_back(req);
                return SimAnswer::none();
            }
            return SimAnswer::reply(
                req, 0, verify ? R"({"verify":"ok"})" : R"({"install":"started"})");
        };
        t.channel0.setScript(script);
        t.channel1.setScript(script);
        const auto heldFrames = [held] {
            std::lock_guard<std::mutex> lock(held->mutex);
            return held->frames;
        };
        const std::string tag = std::to_string(round);
        const std::string path = package(
            "phase" + tag + ".tupak", c.phase == Phase::Uploading ? 8 * 1024 * 1024 : 256 * 1024);
        const std::string again = package("phase" + tag + "-again.tupak", 256 * 1024);

        CallbackRecorder first;
        CallbackRecorder stop;
        CallbackRecorder restarted;
        const ResultCallback onStop = restartingOnStop(stop, t, again, restarted);
        m_helper->updateApp(request(t, path), first.callback());
        if (c.phase == Phase::Uploading)
            ASSERT_TRUE(waitForUploading(first, 20s));
        else
            ASSERT_TRUE(testsupport::waitUntil([&] { return !heldFrames().empty(); }, 30s));
        m_helper->stopCurrentUpdateTask(nlohmann::json {{"sn", t.sn}}.dump(), onStop);
        if (c.phase == Phase::Installing) {
            // The terminal installs and cannot be held: the stop waits for its reply.
            EXPECT_TRUE(stop.staysAt(0, 500ms));
            EXPECT_FALSE(waitForEnd(first, 0ms));
            t.channel1.sendUnsolicited(
                SimAnswer::replyFrame(heldFrames().front(), 0, R"({"install":"started"})").frame);
        }
        ASSERT_TRUE(stop.waitFor(1, 15s));
        EXPECT_EQ(stop.at(0).code, 0);
        EXPECT_EQ(stop.at(0).text, "Success");
        EXPECT_NE(stop.at(0).thread, std::this_thread::get_id()) << "from the stopped run's thread";
        ASSERT_TRUE(waitForEnd(first, 15s));
        EXPECT_EQ(finalAnswers(first), 1u);
        EXPECT_LE(stop.at(0).at, first.all().back().at) << "the stop answers first";
        switch (c.phase) {
        case Phase::Verifying:
            EXPECT_EQ(first.count(), 1u) << "no report: nothing was sent";
            EXPECT_FALSE(stored(t, path)) << "no STOR of the package";
            break;
        case Phase::Uploading:
            EXPECT_TRUE(stored(t, path));
            EXPECT_FALSE(fs::exists(t.ftp->root() + "/" + fs::path(path).filename().string()))
                << "the half package stays";
            break;
        case Phase::Installing:
            break;
        }
        if (c.phase == Phase::Installing) {
            expectInstalled(first, t, path);
            EXPECT_EQ(installsOf(t, path), 1u);
        } else {
            EXPECT_EQ(first.all().back().code, 0);
            EXPECT_EQ(first.all().back().text, "stop update");
            EXPECT_EQ(installsOf(t, path), 0u) << "nothing installed";
        }

        ASSERT_TRUE(waitForEnd(restarted, 30s));
        expectInstalled(restarted, t, again);
        if (c.phase == Phase::Verifying) {
            // The verification's late reply starts nothing.
            t.channel0.sendUnsolicited(
                SimAnswer::replyFrame(heldFrames().front(), 0, R"({"verify":"ok"})").frame);
            EXPECT_TRUE(first.staysAt(1, 1s));
            EXPECT_FALSE(stored(t, path));
        }
        EXPECT_TRUE(stop.staysAt(1, 200ms));
        EXPECT_TRUE(first.staysAt(first.count(), 0ms));
    }
}

// A stop returns at once also while the stopped upload's clean-up waits for a terminal that is
// slow to remove the half package: its answer comes once the run has let go. A second stop
// ends the clean-up's wait, and both stops and the update are answered before the terminal's
// late reply.
TEST_F(UpdateHelperTest, AStopReturnsAtOnceAndASecondStopEndsASlowCleanUp)
{
    Terminal& t = addTerminal(R"({"mainVersion":"1.5.0"})", 1024 * 1024);
    // Past the old fixed 10 s of the clean-up and within the stall bound (30 s by default).
    t.ftp->setLateDelete(25);
    ASSERT_TRUE(t.ftp->start());
    DataManager::getInstance().setMapValueFromSN(
        t.sn, {{TarsicFieldName::syssetFtpPort, std::to_string(t.ftp->port())}});
    const std::string path = package("slow-cleanup.tupak", 8 * 1024 * 1024);
    CallbackRecorder rec;
    m_helper->updateApp(request(t, path), rec.callback());
    ASSERT_TRUE(waitForUploading(rec, 20s));
    CallbackRecorder firstStop;
    m_helper->stopCurrentUpdateTask("", firstStop.callback());
    // The call has returned while the clean-up it leads to has yet to begin its wait.
    ASSERT_TRUE(testsupport::waitUntil([&] { return t.ftp->deletingLate(); }, 15s));
    EXPECT_EQ(firstStop.count(), 0u) << "answered before the run let go";
    EXPECT_FALSE(waitForEnd(rec, 0ms));

    CallbackRecorder secondStop;
    m_helper->stopCurrentUpdateTask("", secondStop.callback());
    ASSERT_TRUE(firstStop.waitFor(1, 5s));
    ASSERT_TRUE(secondStop.waitFor(1, 5s));
    ASSERT_TRUE(waitForEnd(rec, 5s));
    EXPECT_FALSE(t.ftp->lateDeleteAnswered());
    EXPECT_EQ(firstStop.at(0).text, "Success");
    EXPECT_EQ(secondStop.at(0).text, "Success");
    EXPECT_EQ(finalAnswers(rec), 1u);
    EXPECT_EQ(rec.all().back().text, "stop update");
    EXPECT_EQ(installsOf(t, path), 0u);
}

} // namespace

// A terminal whose FTP data connections never come up, or that stops taking the package after
// half of it, ends the update within the FTP bound with one final answer, and no package stands
// on the terminal.
TEST_F(UpdateHelperTest, AStalledTerminalEndsTheUploadWithinTheFtpBound)
{
    const testsupport::SmallFtpBounds bounds; // 1000 ms to connect or accept, 1500 ms of stall
    const std::size_t payload = 32u << 20;
    for (const testsupport::FtpStallCase& row : bounds.stallCases(payload)) {
        SCOPED_TRACE(row.name);
        bounds.useFor(row.noData);
        Terminal& t = addTerminal(R"({"mainVersion":"1.5.0"})", 0);
        t.ftp->stop();
        t.ftp->setNoData(row.noData);
        t.ftp->setStallAfter(row.stallAfter);
        ASSERT_TRUE(t.ftp->start());
        DataManager::getInstance().setIntWithSN(
            t.sn, TarsicFieldName::syssetFtpPort, t.ftp->port());
        const std::string path = package(std::string("stall-") + t.sn + ".tupak", payload);
        CallbackRecorder rec;
        auto start = std::chrono::steady_clock::now();
        m_helper->updateApp(request(t, path), rec.callback());
        // A stall's bound runs from the moment the server stops moving bytes.
        if (row.stallAfter >= 0) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return t.ftp->stalled(); }, 30s));
            start = std::chrono::steady_clock::now();
        }
        ASSERT_TRUE(waitForEnd(rec, 30s));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, row.bound + testsupport::SmallFtpBounds::slack)
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        EXPECT_EQ(rec.all().back().code, ERR_CURL_OPERATION_TIMEDOUT) << rec.all().back().text;
        EXPECT_TRUE(rec.staysAt(rec.count(), 500ms));
        EXPECT_EQ(finalAnswers(rec), 1u);
        EXPECT_FALSE(fs::exists(t.ftp->root() + "/" + fs::path(path).filename().string()));
        EXPECT_TRUE(t.channel1.requests().empty()) << "no install command";
    }
}

// A terminal that confirms the package after the command bound but within the stall bound keeps
// it whole and gets the install command; one that confirms past the stall bound ends the upload
// with one final answer within that bound, and no install command.
TEST_F(UpdateHelperTest, ALateConfirmationIsAwaitedUpToTheStallBound)
{
    const auto bounds = testsupport::SmallFtpBounds::forLateConfirmations();
    for (const testsupport::FtpLateConfirmCase& row : bounds.lateConfirmCases()) {
        SCOPED_TRACE(row.name);
        Terminal& t = addTerminal(R"({"mainVersion":"1.5.0"})", 0);
        t.ftp->stop();
        t.ftp->setLateConfirm(row.delaySeconds);
        ASSERT_TRUE(t.ftp->start());
        DataManager::getInstance().setIntWithSN(
            t.sn, TarsicFieldName::syssetFtpPort, t.ftp->port());
        const std::string path = package("late-" + t.sn + ".tupak", 1u << 20);
        CallbackRecorder rec;
        m_helper->updateApp(request(t, path), rec.callback());
        const bool late = testsupport::waitUntil([&] { return t.ftp->confirmingLate(); }, 30s);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(waitForEnd(rec, 30s));
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(late);
        EXPECT_TRUE(rec.staysAt(rec.count(), 300ms));
        EXPECT_EQ(finalAnswers(rec), 1u);
        const std::string remote = t.ftp->root() + "/" + fs::path(path).filename().string();
        if (row.succeeds) {
            EXPECT_EQ(rec.all().back().code, 0) << rec.all().back().text;
            EXPECT_EQ(testsupport::md5OfFile(remote), testsupport::md5OfFile(path));
            EXPECT_EQ(t.channel1.requests().size(), 1u) << "the install command";
        } else {
            EXPECT_EQ(rec.all().back().code, ERR_CURL_OPERATION_TIMEDOUT) << rec.all().back().text;
            EXPECT_LT(took, row.bound + testsupport::SmallFtpBounds::slack)
                << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
            EXPECT_TRUE(t.channel1.requests().empty()) << "no install command";
        }
    }
}

// A failed upload leaves the package that stood whole on the terminal as it was when its STOR
// never went out, and leaves nothing under the name when it did.
TEST_F(UpdateHelperTest, AFailedUploadRemovesOnlyThePackageItBeganWriting)
{
    const testsupport::SmallFtpBounds bounds; // 1000 ms to connect or accept, 1500 ms of stall
    using Failure = testsupport::FtpPutFailure;
    const std::vector<testsupport::FtpPutFailureCase> cases = testsupport::putFailureCases();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bounds.useFor(c.failure == Failure::NoData);
        Terminal& t = addTerminal(R"({"mainVersion":"1.5.0"})", 0);
        const std::string path = package("kept-" + t.sn + ".tupak", 4u << 20);
        const std::string name = fs::path(path).filename().string();
        const std::string root = t.ftp->root();
        const std::string release = m_dir.file("release-" + t.sn);
        t.ftp->stop();
        if (c.failure == Failure::RefusedLogIn)
            t.ftp = std::make_unique<SlowFtpServer>(root, "another password", 0);
        t.ftp->setNoData(c.failure == Failure::NoData);
        t.ftp->setStallAfter(c.failure == Failure::StallAfterHalf
                ? static_cast<long long>(fs::file_size(path) / 2)
                : -1);
        // The first data connection of the upload is its log-in probe's listing.
        t.ftp->setHold(c.failure == Failure::StopBeforeTheStor ? 0 : -1, release);
        ASSERT_TRUE(t.ftp->start());
        DataManager::getInstance().setIntWithSN(
            t.sn, TarsicFieldName::syssetFtpPort, t.ftp->port());
        const std::string remote = root + "/" + name;
        fs::copy_file(path, remote); // the terminal holds this package whole already
        CallbackRecorder rec;
        m_helper->updateApp(request(t, path), rec.callback());
        if (c.failure == Failure::StopBeforeTheStor) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return t.ftp->holding(); }, 20s));
            CallbackRecorder stop;
            m_helper->stopCurrentUpdateTask("", stop.callback());
            ASSERT_TRUE(stop.waitFor(1, 10s));
            testsupport::writeRandomFile(release, 1, 1); // the held server goes on
        }
        ASSERT_TRUE(waitForEnd(rec, 30s));
        EXPECT_TRUE(rec.staysAt(rec.count(), 300ms));
        EXPECT_EQ(finalAnswers(rec), 1u);
        EXPECT_TRUE(t.channel1.requests().empty()) << "no install command";
        bool storRan = false;
        for (const std::string& stored : t.ftp->storesReceived())
            storRan = storRan || fs::path(stored).filename() == name;
        if (c.failure == Failure::StallAfterHalf) {
            EXPECT_TRUE(storRan);
        }
        if (c.failure != Failure::StallAfterHalf && c.failure != Failure::NoData) {
            EXPECT_FALSE(storRan);
        }
        if (storRan) {
            EXPECT_FALSE(fs::exists(remote)) << "a half package stands under the name";
        } else {
            EXPECT_EQ(testsupport::md5OfFile(remote), testsupport::md5OfFile(path))
                << "the terminal's whole package was touched";
        }
    }
}
