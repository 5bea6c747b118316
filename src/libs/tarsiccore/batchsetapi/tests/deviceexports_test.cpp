// The cloud, file, device-information, RSA, collector and batch operations through a started
// SDK: which exported forms exist, the cloud rows and the RSA statics through them, the
// blocking collector with its ResultCallback, and the batch operations over two simulated
// terminals. Each test runs in a network namespace of its own (fixed log-in port) and starts
// the SDK there.

#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"
#include "exporttarsiccoreasyncunicode.h"

#include "batchsetapi/batchsetapi.h"
#include "datamanager/datamanager.h"
#include "exportframe/exportframe.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccore/tarsiccore.h"
#include "tarsiccoreasync/tarsiccoreasync.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"
#include "updatehelper/updatehelper.h"

#include "callbackrecorder.h"
#include "ftptestserver.h"
#include "httptestserver.h"
#include "netns.h"
#include "tempdir.h"
#include "terminalsimulator.h"
#include "testfiles.h"
#include "testhooks.h"
#include "waituntil.h"
#include "watchdog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dlfcn.h>

#include <atomic>
#include <filesystem>

#include <fstream>
#include <set>
#include <sstream>

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;
using testsupport::SimAnswer;
using testsupport::SimFrame;
using testsupport::SimReply;
using testsupport::TerminalSimulator;

namespace {

bool isExported(const std::string& name)
{
    void* symbol = ::dlsym(RTLD_DEFAULT, name.c_str());
    Dl_info info {};
    return symbol && ::dladdr(symbol, &info) && info.dli_fname
        && std::string(info.dli_fname).find("libtarsiccore.so") != std::string::npos;
}

TEST(DeviceExports, EachOperationHasExactlyItsForms)
{
    const std::set<std::string> present = {"zlGetCloudPlayerListAsync",
        "zlGetCloudPlayerListAsyncW", "getCloudPlayerList", "zlGetPlayerIdentiferAsync",
        "zlGetPlayerIdentiferAsyncW", "zlGetTokenAsync", "zlGetTokenAsyncW", "zlIsCommonCloudAsync",
        "zlIsCommonCloudAsyncW", "zlIsExistPlayerNameAsync", "zlIsExistPlayerNameAsyncW",
        "zlDownLoadScreenshotAsync", "zlDownLoadScreenshotAsyncW", "downLoadScreenshot",
        "zlSetRecvCardFileAsync", "zlSetRecvCardFileAsyncW", "SetRecvCardFile",
        "zlDownLoadFilesAsync", "zlDownLoadFilesAsyncW", "downLoadFiles",
        "zlGetScreenDeviceInfoAsync", "getScreenDeviceInfo", "zlQueryFileByTypeAsync",
        "zlQueryFileByTypeAsyncW", "queryFileByType", "addCollector", "deleteCollector",
        "finishData", "getPickerReceiver", "exportCollectorCallBack"};
    const std::set<std::string> absent = {"getPlayerIdentifer", "getToken", "isCommonCloud",
        "isExistPlayerName", "zlNewSetBindPlayerAsync", "zlNewSetBindPlayerAsyncW",
        "newSetBindPlayer", "zlGetScreenDeviceInfoAsyncW", "zlRsaEncodeAsync", "zlRsaDecodeAsync",
        "zlRsaEncodeAsyncW", "rsaEncode", "rsaDecode", "getUri", "SetRecvCardFileSetScreen",
        "setScreenAttributeSDK", "batchLogin", "batchSetScreenAttribute", "batchSetRecvCardFile"};
    for (const std::string& name : present)
        EXPECT_TRUE(isExported(name)) << name;
    for (const std::string& name : absent)
        EXPECT_FALSE(isExported(name)) << name;
}

std::string logText(const std::string& root)
{
    if (auto logger = SpdLogger::getSpdLog())
        logger->flush();
    std::ifstream in(root + "/log/tarsiccore.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DeviceExports, CloudRowsAndStaticsThroughAStartedSdk)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::TempDir root;
    ASSERT_EQ(zlInit(root.path().c_str(), "credentials"), 0);
    const std::string reply = R"({"status":[10102001],"data":"é"})";
    testsupport::HttpTestServer server(testsupport::HttpTestServer::answer(200, reply));
    ASSERT_TRUE(server.start());

    auto& asyncRec = testsupport::hostRecorder(0);
    zlGetTokenAsync(
        (R"({"baseUrl":")" + server.baseUrl() + R"(","data":{"username":"u","password":"p"}})")
            .c_str(),
        &testsupport::hostCallback<0>);
    ASSERT_TRUE(asyncRec.waitFor(1, 8s));
    EXPECT_EQ(asyncRec.at(0).code, 0);
    EXPECT_EQ(asyncRec.at(0).text, reply);

    // The blocking player list waits for the cloud's answer and writes its begin lines.
    auto& blockingRec = testsupport::hostRecorder(1);
    getCloudPlayerList((R"({"host":")" + server.baseUrl()
                           + R"(","data":{"username":"u","password":"p","playerType":1}})")
                           .c_str(),
        &testsupport::hostCallback<1>);
    ASSERT_EQ(blockingRec.count(), 1u);
    EXPECT_EQ(blockingRec.at(0).code, 0);
    EXPECT_EQ(blockingRec.at(0).thread, std::this_thread::get_id());
    ASSERT_TRUE(server.waitForRequests(2, 3s));
    EXPECT_EQ(server.requests()[1].path, "/Rest/Players");
    EXPECT_NE(logText(root.path()).find("getCloudPlayerList begin"), std::string::npos);

    // The statics that no C function reaches.
    CallbackRecorder bound;
    TarsicCoreAsync::zlNewSetBindPlayerAsync(
        (R"({"baseUrl":")" + server.baseUrl() + R"(","token":"t9","data":{}})").c_str(),
        bound.callback());
    ASSERT_TRUE(bound.waitFor(1, 8s));
    EXPECT_EQ(bound.at(0).code, 0);
    ASSERT_TRUE(server.waitForRequests(3, 3s));
    EXPECT_EQ(server.requests()[2].path, "/Rest/playerBinding");
    EXPECT_EQ(server.requests()[2].header("token"), "t9");
    CallbackRecorder rsa;
    TarsicCoreAsync::zlRsaEncodeAsync("x", rsa.callback());
    ASSERT_EQ(rsa.count(), 1u) << "answered before it returned";
    CallbackRecorder rsaBack;
    TarsicCoreAsync::zlRsaDecodeAsync("AAAA", rsaBack.callback());
    ASSERT_EQ(rsaBack.count(), 1u);
}

// A terminal that confirms log-ins and every other command, and echoes the picker actions.
SimAnswer terminalAnswer(const SimFrame& req, std::uint16_t loginCode)
{
    if (req.what == WHAT_LOGIN)
        return SimAnswer::reply(req, loginCode,
            R"({"logined":true,"validition":true,"validation":true,"username":"admin"})");
    if (req.what == WHAT_PICKER_RECEIVER) {
        SimAnswer a;
        SimReply r;
        r.frame.sequence = req.sequence;
        r.frame.what = req.what;
        r.frame.arg2 = SimFrame::replyArg2(0, req.requestAction(), 2);
        r.frame.payload = "registered";
        a.replies.push_back(r);
        return a;
    }
    return SimAnswer::reply(req, 0, R"({"done":true})");
}

TEST(DeviceExports, BatchOperationsRunOncePerTerminalAndAnswerOnce)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::TempDir root;
    ASSERT_EQ(zlInit(root.path().c_str(), "credentials"), 0);
    TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
    TerminalSimulator good {{"127.0.0.1", 0}};
    TerminalSimulator refusing {{"127.0.0.1", 0}};
    good.setScript([](const SimFrame& req) { return terminalAnswer(req, 0); });
    refusing.setScript([](const SimFrame& req) { return terminalAnswer(req, 4444); });
    // Without an address in the request, the log-in connects to the stored address and port.
    DataManager::getInstance().setMapValueFromSN("BATCH-A",
        {{TarsicFieldName::sn, "BATCH-A"}, {TarsicFieldName::ip, "127.0.0.1"},
            {TarsicFieldName::tcpPort, std::to_string(good.port())}});
    DataManager::getInstance().setMapValueFromSN("BATCH-B",
        {{TarsicFieldName::sn, "BATCH-B"}, {TarsicFieldName::ip, "127.0.0.1"},
            {TarsicFieldName::tcpPort, std::to_string(refusing.port())}});
    const std::shared_ptr<BatchSetAPI> batch = TarsicCore::getBatchSetAPI();
    ASSERT_TRUE(batch);

    CallbackRecorder login;
    batch->batchLogin(R"({"sns":["BATCH-A","BATCH-B"],"ip":"","username":"admin",)"
                      R"("password":"pw","loginType":0})",
        login.callback());
    ASSERT_TRUE(login.waitFor(1, 10s));
    EXPECT_TRUE(login.staysAt(1, 300ms));
    EXPECT_EQ(login.at(0).code, 0);
    std::map<std::string, int> codes;
    const nlohmann::json logins = nlohmann::json::parse(login.at(0).text);
    for (const auto& e : logins["data"])
        codes[e["sn"].get<std::string>()] = e["errorCode"].get<int>();
    EXPECT_EQ(codes, (std::map<std::string, int> {{"BATCH-A", 0}, {"BATCH-B", 4444}}))
        << login.at(0).text;

    // The screen settings reach the logged-in terminal; the other answers "not logined".
    CallbackRecorder screens;
    batch->batchSetScreenAttribute(R"({"sns":["BATCH-A","BATCH-B"],"width":256,"height":128,)"
                                   R"("xCount":2,"yCount":1,"orders":[0],"portNumber":1})",
        screens.callback());
    ASSERT_TRUE(screens.waitFor(1, 10s));
    EXPECT_TRUE(screens.staysAt(1, 300ms));
    codes.clear();
    const nlohmann::json screenCodes = nlohmann::json::parse(screens.at(0).text);
    for (const auto& e : screenCodes["data"])
        codes[e["sn"].get<std::string>()] = e["errorCode"].get<int>();
    EXPECT_EQ(codes, (std::map<std::string, int> {{"BATCH-A", 0}, {"BATCH-B", 65350}}))
        << screens.at(0).text;
    const auto frames = good.requests();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().what, 27);
    EXPECT_EQ(frames.back().requestType(), 1);
    EXPECT_EQ(frames.back().requestAction(), 4);
    const auto sent = nlohmann::json::parse(frames.back().payload);
    EXPECT_EQ(sent["screenAttributes"][0]["scanInfos"].size(), 2u);
    EXPECT_EQ(sent["screenAttributes"][0]["scanInfos"][0]["width"], 128);

    CallbackRecorder empty;
    batch->batchSetRecvCardFile(R"({"sns":[],"filePath":"x","fileName":"y"})", empty.callback());
    ASSERT_EQ(empty.count(), 1u);
    EXPECT_EQ(empty.at(0).text, R"({"data":[]})");
    CallbackRecorder bad;
    batch->batchSetScreenAttribute(R"({"sn":"BATCH-A"})", bad.callback());
    ASSERT_EQ(bad.count(), 1u);
    EXPECT_EQ(bad.at(0).code, 16);

    // The blocking collector takes a ResultCallback and forwards every report with code 0
    // until one with another code.
    CallbackRecorder collected;
    std::thread reports([&good, &collected] {
        // After the registration's answer, so that the reports find the picker sequence set.
        collected.waitFor(1, 5s);
        for (int i = 0; i < 3; ++i) {
            SimFrame f;
            f.what = WHAT_PICKER_RECEIVER;
            f.arg2 = SimFrame::replyArg2(i < 2 ? 0 : 9, 2, 2);
            f.payload = "report " + std::to_string(i);
            good.sendUnsolicited(f);
        }
    });
    addCollector(R"({"sn":"BATCH-A","info":{"pickers":[{"type":"CPU","pickType":"PERIOD",)"
                 R"("period":5,"receivers":[]}]}})",
        collected.callback());
    reports.join();
    ASSERT_EQ(collected.count(), 4u);
    EXPECT_EQ(collected.at(0).text, "registered");
    EXPECT_EQ(collected.at(1).text, "report 0");
    EXPECT_EQ(collected.at(3).code, 9);
    EXPECT_EQ(collected.at(3).thread, std::this_thread::get_id());
}

// A batch's answer may wait, from inside it, for a later event of the channel that gave it: the
// log-in of a terminal that never answers ends with its time-out, and inside the batch's answer
// the terminal closes the connection while a request waits on it. The close reaches the batch's
// per-terminal answer first (a log-in reports later events too), which holds nothing the channel
// waits for, and the waiting request then hears of the close while the batch's answer still runs.
TEST(DeviceExports, ABatchAnswerMayTakeALaterEventOfItsChannelFromInsideIt)
{
    TARSIC_RUN_IN_NETNS();
    ::setenv("TARSIC_LOGIN_REPLY_TIMEOUT_MS", "300", 1);
    testsupport::TempDir root;
    ASSERT_EQ(zlInit(root.path().c_str(), "credentials"), 0);
    TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
    TerminalSimulator terminal {{"127.0.0.1", 0}};
    terminal.setScript([](const SimFrame&) { return SimAnswer::none(); });
    const std::string sn = "BATCH-LATER";
    DataManager::getInstance().setMapValueFromSN(sn,
        {{TarsicFieldName::sn, sn}, {TarsicFieldName::ip, "127.0.0.1"},
            {TarsicFieldName::tcpPort, std::to_string(terminal.port())}});
    CallbackRecorder batch;
    CallbackRecorder waiting;
    std::atomic<bool> heardInside {false};
    std::atomic<bool> returned {false};
    const ResultCallback record = batch.callback();
    TarsicCore::getBatchSetAPI()->batchLogin(
        R"({"sns":[")" + sn + R"("],"ip":"","username":"admin","password":"pw","loginType":0})",
        [&, record](unsigned short code, const char* text) {
            record(code, text);
            // A request on the channel (a verification, which the states let through), then the
            // terminal's close.
            TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_COMMAND, LoginedBySelf);
            TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_SYSSET, LoginedBySelf);
            TarsicCore::getUpdateHelper()->updateVerify(
                nlohmann::json {{"sn", sn}, {"verifyInfo", nlohmann::json::object()}}.dump(),
                waiting.callback());
            if (terminal.waitForRequests(2, 5s))
                terminal.closeConnections();
            heardInside = waiting.waitFor(1, 5s);
            returned = true;
        });
    testsupport::mustEndWithin(30s, "the batch's answer",
        [&] { testsupport::waitUntil([&] { return returned.load(); }, 20s); });
    ASSERT_TRUE(returned);
    ASSERT_EQ(batch.count(), 1u);
    EXPECT_EQ(nlohmann::json::parse(batch.at(0).text)["data"][0]["errorCode"], ERR_CALLBACK_TIMEOUT)
        << batch.at(0).text;
    EXPECT_TRUE(heardInside) << "the close waited for the batch's answer";
    ASSERT_TRUE(waiting.waitFor(1, 5s));
    EXPECT_EQ(waiting.at(0).code, ERR_REMOTE_HOST_CLOSED) << waiting.at(0).text;
    TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_COMMAND, NotConnected);
    TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_SYSSET, NotConnected);
    ::unsetenv("TARSIC_LOGIN_REPLY_TIMEOUT_MS");
}

// The blocking screenshot and card-file exports through a started SDK, with the terminal
// simulator and a real FTP server: each returns on the caller's thread with the operation's one
// answer, and the card file's begin lines are written.
TEST(DeviceExports, BlockingScreenshotAndCardFile)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::TempDir root;
    ASSERT_EQ(zlInit(root.path().c_str(), "credentials"), 0);
    TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
    setenv("TARSIC_FTP_PASSWORD_SUFFIX", "Ex4#mpl!9", 1);
    const std::string sn = "EXPORT-SN-12345678";
    const std::string ftpRoot = root.file("ftp");
    std::filesystem::create_directories(ftpRoot + "/shots");
    std::filesystem::create_directories(root.file("local"));
    testsupport::writeRandomFile(ftpRoot + "/shots/s.png", 1 << 20, 21);
    testsupport::FtpTestServer ftp(ftpRoot, "12345678Ex4#mpl!9");
    ASSERT_TRUE(ftp.start());
    TerminalSimulator terminal {{"127.0.0.1", 0}};
    terminal.setScript([](const SimFrame& req) {
        if (req.what == WHAT_SCREENSHOT)
            return SimAnswer::reply(req, 0, R"({"path":"/shots/s.png"})");
        if (req.requestAction() == 5)
            return SimAnswer::reply(req, 0, R"({"uri":"/cards"})");
        return SimAnswer::reply(req, 0, R"({"applied":true})");
    });
    DataManager::getInstance().setMapValueFromSN(sn,
        {{TarsicFieldName::sn, sn}, {TarsicFieldName::ip, "127.0.0.1"},
            {TarsicFieldName::tcpPort, std::to_string(terminal.port())},
            {TarsicFieldName::ftpPort, std::to_string(ftp.port())}});
    CallbackRecorder connect;
    TarsicCore::getInstance().requester().request(
        TarsicRequestData(WHAT_CONNECT, sn, ""), connect.callback());
    ASSERT_TRUE(connect.waitFor(1, 3s));
    TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_COMMAND, LoginedBySelf);

    auto& shot = testsupport::hostRecorder(2);
    downLoadScreenshot(nlohmann::json {{"sn", sn}, {"downLoadDirectoryPath", root.file("local")},
                           {"pictureName", "shot.png"}}
                           .dump()
                           .c_str(),
        &testsupport::hostCallback<2>);
    ASSERT_EQ(shot.count(), 1u);
    EXPECT_EQ(shot.at(0).code, 0) << shot.at(0).text;
    EXPECT_EQ(shot.at(0).thread, std::this_thread::get_id());
    EXPECT_EQ(testsupport::md5OfFile(root.file("local/shot.png")),
        testsupport::md5OfFile(ftpRoot + "/shots/s.png"));

    auto& card = testsupport::hostRecorder(3);
    const std::string cardFile = root.file("card.rcfg");
    testsupport::writeRandomFile(cardFile, 4096, 22);
    SetRecvCardFile(nlohmann::json {{"sn", sn}, {"filePath", cardFile}, {"fileName", "card.rcfg"}}
                        .dump()
                        .c_str(),
        &testsupport::hostCallback<3>);
    ASSERT_EQ(card.count(), 1u);
    EXPECT_EQ(card.at(0).code, 0) << card.at(0).text;
    EXPECT_EQ(card.at(0).text, R"({"applied":true})");
    EXPECT_EQ(
        testsupport::md5OfFile(ftpRoot + "/cards/card.rcfg"), testsupport::md5OfFile(cardFile));
    EXPECT_NE(logText(root.path()).find("SetRecvCardFile begin"), std::string::npos);
}

// A terminal that never answers the device information's steps: the blocking form gives up
// after its time-out (shortened through the export frame's test override) with one 65535
// "CALLBACK TIMEOUT" on the caller's thread while the worker still waits (its wait shortened
// through its setting, still longer than the blocking form's); the worker's later result is
// not passed on, and the worker ends.
// Stores sn at the silent terminal, connects to it and marks it logged in: every later
// request of sn waits for a reply that never comes.
bool logInToASilentTerminal(TerminalSimulator& terminal, const std::string& sn)
{
    terminal.setStalled(true);
    DataManager::getInstance().setMapValueFromSN(sn,
        {{TarsicFieldName::sn, sn}, {TarsicFieldName::ip, "127.0.0.1"},
            {TarsicFieldName::tcpPort, std::to_string(terminal.port())}});
    CallbackRecorder connect;
    TarsicCore::getInstance().requester().request(
        TarsicRequestData(WHAT_CONNECT, sn, ""), connect.callback());
    if (!connect.waitFor(1, 3s))
        return false;
    TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_COMMAND, LoginedBySelf);
    return true;
}

TEST(DeviceExports, BlockingDeviceInformationTimesOutOnceAndItsWorkerEnds)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::TempDir root;
    setenv("TARSIC_DEVICE_INFO_STEP_WAIT_MS", "1500", 1);
    ASSERT_EQ(zlInit(root.path().c_str(), "credentials"), 0);
    TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
    testhooks::setTimeoutOverride(300);
    const std::string sn = "DEVINFO-SN-1234";
    TerminalSimulator terminal {{"127.0.0.1", 0}};
    ASSERT_TRUE(logInToASilentTerminal(terminal, sn));

    auto& rec = testsupport::hostRecorder(4);
    getScreenDeviceInfo((R"({"sn":")" + sn + R"("})").c_str(), &testsupport::hostCallback<4>);
    ASSERT_EQ(rec.count(), 1u);
    EXPECT_EQ(rec.at(0).code, 65535);
    EXPECT_EQ(rec.at(0).text, "CALLBACK TIMEOUT");
    EXPECT_EQ(rec.at(0).thread, std::this_thread::get_id());
    EXPECT_EQ(testsupport::countThreadsNamed("tarsic-devinfo"), 1u)
        << "the answer came from the worker, not from the blocking form's time-out";
    EXPECT_TRUE(terminal.waitForRequests(3, 3s)) << "the three steps were asked";
    EXPECT_TRUE(testsupport::waitUntil(
        [] { return testsupport::countThreadsNamed("tarsic-devinfo") == 0; }, 10s));
    EXPECT_TRUE(rec.staysAt(1, 100ms));
    testhooks::setTimeoutOverride(0);
}

// A host that calls zlInit from inside the answer of a device-information run that a zlInit
// stopped: that answer comes while the first zlInit rebuilds the modules, and the second one is
// taken once the first has let go of its lock. (A zlInit from the answer of a run that finished
// rebuilds the modules on the run's own thread: the assist module's own test covers its end.)
std::string g_reinitRoot;
void reinitFromTheAnswer(unsigned short code, const char* data)
{
    testsupport::hostCallback<5>(code, data);
    EXPECT_EQ(zlInit(g_reinitRoot.c_str(), "credentials"), 0);
}

TEST(DeviceExports, ZlInitFromInsideTheAnswerOfARunThatZlInitStoppedIsTaken)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::TempDir root;
    g_reinitRoot = root.path();
    ASSERT_EQ(zlInit(root.path().c_str(), "credentials"), 0);
    TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
    const std::string sn = "REINIT-SN-1";
    TerminalSimulator terminal {{"127.0.0.1", 0}};
    ASSERT_TRUE(logInToASilentTerminal(terminal, sn));

    auto& rec = testsupport::hostRecorder(5);
    zlGetScreenDeviceInfoAsync((R"({"sn":")" + sn + R"("})").c_str(), &reinitFromTheAnswer);
    ASSERT_TRUE(terminal.waitForRequests(3, 3s));
    testsupport::mustEndWithin(20s, "a zlInit whose stopped run's answer calls zlInit",
        [&] { EXPECT_EQ(zlInit(root.path().c_str(), "credentials"), 0); });
    ASSERT_EQ(rec.count(), 1u) << "answered before the zlInit that stopped the run returned";
    EXPECT_EQ(rec.at(0).code, 0);
    EXPECT_EQ(rec.at(0).threadName, "tarsic-devinfo");
    zlPing(&testsupport::hostCallback<6>);
    EXPECT_EQ(testsupport::hostRecorder(6).count(), 1u);
}

} // namespace
