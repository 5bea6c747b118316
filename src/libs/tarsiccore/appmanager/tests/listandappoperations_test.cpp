// The play-list and app operations run through the gated requester and the transport against
// two terminal simulators, one per channel: the frame each operation sends (command, sub-type,
// action, channel, data), the reply it passes on, unreadable requests, and the log-in gate of
// the second channel.
#include "appmanager/appmanager.h"
#include "listmanager/listmanager.h"

#include "callbackrecorder.h"
#include "datamanager/datamanager.h"
#include "errortext/errortext.h"
#include "ftp/ftpclient.h"
#include "sdktestenvironment.h"
#include "simulatorlink.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"
#include "terminalsimulator.h"
#include "testfiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>

#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;
using testsupport::SimAnswer;
using testsupport::SimFrame;
using testsupport::TerminalSimulator;

namespace {

auto& environment = testsupport::SdkTestEnvironment::install("listandapps.log");

// Gives each test its own serial, such as LAM-4711-1, so that log-in states kept by serial in
// TarsicCoreCommon do not carry over from one test to the next.
std::string uniqueSn()
{
    static std::atomic<int> n {0};
    return "LAM-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

struct Modules {
    // Both modules work on the same requester and store, so the two channels are tried through one
    // gate. The objects passed in must outlive this struct.
    Modules(ITarsicRequester& requester, IDataManager& store, IFtpClient& ftp)
        : lists(requester, store, ftp)
        , apps(requester, store)
    {
    }
    ListManager lists;
    AppManager apps;
};

using Call = std::function<void(Modules&, const std::string&, ResultCallback)>;

// The request's "sn" is the placeholder SN; payload "" means the empty data text, "@REQUEST@"
// the request text itself byte for byte, anything else JSON compared as a value.
struct Case {
    // Doubles as the trace label and as the key by which the unreadable-request test finds the
    // call.
    const char* operation;
    Call call;
    std::string request;
    unsigned short what;
    unsigned type;
    unsigned action;
    // Decides which simulator must receive the frame; the other one must receive nothing.
    EnTerminalTcpMode mode;
    // A leading '=' is one more form: the rest is plain text, compared after the serial is filled
    // in. "=SN" therefore expects the bare serial and no JSON.
    std::string payload;
};

// The lambda names the member function directly, so a misspelt operation fails to compile instead
// of failing at run time.
#define LIST_OP(name)                                                                              \
    [](Modules& m, const std::string& j, ResultCallback c) { m.lists.name(j, std::move(c)); }
#define APP_OP(name)                                                                               \
    [](Modules& m, const std::string& j, ResultCallback c) { m.apps.name(j, std::move(c)); }

// The programID of the first entry is missing from the expected payload: the command carries the
// identifier and name of each entry and drops the rest.
const std::string kDelete
    = R"({"sn":"SN","taskInfo":{"solutions":[{"identifier":"p1","name":"one","programID":7},{"identifier":"p2","name":"two"}]}})";
// The "extra" key must not reach the terminal; four operations share this text and differ in their
// action, 9 to 12.
const std::string kPlay = R"({"sn":"SN","identifier":"list-9","extra":1})";
// What is sent is the content of "requestInfo" without its wrapper and without the unknown "other"
// key.
const std::string kApp
    = R"({"sn":"SN","requestInfo":{"packageName":"com.example.player","other":true}})";
// The uneven spaces and the additional "keep" array are deliberate: parsing and writing the text
// again would change its bytes, so only a request passed through untouched matches "@REQUEST@".
const std::string kUninstall = R"({ "sn" : "SN", "packageName":"com.example.old",  "keep":[1,2] })";

std::vector<Case> cases()
{
    // startService has no "taskInfo" and is still accepted, sending an empty serviceName, while
    // stopService passes the given name on.
    return {
        {"deletePlayList", LIST_OP(deletePlayList), kDelete, WHAT_PLAY_LIST, 1, 3, TCP_MODE_COMMAND,
            R"({"solutions":[{"identifier":"p1","name":"one"},{"identifier":"p2","name":"two"}]})"},
        {"getProgramInfo", LIST_OP(getProgramInfo), R"({"sn":"SN"})", WHAT_PLAY_LIST, 1, 5,
            TCP_MODE_COMMAND, ""},
        {"playListTransferError", LIST_OP(playListTransferError), R"({"sn":"SN"})", WHAT_PLAY_LIST,
            3, 15, TCP_MODE_COMMAND, "=SN"},
        {"startPlay", LIST_OP(startPlay), kPlay, WHAT_PLAY_LIST, 2, 9, TCP_MODE_COMMAND,
            R"({"identifier":"list-9"})"},
        {"resumePlay", LIST_OP(resumePlay), kPlay, WHAT_PLAY_LIST, 2, 10, TCP_MODE_COMMAND,
            R"({"identifier":"list-9"})"},
        {"stopPlay", LIST_OP(stopPlay), kPlay, WHAT_PLAY_LIST, 2, 11, TCP_MODE_COMMAND,
            R"({"identifier":"list-9"})"},
        {"pausePlay", LIST_OP(pausePlay), kPlay, WHAT_PLAY_LIST, 2, 12, TCP_MODE_COMMAND,
            R"({"identifier":"list-9"})"},
        {"getInstalledPackageInfo", APP_OP(getInstalledPackageInfo), R"({"sn":"SN"})", 4, 1, 5,
            TCP_MODE_SYSSET, ""},
        {"getRunningPackageInfo", APP_OP(getRunningPackageInfo), R"({"sn":"SN"})", 4, 6, 5,
            TCP_MODE_SYSSET, ""},
        {"getThirdPackageinfos", APP_OP(getThirdPackageinfos), R"({"sn":"SN"})", 4, 7, 5,
            TCP_MODE_SYSSET, ""},
        {"runApp", APP_OP(runApp), kApp, 4, 9, 4, TCP_MODE_SYSSET,
            R"({"packageName":"com.example.player"})"},
        {"forceStopApp", APP_OP(forceStopApp), kApp, 4, 5, 4, TCP_MODE_SYSSET,
            R"({"packageName":"com.example.player"})"},
        {"uninstallPackage", APP_OP(uninstallPackage), kUninstall, 4, 4, 4, TCP_MODE_SYSSET,
            "@REQUEST@"},
        {"getTerminalService", APP_OP(getTerminalService), R"({"sn":"SN"})", 0x63, 1, 5,
            TCP_MODE_SYSSET, ""},
        {"startService", APP_OP(startService), R"({"sn":"SN"})", 0x63, 2, 4, TCP_MODE_SYSSET,
            R"({"serviceName":""})"},
        {"stopService", APP_OP(stopService), R"({"sn":"SN","taskInfo":{"serviceName":"vnc"}})",
            0x63, 3, 4, TCP_MODE_SYSSET, R"({"serviceName":"vnc"})"},
    };
}

// Replaces each capital "SN" and leaves the lower-case key alone: {"sn":"SN"} becomes
// {"sn":"LAM-4711-3"}.
std::string withSn(std::string text, const std::string& sn)
{
    // The search resumes behind the inserted serial. Without that step, a serial that itself
    // contains "SN" would be replaced again without end.
    for (std::size_t at = text.find("SN"); at != std::string::npos; at = text.find("SN", at))
        text.replace(at, 2, sn), at += sn.size();
    return text;
}

class ListAndAppOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
        // Each channel gets its own simulator, so a frame sent on the wrong channel shows up at
        // the wrong simulator.
        m_requester = testsupport::loopbackRequester(m_channel0.port(), m_channel1.port());
        m_modules = std::make_unique<Modules>(*m_requester, DataManager::getInstance(), m_ftp);
        m_sn = uniqueSn();
        // Both channels are logged in, since the gate checks them separately. The wrapper stops
        // SetUp at the first failed log-in.
        for (EnTerminalTcpMode mode : {TCP_MODE_COMMAND, TCP_MODE_SYSSET})
            ASSERT_NO_FATAL_FAILURE(testsupport::logInAt(*m_requester, m_sn, mode));
    }

    void TearDown() override
    {
        // The modules refer to the requester and to m_ftp, so they are destroyed first.
        m_modules.reset();
        m_requester.reset();
    }

    TerminalSimulator& simulatorOf(EnTerminalTcpMode mode)
    {
        return mode == TCP_MODE_SYSSET ? m_channel1 : m_channel0;
    }

    TerminalSimulator m_channel0 {{"127.0.0.1", 0}};
    TerminalSimulator m_channel1 {{"127.0.0.1", 0}};
    FtpClient m_ftp;
    std::unique_ptr<TarsicRequester> m_requester;
    std::unique_ptr<Modules> m_modules;
    std::string m_sn;
};

TEST_F(ListAndAppOperations, EveryOperationSendsItsFrameOnItsChannelAndPassesTheReplyOn)
{
    // Tells the scripts which row is running. It is atomic so that a simulator thread may read it
    // while the loop writes it.
    std::atomic<int> index {0};
    // Even rows answer code 0 and odd rows 1200, each with its row number in the text. A reply
    // that was altered, swapped or left over from an earlier row is noticed: row 3 must give 1200
    // and {"answer":3}.
    auto script = [&](const SimFrame& req) {
        return SimAnswer::reply(req, static_cast<std::uint16_t>(index.load() % 2 ? 1200 : 0),
            R"({"answer":)" + std::to_string(index.load()) + "}");
    };
    m_channel0.setScript(script);
    // Both channels answer alike, so a frame on the wrong one still gets its reply and fails at
    // the frame counts below, not as an unexplained timeout.
    m_channel1.setScript(script);
    const std::vector<Case> table = cases();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Case& c = table[i];
        SCOPED_TRACE(c.operation);
        index = static_cast<int>(i);
        TerminalSimulator& sim = simulatorOf(c.mode);
        TerminalSimulator& other
            = simulatorOf(c.mode == TCP_MODE_SYSSET ? TCP_MODE_COMMAND : TCP_MODE_SYSSET);
        // The simulators keep the frames of earlier rows, so the checks compare against the counts
        // taken before the call.
        const std::size_t before = sim.requests().size();
        const std::size_t otherBefore = other.requests().size();
        const std::string request = withSn(c.request, m_sn);
        CallbackRecorder rec;
        c.call(*m_modules, request, rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 3s));
        // The host's callback must run once per operation; a short wait catches a second call.
        EXPECT_TRUE(rec.staysAt(1, 50ms));
        EXPECT_EQ(rec.at(0).code, i % 2 ? 1200 : 0);
        EXPECT_EQ(rec.at(0).text, R"({"answer":)" + std::to_string(i) + "}");
        const std::vector<SimFrame> frames = sim.requests();
        // Asserted, not just expected, because back() below needs a frame and must be the one this
        // row sent.
        ASSERT_EQ(frames.size(), before + 1);
        EXPECT_EQ(other.requests().size(), otherBefore);
        const SimFrame& f = frames.back();
        EXPECT_EQ(f.what, c.what);
        EXPECT_EQ(f.requestType(), c.type);
        EXPECT_EQ(f.requestAction(), c.action);
        // Text forms are compared byte for byte. The JSON form is parsed on both sides, so key
        // order and spacing do not matter, but a surplus or missing key does.
        if (c.payload.empty())
            EXPECT_EQ(f.payload, "");
        else if (c.payload == "@REQUEST@")
            EXPECT_EQ(f.payload, request);
        else if (c.payload[0] == '=')
            EXPECT_EQ(f.payload, withSn(c.payload.substr(1), m_sn));
        else
            EXPECT_EQ(nlohmann::json::parse(f.payload), nlohmann::json::parse(c.payload))
                << f.payload;
    }
}

// Covers text that is not JSON, missing keys, a missing nested object and a value of the wrong
// type. Such requests must be turned down before anything is sent.
TEST_F(ListAndAppOperations, UnreadableRequestsAreAnswered16AndSendNothing)
{
    struct Bad {
        const char* operation;
        std::string request;
    };
    // Each row spoils one thing. In the second, the list entry has a name but no identifier; in
    // the fourth, the identifier is a number where text is needed.
    const std::vector<Bad> bad = {
        {"deletePlayList", R"({"sn":"SN"})"},
        {"deletePlayList", R"({"sn":"SN","taskInfo":{"solutions":[{"name":"x"}]}})"},
        {"startPlay", R"({"sn":"SN"})"},
        {"pausePlay", R"({"sn":"SN","identifier":3})"},
        {"getProgramInfo", "not json"},
        {"runApp", R"({"sn":"SN","requestInfo":{}})"},
        {"uninstallPackage", R"({"sn":"SN"})"},
        {"getInstalledPackageInfo", R"({})"},
        {"startUploadApkCore", R"({"sn":"SN"})"},
    };
    const std::vector<Case> table = cases();
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.operation);
        Call call;
        // The call is looked up by name in the table of good cases, so the two tests cannot drift
        // apart.
        for (const Case& c : table)
            if (std::string(c.operation) == b.operation)
                call = c.call;
        // This operation has no row in the table, as its payload depends on a local file, so its
        // call is set by hand.
        if (std::string(b.operation) == "startUploadApkCore")
            call = APP_OP(startUploadApkCore);
        // An empty call means that a name above matches no row.
        ASSERT_TRUE(call);
        CallbackRecorder rec;
        call(*m_modules, withSn(b.request, m_sn), rec.callback());
        // The count is read without waiting: a refusal has to arrive inside the call itself, on
        // the caller's thread or at least before it returns.
        ASSERT_EQ(rec.count(), 1u) << "answered before returning";
        EXPECT_EQ(rec.at(0).code, ERR_JSON_EXCEPTION) << rec.at(0).text;
        EXPECT_FALSE(rec.at(0).text.empty());
    }
    // Checked once after the loop, because a single stray frame from any row would leave its
    // simulator non-empty.
    EXPECT_TRUE(m_channel0.requests().empty());
    EXPECT_TRUE(m_channel1.requests().empty());
}

// The apps travel on the second channel: a terminal logged in only on the first refuses them
// all with 65350, and the play list still works.
TEST_F(ListAndAppOperations, SecondChannelNotLoggedInRefusesEveryAppOperation)
{
    // Undoes the log-in made by SetUp for the second channel only; the first stays logged in.
    TarsicCoreCommon::setTerminalStates(m_sn, TCP_MODE_SYSSET, NotConnected);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.operation);
        CallbackRecorder rec;
        c.call(*m_modules, withSn(c.request, m_sn), rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 3s));
        if (c.mode == TCP_MODE_SYSSET) {
            EXPECT_EQ(rec.at(0).code, ERR_NOT_LOGINED);
            EXPECT_EQ(rec.at(0).text, "not logined");
        } else {
            // No script is set in this test, so the code 0 comes from the simulator's own default
            // answer.
            EXPECT_EQ(rec.at(0).code, 0);
        }
    }
    EXPECT_TRUE(m_channel1.requests().empty());
    // Seven is the number of play-list rows in the table; a new row on the command channel changes
    // it.
    EXPECT_EQ(m_channel0.requests().size(), 7u);
}

// The install command carries the SDK's source and completes the digest and size of tasks the
// host sent without a digest; a task with a digest keeps the host's size.
TEST_F(ListAndAppOperations, InstallCommandCompletesTheTasks)
{
    const std::string apk = environment.dir().file("extra.apk");
    // 4096 + 17 = 4113 bytes, not a round block size, so a digest or size that misses the last
    // partial block would show.
    testsupport::writeRandomFile(apk, 4096 + 17, 7);
    // The values are wrong on purpose: source 9/9 must give way to the SDK's own, and size 1 to
    // the real size. withSn runs over the finished text, paths included, so a path must not
    // contain a capital "SN".
    const std::string request = withSn(R"({"sn":"SN","taskInfo":{"type":"UPDATE","isLocal":true,
        "source":{"type":9,"platform":9},"tasks":[
        {"packageType":"APP","md5":"","source":")"
            + apk + R"(","size":1},
        {"packageType":"APP","md5":"","source":"/no/such/file.apk","size":5},
        {"packageType":"APP","md5":"given","source":")"
            + apk + R"(","size":77}]}})",
        m_sn);
    CallbackRecorder rec;
    m_modules->apps.startUploadApkCore(request, rec.callback());
    ASSERT_TRUE(rec.waitFor(1, 3s));
    const std::vector<SimFrame> frames = m_channel1.requests();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].what, 12);
    EXPECT_EQ(frames[0].requestType(), 1);
    EXPECT_EQ(frames[0].requestAction(), 8);
    const nlohmann::json sent = nlohmann::json::parse(frames[0].payload);
    EXPECT_EQ(sent["source"]["type"], static_cast<int>(ENUM_TYPE_SDK));
    EXPECT_EQ(sent["source"]["platform"], static_cast<int>(PLATFORM_TYPE_SDK));
    ASSERT_EQ(sent["tasks"].size(), 3u);
    // The empty digest makes the module read the file: the size becomes 4113 in place of the
    // host's 1.
    EXPECT_EQ(sent["tasks"][0]["md5"], testsupport::md5OfFile(apk));
    EXPECT_EQ(sent["tasks"][0]["size"], 4096 + 17);
    // A file that cannot be found does not stop the command. The digest stays empty and the host's
    // size 5 is replaced by 0.
    EXPECT_EQ(sent["tasks"][1]["md5"], "");
    EXPECT_EQ(sent["tasks"][1]["size"], 0);
    // A given digest is passed on unchecked, and the size stays 77 although the same file has 4113
    // bytes.
    EXPECT_EQ(sent["tasks"][2]["md5"], "given");
    EXPECT_EQ(sent["tasks"][2]["size"], 77);
    // The host sent four keys per task; the others are written with their start values.
    EXPECT_EQ(sent["tasks"][0].size(), 10u) << "all ten task keys";
}

} // namespace
