// The log-in exports end to end, through the exported C functions, against the terminal
// simulator on a loopback address of its own at the terminal port 16603. Every case runs in a
// child process: the SDK starts once per process.

#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"
#include "exporttarsiccoreasyncunicode.h"

#include "datamanager/datamanager.h"
#include "exportframe/exportframe.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccoreasync/tarsiccoreasync.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"

#include "callbackrecorder.h"
#include "childrun.h"
#include "tempdir.h"
#include "terminalsimulator.h"
#include "testhooks.h"
#include "waituntil.h"
#include "watchdog.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;
using testsupport::SimAnswer;
using testsupport::SimFrame;
using testsupport::TerminalSimulator;

namespace {

// The quote and the backslash force JSON escaping and the last characters are outside ASCII, so a
// log-in that still arrives with this password shows that the text survives the whole path
// unchanged.
const std::string kSecret = "s3\"cr'et\\ü-密码";
const std::string kFirmware = R"({"mainVersion":"1.4.2","model":"M9","mac":"00:11"})";

// C callbacks of the host, each recording into its own recorder.
CallbackRecorder g_recorders[4];
// A plain C function pointer carries no context, so the recorder is picked at compile time:
// hostCallback<2> records into g_recorders[2]. N has to stay within 0 to 3, the size of the array.
template <int N> void hostCallback(unsigned short code, const char* data)
{
    g_recorders[N].callback()(code, data);
}
std::vector<std::wstring> g_wide;
std::mutex g_wideMutex;
// The narrow recorders cannot take wchar_t text, so wide answers are collected in g_wide, under
// g_wideMutex. A null pointer is stored as an empty string, because building a std::wstring from
// null is undefined.
void wideCallback(unsigned short, const wchar_t* data)
{
    std::lock_guard<std::mutex> lock(g_wideMutex);
    g_wide.emplace_back(data ? data : L"");
}

// The key "validation" is fixed to true and the parameter goes into the differently spelled
// "validition". replyText(false, true) therefore gives validation true, validition false and
// logined true, which the state test below expects to end as PasswordError.
std::string replyText(bool validition, bool logined)
{
    return std::string(R"({"logined":)") + (logined ? "true" : "false")
        + R"(,"username":"admin","validation":true,"validition":)" + (validition ? "true" : "false")
        + "}";
}

// A terminal at addr:16603 that answers the log-in with reply and the firmware read after a
// pause (so that the order of the host's callbacks shows).
struct Terminal {
    Terminal(const std::string& addr, std::string loginReply = replyText(true, true))
        : reply(std::move(loginReply))
        , sim(TerminalSimulator::Options {addr, 16603})
    {
        // The script captures this and reads reply on each log-in request, so the Terminal has to
        // stay at the address where it was constructed for as long as the simulator runs.
        sim.setScript([this](const SimFrame& req) {
            if (req.what == WHAT_LOGIN)
                return SimAnswer::reply(req, 0, reply);
            if (req.what == WHAT_FIRMWARE_INFO) {
                std::this_thread::sleep_for(300ms);
                // Stamped after the pause and just before the answer is returned. A host callback
                // stamped at or after this moment cannot have come before the firmware answer.
                firmwareAnswered = std::chrono::steady_clock::now();
                return SimAnswer::reply(req, 0, kFirmware);
            }
            return SimAnswer::reply(req, 0, "{}");
        });
    }
    std::string reply;
    std::chrono::steady_clock::time_point firmwareAnswered;
    // Declared last so that it is destroyed first: its script uses reply and firmwareAnswered,
    // which have to outlive it.
    TerminalSimulator sim;
};

// Built with the JSON library because kSecret holds a quote and a backslash, which pasted text
// would leave unescaped. The sn becomes the key under which the tests later ask for state and
// stored fields.
std::string loginRequest(const std::string& addr, const std::string& sn, int remember = 0)
{
    return nlohmann::json {{"ip", addr}, {"sn", sn}, {"username", "admin"}, {"password", kSecret},
        {"loginType", 0}, {"rememberPwd", remember}}
        .dump();
}

// The logger is flushed first, since buffered lines would otherwise be absent from the file. A log
// that cannot be opened gives an empty string, so a check that some text is absent needs a second
// check that the log has content.
std::string logText(const std::string& root)
{
    if (auto logger = SpdLogger::getSpdLog())
        logger->flush();
    std::ifstream in(root + "/log/tarsiccore.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LoginExports : public ::testing::Test {
protected:
    // The body runs in a child process, so what it leaves in g_recorders and in the SDK does not
    // reach the next test, and recorder counts start from zero. The reply timeout of 800 ms is set
    // before zlInit.
    void inChild(const std::function<void(const std::string& root)>& body)
    {
        const std::string root = m_dir.path() + "/sdk";
        EXPECT_TRUE(testsupport::runInChild([&] {
            ::setenv("TARSIC_LOGIN_REPLY_TIMEOUT_MS", "800", 1);
            // A failed ASSERT returns from this lambda, so the body does not run against an SDK
            // that did not start.
            ASSERT_EQ(zlInit(root.c_str(), "credentials-text"), 0);
            body(root);
        }));
    }
    testsupport::TempDir m_dir;
};

TEST_F(LoginExports, TheHostHearsTheLogInAfterTheFirmwareReadThenTheCloseThenNothingAfterLogOut)
{
    inChild([](const std::string& root) {
        const std::string addr = "127.0.61.1";
        Terminal terminal(addr);
        const std::string sn = "LOGIN-E2E";
        zlLoginAsync(loginRequest(addr, sn).c_str(), &hostCallback<0>);
        CallbackRecorder& login = g_recorders[0];
        ASSERT_TRUE(login.waitFor(1, 5s));
        EXPECT_EQ(login.at(0).code, 0);
        EXPECT_EQ(login.at(0).text, terminal.reply); // the log-in reply, not the firmware text
        // The log-in was answered at least 300 ms before firmwareAnswered was stamped. A callback
        // sent straight after the log-in reply would carry an earlier time and fail here.
        EXPECT_GE(login.at(0).at, terminal.firmwareAnswered);
        const auto frames = terminal.sim.requests();
        // An ASSERT rather than an EXPECT, because the next lines index frames[0] and frames[1].
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].what, WHAT_LOGIN);
        EXPECT_EQ(frames[1].what, WHAT_FIRMWARE_INFO);
        // Parsing undoes the JSON escaping, so this compares the password itself and not its
        // escaped form.
        EXPECT_EQ(nlohmann::json::parse(frames[0].payload).at("password"), kSecret);
        EXPECT_EQ(TarsicCoreCommon::terminalState(sn, TCP_MODE_COMMAND), LoginedBySelf);
        EXPECT_EQ(nlohmann::json::parse(
                      DataManager::getInstance().getStringFromSN(sn, TarsicFieldName::firmwareInfo))
                      .at("model"),
            "M9");

        // Logged in already: refused at once.
        CallbackRecorder& again = g_recorders[1];
        zlLoginAsync(loginRequest(addr, sn).c_str(), &hostCallback<1>);
        // Counted without waiting: the answer has to be there when zlLoginAsync returns. The
        // thread id check below confirms that it ran on the calling thread.
        ASSERT_EQ(again.count(), 1u);
        EXPECT_EQ(again.at(0).code, 65353);
        EXPECT_EQ(again.at(0).thread, std::this_thread::get_id());

        // The terminal closes the connection: the log-in callback hears it.
        terminal.sim.closeConnections();
        // The count is cumulative: entry 0 is the log-in answer and entry 1 the close, both heard
        // by the callback given to the first log-in.
        ASSERT_TRUE(login.waitFor(2, 5s));
        EXPECT_EQ(login.at(1).code, 65300);
        EXPECT_EQ(login.at(1).text, "RemoteHostClosedError");
        EXPECT_EQ(TarsicCoreCommon::terminalState(sn, TCP_MODE_COMMAND), NotConnected);

        // Log in again on the same registration's channel, then log out.
        CallbackRecorder& second = g_recorders[2];
        // The same sn is logged in with another callback, which takes the place of the first. That
        // is why login is still expected at two entries after the log-out.
        zlLoginAsync(loginRequest(addr, sn).c_str(), &hostCallback<2>);
        ASSERT_TRUE(second.waitFor(1, 5s));
        EXPECT_EQ(second.at(0).code, 0);
        CallbackRecorder& bye = g_recorders[3];
        zlLogoutAsync(
            nlohmann::json {{"sn", sn}, {"loginType", 0}}.dump().c_str(), &hostCallback<3>);
        // The log-out is answered before zlLogoutAsync returns, so no wait is needed. Anything
        // that followed it would arrive later, which the 800 ms watch on second is there to catch.
        ASSERT_EQ(bye.count(), 1u);
        EXPECT_EQ(bye.at(0).code, 0);
        EXPECT_EQ(bye.at(0).text, "DisConnectSuccess");
        EXPECT_TRUE(second.staysAt(1, 800ms)) << "65346 is not passed on, nothing follows";
        EXPECT_EQ(login.count(), 2u) << "the replaced registration hears nothing more";
        EXPECT_EQ(TarsicCoreCommon::terminalState(sn, TCP_MODE_COMMAND), NotConnected);

        // The password never reached the log; the requests were logged masked.
        const std::string log = logText(root);
        // This positive check comes first because the absence checks below would also pass on an
        // empty log.
        EXPECT_NE(log.find("zlLogoutAsync"), std::string::npos);
        // Fragments are searched instead of the whole password. In a logged JSON request the quote
        // and the backslash would be escaped, so the full text would not match even if it had
        // leaked; these pieces contain neither.
        EXPECT_EQ(log.find("密码"), std::string::npos);
        EXPECT_EQ(log.find("cr'et"), std::string::npos);
        EXPECT_EQ(log.find("credentials-text"), std::string::npos);
    });
}

// The three parsed replies all reach the host as code 0, even the wrong password; what tells them
// apart is the terminal state. Refusals, silence and an unreadable reply come as other codes.
TEST_F(LoginExports, StatesAndCodesOfTheLogInChain)
{
    inChild([](const std::string&) {
        struct Case {
            std::string reply;
            TerminalState state;
        };
        const std::vector<Case> cases {{replyText(true, true), LoginedBySelf},
            {replyText(true, false), LoginedByOther}, {replyText(false, true), PasswordError}};
        int n = 0;
        for (const auto& c : cases) {
            const std::string addr = "127.0.61." + std::to_string(10 + n);
            const std::string sn = "STATE-" + std::to_string(n++);
            Terminal terminal(addr, c.reply);
            CallbackRecorder rec;
            // A lambda converts to a C function pointer only when it captures nothing. A static
            // local can be used without capture, so current leads the callback to this round's
            // recorder.
            static CallbackRecorder* current = nullptr;
            current = &rec;
            zlLoginAsync(loginRequest(addr, sn).c_str(),
                [](unsigned short code, const char* data) { current->callback()(code, data); });
            ASSERT_TRUE(rec.waitFor(1, 5s));
            EXPECT_EQ(rec.at(0).code, 0);
            EXPECT_EQ(TarsicCoreCommon::terminalState(sn, TCP_MODE_COMMAND), c.state);
            // Logged out before the round ends, because current still points at rec, which dies
            // with the loop body. The quiet spell that follows checks that the log-out adds no
            // event to it.
            zlLogoutAsync(nlohmann::json {{"sn", sn}}.dump().c_str(), &hostCallback<3>);
            EXPECT_TRUE(rec.staysAt(1, 300ms));
        }

        // Refused before anything is sent, on the caller's thread.
        const std::vector<std::pair<std::string, unsigned short>> refused {
            {R"({"ip":"127.0.61.20","username":"admin"})", 65313}, {R"({"sn":""})", 65313},
            {"{not json", 16}, // the reader's failure
        };
        for (const auto& [request, code] : refused) {
            CallbackRecorder& rec = g_recorders[0];
            // The recorder is shared by all rounds, so the new answer is found relative to the old
            // count: with one earlier entry, before is 1 and the answer is at index 1.
            const std::size_t before = rec.count();
            zlLoginAsync(request.c_str(), &hostCallback<0>);
            ASSERT_EQ(rec.count(), before + 1) << request;
            EXPECT_EQ(rec.at(before).code, code) << request;
        }

        // A terminal that never answers the log-in: 65304, later its close.
        TerminalSimulator silent(TerminalSimulator::Options {"127.0.61.30", 16603});
        // Stalled, the simulator still accepts the connection and records the request but does not
        // answer. The 800 ms reply timeout set in inChild then runs out well within the 5 s
        // allowed.
        silent.setStalled(true);
        CallbackRecorder& rec = g_recorders[1];
        zlLoginAsync(loginRequest("127.0.61.30", "SILENT").c_str(), &hostCallback<1>);
        ASSERT_TRUE(rec.waitFor(1, 5s));
        EXPECT_EQ(rec.at(0).code, 65304);
        EXPECT_EQ(rec.at(0).text, "SocketTimeoutError");
        EXPECT_TRUE(silent.requests().size() == 1u);

        // A log-in reply that is not JSON.
        Terminal html("127.0.61.31", "<html>");
        CallbackRecorder& bad = g_recorders[2];
        zlLoginAsync(loginRequest("127.0.61.31", "HTML").c_str(), &hostCallback<2>);
        ASSERT_TRUE(bad.waitFor(1, 5s));
        EXPECT_EQ(bad.at(0).code, 16);
        // The connection outlives an unreadable reply, so the state is neither logged in nor
        // NotConnected.
        EXPECT_EQ(
            TarsicCoreCommon::terminalState("HTML", TCP_MODE_COMMAND), IsConnectedButUnLogined);
        EXPECT_EQ(html.sim.requests().size(), 1u) << "no firmware read after a failed log-in";
    });
}

TEST_F(LoginExports, TheBlockingLogInPassesEveryEventAndReturnsAtTheDisconnect)
{
    inChild([](const std::string&) {
        // Shortens the waits of the blocking call to 1500 ms, so that the parts of this test which
        // depend on a wait running out end quickly.
        testhooks::setTimeoutOverride(1500);
        const std::string addr = "127.0.61.40";
        Terminal terminal(addr);
        std::atomic<bool> returned {false};
        const std::thread::id caller = std::this_thread::get_id();
        // loginTerminal does not return while the session lasts, so it needs a thread of its own;
        // the test thread keeps the role of the host that disconnects.
        std::thread blocking([&] {
            loginTerminal(loginRequest(addr, "BLOCK").c_str(), &hostCallback<0>);
            returned = true;
        });
        CallbackRecorder& rec = g_recorders[0];
        ASSERT_TRUE(rec.waitFor(1, 5s));
        EXPECT_EQ(rec.at(0).code, 0);
        EXPECT_NE(rec.at(0).thread, caller); // on the blocked thread
        EXPECT_EQ(terminal.sim.requests().size(), 1u) << "the blocking form reads no firmware";
        // Checked after the answer has arrived and before the disconnect, the one stretch in which
        // the call must still be blocked.
        EXPECT_FALSE(returned);
        disconnectFromTerminal(R"({"sn":"BLOCK","loginType":0})", &hostCallback<1>);
        ASSERT_EQ(g_recorders[1].count(), 1u);
        EXPECT_EQ(g_recorders[1].at(0).code, 0);
        // Joined before the last count, so that a callback made on the way out of the loop would
        // already be recorded.
        blocking.join();
        EXPECT_TRUE(returned);
        EXPECT_EQ(rec.count(), 1u) << "65346 ends the loop without a callback";

        // No answer at all: 65304 after the first wait; the call keeps waiting for the close.
        TerminalSimulator silent(TerminalSimulator::Options {"127.0.61.41", 16603});
        silent.setStalled(true);
        ::setenv("TARSIC_LOGIN_REPLY_TIMEOUT_MS", "60000", 1);
        // The reply timeout was just raised to 60000 ms, far beyond the 5 s allowed here, so that
        // the 65304 comes from the blocking call's own wait of 1500 ms.
        CallbackRecorder& quiet = g_recorders[2];
        std::thread waiting(
            [&] { loginTerminal(loginRequest("127.0.61.41", "QUIET").c_str(), &hostCallback<2>); });
        ASSERT_TRUE(quiet.waitFor(1, 5s));
        EXPECT_EQ(quiet.at(0).code, 65304);
        // The call has already reported 65304 but is still listening, so the close arrives as a
        // second event at the same callback.
        silent.closeConnections();
        ASSERT_TRUE(quiet.waitFor(2, 5s));
        EXPECT_EQ(quiet.at(1).code, 65300);
        waiting.join(); // a later wait without an event ends the call
    });
}

// The host's answer to a blocking log-in logs out and logs straight back in, blocking, from
// inside that answer.
const std::string kNestedAddr = "127.0.61.42";
const std::string kNestedSn = "NESTED";
// Kept global, like the start time below, because the C callback that needs them receives nothing
// but a code and a text.
std::string g_nestedRoot;
std::chrono::steady_clock::time_point g_innerLoginStart;
// Runs inside the outer loginTerminal, on its thread, so the outer call cannot go on until the
// inner one has returned. Recorder 0 holds the outer events, 1 the log-out and 2 the inner log-in.
void logOutAndInFromTheAnswer(unsigned short code, const char* data)
{
    g_recorders[0].callback()(code, data);
    // Only the first event, and only if it is a success, starts the log-out and the new log-in.
    // Later events of the outer call are recorded and nothing more, which keeps the callback from
    // nesting again.
    if (g_recorders[0].count() != 1 || code != 0)
        return;
    disconnectFromTerminal(
        nlohmann::json {{"sn", kNestedSn}, {"loginType", 0}}.dump().c_str(), &hostCallback<1>);
    // The log-out's event is on its way to the outer call's registration before the log-in.
    EXPECT_TRUE(testsupport::waitUntil(
        [] {
            return logText(g_nestedRoot)
                       .find("Login connection event sn=" + kNestedSn + " channel=0 code=65346")
                != std::string::npos;
        },
        5s));
    // Taken after the wait for the log line, so that the measured time covers the inner log-in
    // alone.
    g_innerLoginStart = std::chrono::steady_clock::now();
    loginTerminal(loginRequest(kNestedAddr, kNestedSn).c_str(), &hostCallback<2>);
}

TEST_F(LoginExports, ALogOutAndLogInFromInsideTheBlockingLogInsAnswerIsAnsweredAtOnce)
{
    inChild([](const std::string& root) {
        g_nestedRoot = root;
        // Long enough to tell the two outcomes apart: an inner log-in answered at once stays well
        // below half of it, 2000 ms, while one held up for a full wait takes about 4000 ms.
        constexpr auto firstWait = 4000ms;
        testhooks::setTimeoutOverride(firstWait.count());
        Terminal terminal(kNestedAddr);
        CallbackRecorder& inner = g_recorders[2];
        // Both blocking calls sit on one thread, so the disconnect has to come from another. If
        // the inner log-in is not answered within 15 s this thread gives up, and the join below
        // still ends.
        std::thread closer([&] {
            // Ends the inner log-in once it is answered, so that both calls return.
            if (inner.waitFor(1, 15s))
                disconnectFromTerminal(
                    nlohmann::json {{"sn", kNestedSn}, {"loginType", 0}}.dump().c_str(),
                    &hostCallback<3>);
        });
        // Without this limit a deadlock between the nested calls would hang the test run instead
        // of failing it.
        testsupport::mustEndWithin(
            30s, "the blocking log-in with a log-out and log-in in its answer", [] {
                loginTerminal(
                    loginRequest(kNestedAddr, kNestedSn).c_str(), &logOutAndInFromTheAnswer);
            });
        closer.join();
        ASSERT_GE(g_recorders[0].count(), 1u);
        EXPECT_EQ(g_recorders[0].at(0).code, 0);
        ASSERT_EQ(g_recorders[1].count(), 1u);
        EXPECT_EQ(g_recorders[1].at(0).code, 0) << "the log-out";
        ASSERT_GE(inner.count(), 1u);
        EXPECT_EQ(inner.at(0).code, 0) << inner.at(0).text;
        EXPECT_LT(inner.at(0).at - g_innerLoginStart, firstWait / 2)
            << "the inner log-in waited for the outer call's lock";
        // One command from each blocking call. A firmware read, which the asynchronous log-in
        // makes, would raise the count.
        EXPECT_EQ(terminal.sim.requests().size(), 2u) << "two log-in commands";
    });
}

// No terminal is simulated here: these exports work on the local store and answer before they
// return, so counts are read without waiting. The zl names and the older names are mixed on
// purpose of the check, as both reach the same records.
TEST_F(LoginExports, TerminalRecordExportsReadWriteAndDeleteTheStore)
{
    inChild([](const std::string&) {
        CallbackRecorder& rec = g_recorders[0];
        zlSetTerminalInfoAsync(
            R"({"sn":"REC1","type":"aliasName","value":"Lobby 大厅"})", &hostCallback<0>);
        setTerminalInfo(R"({"sn":"REC2","type":"ip","value":"10.0.0.9"})", &hostCallback<0>);
        ASSERT_EQ(rec.count(), 2u);
        EXPECT_EQ(rec.at(0).code, 0);
        EXPECT_EQ(rec.at(1).code, 0);
        DataManager& db = DataManager::getInstance();
        EXPECT_EQ(db.getStringFromSN("REC1", TarsicFieldName::aliasName), "Lobby 大厅");

        zlFindAllTerminalsAsync(&hostCallback<1>);
        ASSERT_EQ(g_recorders[1].count(), 1u);
        const auto list = nlohmann::json::parse(g_recorders[1].at(0).text);
        ASSERT_EQ(list.size(), 2u);
        // The list is expected in the order in which the records were made, REC1 before REC2.
        EXPECT_EQ(list[0].at("aliasName"), "Lobby 大厅");
        EXPECT_EQ(list[1].at("ip"), "10.0.0.9");

        zlSetSystemInfoAsync(R"({"mosaicNum":6})", &hostCallback<0>);
        zlGetTerminalInfoAsyncW(R"({"sn":"REC1","type":"getSystemInfo"})", &wideCallback);
        {
            // The lock lives in its own block and is released before the next export is called.
            std::lock_guard<std::mutex> lock(g_wideMutex);
            ASSERT_EQ(g_wide.size(), 1u);
            EXPECT_NE(g_wide[0].find(L"\"mosaicNum\":6"), std::wstring::npos);
        }
        zlSetScreenInfoAsync(
            R"([{"sn":"REC2","screenMosaicInfo":{"order":1,"videoSource":2}}])", &hostCallback<0>);
        // The nested object is kept in the record as JSON text, so it is parsed again before its
        // field is compared.
        EXPECT_EQ(
            nlohmann::json::parse(db.getStringFromSN("REC2", TarsicFieldName::screenMosaicInfo))
                .at("videoSource"),
            2);

        delTerminalInfo(R"({"sn":"REC1","type":"deleteTerminal"})", &hostCallback<2>);
        zlDelTerminalInfoAsync(R"({"type":"deleteTerminal"})", &hostCallback<2>);
        zlDelTerminalInfoAsync(R"({"sn":"REC2","type":"everything"})", &hostCallback<2>);
        zlGetTerminalInfoAsync("not json", &hostCallback<2>);
        // Four calls share recorder 2, so the entries follow call order: a deletion that works,
        // one without an sn, one with an unknown type, and a read of text that is not JSON.
        const auto del = g_recorders[2].all();
        ASSERT_EQ(del.size(), 4u);
        EXPECT_EQ(del[0].code, 0);
        EXPECT_EQ(del[1].code, 65313);
        EXPECT_EQ(del[2].code, 12);
        EXPECT_EQ(del[3].code, 16);
        zlFindAllTerminalsAsync(&hostCallback<3>);
        const auto after = nlohmann::json::parse(g_recorders[3].at(0).text);
        ASSERT_EQ(after.size(), 1u);
        // REC2 is still there, so the refused deletions changed nothing.
        EXPECT_EQ(after[0].at("sn"), "REC2");

        // The cloud-account log-out: nothing stored.
        CallbackRecorder out;
        // Called on the C++ class and not through a C export, so a local recorder's callback can
        // be passed directly.
        TarsicCoreAsync::zlLogOutAsync(out.callback());
        ASSERT_EQ(out.count(), 1u);
        EXPECT_EQ(out.at(0).code, 500);
    });
}

// A plain TEST without the fixture, because inChild would call zlInit and the state under test
// would be gone.
TEST(LoginExportsBeforeInit, AnswerOnceThatTheSdkIsNotInitialised)
{
    EXPECT_TRUE(testsupport::runInChild([] {
        zlLoginAsync(R"({"sn":"X"})", &hostCallback<0>);
        zlSearchTerminalAsync(&hostCallback<0>);
        zlGetTerminalInfoAsync(R"({"sn":"X","type":"getSystemInfo"})", &hostCallback<0>);
        zlChangePassWordAsync(R"({"sn":"X"})", &hostCallback<0>);
        // Four different exports, one answer each, all given before the call returned.
        ASSERT_EQ(g_recorders[0].count(), 4u);
        for (const auto& a : g_recorders[0].all()) {
            EXPECT_EQ(a.code, 1);
            EXPECT_EQ(a.text, "sdk not initialised");
        }
        // A null callback runs nothing.
        zlLoginAsync(R"({"sn":"X"})", nullptr);
        // Nothing can be counted without a callback. What is checked is that the child gets
        // through both calls and ends normally.
        serchTerminal(nullptr);
    }));
}

} // namespace
