// The update exports with the SDK started under a temporary root, against a simulated terminal
// (both channels) whose FTP server takes uploads slowly: a second update of a kind for a terminal
// whose upload runs is refused at once with a code of its own, through the exported blocking
// startUploadApk, the statics and the blocking forms of the app and system updates, and the first
// update ends as if it had been alone.
#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"

#include "datamanager/datamanager.h"
#include "errortext/errortext.h"
#include "exportframe/exportframe.h"
#include "exportframe/exportmacros.h"
#include "tarsiccore/coremoduleincludes.h"
#include "tarsiccore/tarsiccore.h"
#include "tarsiccoreasync/tarsiccoreasync.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"

#include "callbackrecorder.h"
#include "ftptestserver.h"
#include "tempdir.h"
#include "terminalsimulator.h"
#include "testfiles.h"
#include "testhooks.h"
#include "watchdog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <stdlib.h>
#include <unistd.h>

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::CallbackRecorder;
using testsupport::RecordedAnswer;
using testsupport::SimAnswer;
using testsupport::SimFrame;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSuffix = "Ux4#pL!8w";
constexpr int kRate = 1024 * 1024;
// Large enough that the upload still runs while the second calls are refused.
constexpr std::size_t kPackageSize = 8 * 1024 * 1024;

const std::string& sdkRoot()
{
    static testsupport::TempDir dir;
    static const std::string root = [] {
        ::setenv("TARSIC_FTP_PASSWORD_SUFFIX", kSuffix, 1);
        const std::string r = dir.path() + "/sdk";
        EXPECT_EQ(zlInit(r.c_str(), "credentials"), 0);
        return r;
    }();
    return root;
}

// The progress exports of the list, each run as the library runs it: the exported ones and the
// blocking forms that the library builds without exporting them (updateApp, updateOS).
using BlockingForm = std::function<void(const char*, ExportCallback)>;
const std::map<std::string, BlockingForm>& progressExports()
{
    static const std::map<std::string, BlockingForm> forms = [] {
        std::map<std::string, BlockingForm> all;
#define TARSIC_EXPORT_OP(...)
#define TARSIC_EXPORT_FN(...)
#define TARSIC_EXPORT_MULTI(Name, Getter, Operation, Wait, Visibility, Codes)                      \
    all[#Name] = [](const char* data, ExportCallback callback) {                                   \
        using Module = ExportFrame::ModuleOf<decltype(&Getter)>;                                   \
        ExportFrame::runMultiExport(#Name, &Getter, &Module::Operation, data,                      \
            ExportFrame::fromExport(callback), (Wait)*1000LL, {TARSIC_EXPORT_UNPAREN Codes});      \
    };
#include "exportlist.def"
#undef TARSIC_EXPORT_OP
#undef TARSIC_EXPORT_FN
#undef TARSIC_EXPORT_MULTI
        return all;
    }();
    return forms;
}

bool isProgress(unsigned short code)
{
    return code == ERR_UPDATEPACKAGE_UPLOADING || code == ERR_UPDATEPACKAGE_UPLOAD_FINISHED;
}

// Waits for the first upload report: the update holds its slot and its upload runs.
bool waitForUploadStart(const CallbackRecorder& rec, std::chrono::milliseconds timeout)
{
    return rec.waitFor(1, timeout) && rec.at(0).code == ERR_UPDATEPACKAGE_UPLOADING
        && json::parse(rec.at(0).text)["status"] == 0;
}

// Waits for the first answer that is no progress report.
bool waitForEnd(const CallbackRecorder& rec, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        for (const RecordedAnswer& a : rec.all())
            if (!isProgress(a.code))
                return true;
        rec.waitFor(rec.count() + 1, 50ms);
    }
    return false;
}

class UpdateExports : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sdkRoot();
        // A broken first update then fails within a minute instead of an hour.
        testhooks::setTimeoutOverride(60000);
    }
    static void TearDownTestSuite() { testhooks::setTimeoutOverride(0); }

    // A simulated terminal on both channels with its FTP server, logged in.
    struct Rig {
        std::string sn;
        testsupport::TerminalSimulator channel0 {{"127.0.0.1", 0}};
        testsupport::TerminalSimulator channel1 {{"127.0.0.1", 0}};
        std::unique_ptr<testsupport::FtpTestServer> ftp;
    };

    void SetUp() override
    {
        ASSERT_TRUE(TarsicCore::getInstance().isInitialised());
        TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
        startRig(m_main);
    }

    void startRig(Rig& rig)
    {
        static std::atomic<int> n {0};
        rig.sn = "UPX" + std::to_string(::getpid()) + "x" + std::to_string(++n);
        rig.ftp = std::make_unique<testsupport::FtpTestServer>(m_dir.path() + "/ftp-" + rig.sn,
            testsupport::terminalFtpPassword(rig.sn, kSuffix), "supervisor");
        fs::create_directories(rig.ftp->root());
        rig.ftp->setUploadRateLimit(kRate);
        // So that the bytes counted as sent are about the bytes the server read.
        rig.ftp->setReceiveBuffer(64 * 1024);
        ASSERT_TRUE(rig.ftp->start());
        auto script = [](const SimFrame& req) {
            return SimAnswer::reply(req, 0, R"({"install":"started"})");
        };
        rig.channel0.setScript(script);
        rig.channel1.setScript(script);
        // Firmware older than 1.4.0: the packages go without verification, so any file is one.
        DataManager::getInstance().setMapValueFromSN(rig.sn,
            {{TarsicFieldName::sn, rig.sn}, {TarsicFieldName::ip, "127.0.0.1"},
                {TarsicFieldName::productName, "T1"},
                {TarsicFieldName::firmwareInfo, R"({"mainVersion":"1.3.9"})"},
                {TarsicFieldName::tcpPort, std::to_string(rig.channel0.port())},
                {TarsicFieldName::syssetTcpPort, std::to_string(rig.channel1.port())},
                {TarsicFieldName::syssetFtpPort, std::to_string(rig.ftp->port())}});
        for (EnTerminalTcpMode mode : {TCP_MODE_COMMAND, TCP_MODE_SYSSET}) {
            CallbackRecorder connect;
            TarsicRequestData record(WHAT_CONNECT, rig.sn, "");
            record.tcpMode = mode;
            TarsicCore::getInstance().requester().request(record, connect.callback());
            ASSERT_TRUE(connect.waitFor(1, 3s));
            ASSERT_EQ(connect.at(0).code, 65297);
            TarsicCoreCommon::setTerminalStates(rig.sn, mode, LoginedBySelf);
        }
        m_started.push_back(rig.sn);
    }

    void TearDown() override
    {
        for (const std::string& sn : m_started) {
            for (EnTerminalTcpMode mode : {TCP_MODE_COMMAND, TCP_MODE_SYSSET}) {
                CallbackRecorder closed;
                TarsicRequestData record(WHAT_DISCONNECT, sn, "");
                record.tcpMode = mode;
                TarsicCore::getInstance().requester().request(record, closed.callback());
                closed.waitFor(1, 3s);
            }
        }
    }

    std::string apkRequest(const std::string& path) const { return apkRequest(m_sn, path); }
    static std::string apkRequest(const std::string& sn, const std::string& path)
    {
        return json {
            {"sn", sn}, {"packageName", "com.x"}, {"apkFile", path}, {"startAfterInstall", true}}
            .dump();
    }
    std::string updateRequest(const std::string& path) const { return updateRequest(m_sn, path); }
    static std::string updateRequest(const std::string& sn, const std::string& path)
    {
        return json {{"sn", sn}, {"filePath", path}}.dump();
    }

    testsupport::TempDir m_dir;
    std::vector<std::string> m_started;
    Rig m_main;
    std::string& m_sn = m_main.sn;
    testsupport::TerminalSimulator& m_channel0 = m_main.channel0;
    testsupport::TerminalSimulator& m_channel1 = m_main.channel1;
    std::unique_ptr<testsupport::FtpTestServer>& m_ftp = m_main.ftp;
};

// Runs a blocking call on a thread of its own; a test that fails before the call ends stops
// the upload, so that the thread is joined soon.
class BlockingCall {
public:
    explicit BlockingCall(std::function<void()> call)
        : m_thread(std::move(call))
    {
    }
    ~BlockingCall()
    {
        if (!m_thread.joinable())
            return;
        CallbackRecorder stopped;
        TarsicCoreAsync::zlStopCurrentUpdateTaskAsync("", stopped.callback());
        m_thread.join();
    }
    void join() { m_thread.join(); }

private:
    std::thread m_thread;
};

TEST_F(UpdateExports, ASecondUpdateOfAKindIsRefusedAtOnceAndTheFirstEndsAsIfAlone)
{
    const BlockingForm& blockingUpdateApp = progressExports().at("updateApp");
    const BlockingForm& blockingUpdateOS = progressExports().at("updateOS");
    const std::string secondPackage = m_dir.path() + "/second.bin";
    testsupport::writeRandomFile(secondPackage, 64 * 1024, 5);
    // Each second call answers into slot 1.
    struct Second {
        const char* name;
        std::function<void()> call;
    };
    const std::vector<Second> appSeconds = {
        {"startUploadApk",
            [&] {
                startUploadApk(apkRequest(secondPackage).c_str(), testsupport::hostCallback<1>);
            }},
        {"zlStartUploadApkAsync",
            [&] {
                TarsicCoreAsync::zlStartUploadApkAsync(
                    apkRequest(secondPackage).c_str(), testsupport::hostRecorderCallback(1));
            }},
        {"zlUpdateAppAsync",
            [&] {
                TarsicCoreAsync::zlUpdateAppAsync(
                    updateRequest(secondPackage).c_str(), testsupport::hostRecorderCallback(1));
            }},
        {"updateApp",
            [&] {
                blockingUpdateApp(
                    updateRequest(secondPackage).c_str(), testsupport::hostCallback<1>);
            }},
    };
    const std::vector<Second> systemSeconds = {
        {"zlUpdateOSAsync",
            [&] {
                TarsicCoreAsync::zlUpdateOSAsync(
                    updateRequest(secondPackage).c_str(), testsupport::hostRecorderCallback(1));
            }},
        {"updateOS",
            [&] {
                blockingUpdateOS(
                    updateRequest(secondPackage).c_str(), testsupport::hostCallback<1>);
            }},
    };
    auto refusesEach = [](const std::vector<Second>& seconds) {
        for (const Second& second : seconds) {
            SCOPED_TRACE(second.name);
            testsupport::resetHostRecorder(1);
            const CallbackRecorder& rec = testsupport::hostRecorder(1);
            const auto start = std::chrono::steady_clock::now();
            second.call();
            EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
            ASSERT_EQ(rec.count(), 1u) << "one final answer before the call returns";
            EXPECT_EQ(rec.at(0).code, ERR_UPDATE_RUNNING) << rec.at(0).text;
            EXPECT_EQ(rec.at(0).text, "update of this kind already running for the terminal");
            EXPECT_TRUE(rec.staysAt(1, 100ms));
        }
    };
    // Checked after the refusals: the first update had not finished its upload by then.
    auto stillUploading = [](const CallbackRecorder& rec) {
        for (const RecordedAnswer& a : rec.all()) {
            ASSERT_EQ(a.code, ERR_UPDATEPACKAGE_UPLOADING) << a.text;
            EXPECT_LT(json::parse(a.text)["status"], 2) << a.text;
        }
    };
    // The first update's answers: progress, then the install's reply, once.
    auto endsAsIfAlone = [&](const CallbackRecorder& rec, const std::string& path, int installs) {
        const std::vector<RecordedAnswer> all = rec.all();
        ASSERT_FALSE(all.empty());
        for (std::size_t i = 0; i + 1 < all.size(); ++i)
            EXPECT_TRUE(isProgress(all[i].code)) << i << ": " << all[i].code << " " << all[i].text;
        EXPECT_EQ(all.back().code, 0);
        EXPECT_EQ(all.back().text, R"({"install":"started"})");
        const std::string name = fs::path(path).filename().string();
        EXPECT_EQ(testsupport::md5OfFile(m_ftp->root() + "/" + name), testsupport::md5OfFile(path));
        EXPECT_FALSE(fs::exists(m_ftp->root() + "/second.bin"));
        ASSERT_TRUE(m_channel1.waitForRequests(installs, 5s));
        const std::vector<SimFrame> frames = m_channel1.requests();
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(installs));
        EXPECT_EQ(json::parse(frames.back().payload)["tasks"][0]["source"], "/cache/" + name);
    };

    // App kind: the first through the exported blocking startUploadApk.
    {
        const std::string apk = m_dir.path() + "/player.apk";
        testsupport::writeRandomFile(apk, kPackageSize, 7);
        testsupport::resetHostRecorder(0);
        const CallbackRecorder& first = testsupport::hostRecorder(0);
        BlockingCall call(
            [&] { startUploadApk(apkRequest(apk).c_str(), testsupport::hostCallback<0>); });
        ASSERT_TRUE(waitForUploadStart(first, 20s));
        refusesEach(appSeconds);
        stillUploading(first);
        call.join();
        EXPECT_TRUE(first.staysAt(first.count(), 200ms));
        endsAsIfAlone(first, apk, 1);
    }
    // System kind: the first through the static.
    {
        const std::string package = m_dir.path() + "/system.tupak";
        testsupport::writeRandomFile(package, kPackageSize, 9);
        CallbackRecorder first;
        TarsicCoreAsync::zlUpdateOSAsync(updateRequest(package).c_str(), first.callback());
        ASSERT_TRUE(waitForUploadStart(first, 20s));
        refusesEach(systemSeconds);
        stillUploading(first);
        ASSERT_TRUE(waitForEnd(first, 60s));
        EXPECT_TRUE(first.staysAt(first.count(), 200ms));
        endsAsIfAlone(first, package, 2);
    }
}

// The host calls the SDK again from inside a refusal (as the demo's dispatch rows may): a stop
// and updates for the busy terminal and for another one. Every inner call answers as it would
// outside, nothing stays held, and the first update ends as if alone.
TEST_F(UpdateExports, AHostMayCallTheUpdatesFromInsideARefusal)
{
    Rig other;
    startRig(other);
    const std::string apk = m_dir.path() + "/busy.apk";
    testsupport::writeRandomFile(apk, kPackageSize, 7);
    const std::string small = m_dir.path() + "/small.apk";
    testsupport::writeRandomFile(small, 64 * 1024, 3);
    CallbackRecorder first;
    TarsicCoreAsync::zlStartUploadApkAsync(apkRequest(apk).c_str(), first.callback());
    ASSERT_TRUE(waitForUploadStart(first, 20s));

    using Call = std::function<void(const char*, ResultCallback)>;
    struct Case {
        const char* name;
        Call refused; // the busy terminal's second update
    };
    const std::vector<Case> table = {
        {"zlUpdateAppAsync",
            [](const char* data, ResultCallback cb) {
                TarsicCoreAsync::zlUpdateAppAsync(data, std::move(cb));
            }},
        {"zlStartUploadApkAsync",
            [](const char* data, ResultCallback cb) {
                TarsicCoreAsync::zlStartUploadApkAsync(data, std::move(cb));
            }},
    };
    int installs = 0;
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const std::string request
            = c.name == std::string("zlUpdateAppAsync") ? updateRequest(small) : apkRequest(small);
        CallbackRecorder outer;
        CallbackRecorder stop;
        CallbackRecorder busyAgain;
        CallbackRecorder elsewhere;
        auto reentrant = [&, record = outer.callback()](unsigned short code, const char* text) {
            record(code, text);
            TarsicCoreAsync::zlStopCurrentUpdateTaskAsync(
                json {{"sn", other.sn}}.dump().c_str(), stop.callback());
            c.refused(request.c_str(), busyAgain.callback());
            TarsicCoreAsync::zlStartUploadApkAsync(
                apkRequest(other.sn, small).c_str(), elsewhere.callback());
        };
        testsupport::mustEndWithin(
            10s, "the refused update", [&] { c.refused(request.c_str(), reentrant); });
        ASSERT_EQ(outer.count(), 1u);
        EXPECT_EQ(outer.at(0).code, ERR_UPDATE_RUNNING);
        ASSERT_EQ(stop.count(), 1u) << "nothing runs for the other terminal";
        EXPECT_EQ(stop.at(0).text, "Success");
        ASSERT_EQ(busyAgain.count(), 1u);
        EXPECT_EQ(busyAgain.at(0).code, ERR_UPDATE_RUNNING);
        EXPECT_EQ(busyAgain.at(0).text, "update of this kind already running for the terminal");
        ASSERT_TRUE(waitForEnd(elsewhere, 30s));
        EXPECT_EQ(elsewhere.all().back().code, 0) << elsewhere.all().back().text;
        EXPECT_EQ(elsewhere.all().back().text, R"({"install":"started"})");
        EXPECT_EQ(testsupport::md5OfFile(other.ftp->root() + "/small.apk"),
            testsupport::md5OfFile(small));
        ASSERT_TRUE(other.channel1.waitForRequests(++installs, 5s));
        EXPECT_TRUE(outer.staysAt(1, 10ms));
    }
    for (const RecordedAnswer& a : first.all())
        ASSERT_EQ(a.code, ERR_UPDATEPACKAGE_UPLOADING) << "the first still uploads: " << a.text;
    ASSERT_TRUE(waitForEnd(first, 60s));
    const std::vector<RecordedAnswer> all = first.all();
    for (std::size_t i = 0; i + 1 < all.size(); ++i)
        EXPECT_TRUE(isProgress(all[i].code)) << all[i].code << " " << all[i].text;
    EXPECT_EQ(all.back().code, 0);
    EXPECT_EQ(all.back().text, R"({"install":"started"})");
    EXPECT_EQ(testsupport::md5OfFile(m_ftp->root() + "/busy.apk"), testsupport::md5OfFile(apk));
    EXPECT_FALSE(fs::exists(m_ftp->root() + "/small.apk"));
    ASSERT_TRUE(m_channel1.waitForRequests(1, 5s));
    EXPECT_EQ(m_channel1.requests().size(), 1u);
}

} // namespace
