// The log-in module against the terminal simulator on loopback, over the real requester and
// transport, with a real store.
#include "login/login.h"

#include "datamanager/datamanager.h"
#include "records/login/loginrecords.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"

#include "callbackrecorder.h"
#include "sdktestenvironment.h"
#include "tempdir.h"
#include "terminalsimulator.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;
using testsupport::SimAnswer;
using testsupport::SimFrame;
using testsupport::TerminalSimulator;

namespace {

// The double quote and the backslash are escaped in JSON text, while the non-ASCII letters pass
// through a dump unchanged. One value thus tests both the round trip to the terminal and the
// search of the log in expectNoSecretIn.
const std::string kSecret = "p\"a'ss\\wörd-秘密";

// Log-in replies are awaited briefly here.
const bool g_shortReplyTimeout = ::setenv("TARSIC_LOGIN_REPLY_TIMEOUT_MS", "700", 1) == 0;

// Declared ahead of its definition because the function handed to install below already calls it.
void expectNoSecretIn(const std::string& log);

// One log file and one store for the whole program; whatever it ran, no secret is in its log.
testsupport::SdkTestEnvironment& g_env = testsupport::SdkTestEnvironment::install(
    "login.log", [](const std::string& log) { expectNoSecretIn(log); });

// The store is shared by all tests of the program, so each test takes serial numbers of its own.
// The process id keeps runs apart and the counter keeps calls apart: base "FLAGS" in process 4711
// gives "FLAGS-4711-1" on the first call, and the next base gets the ending "-2".
std::string uniqueSn(const std::string& base)
{
    // The counter has no lock, so callers stay on the test's main thread. The multi-threaded test
    // below makes its serial numbers before it starts each thread.
    static int n = 0;
    return base + "-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

// Two keys differ by one letter here: "validation" is fixed to true, and "validition" follows the
// parameter. The expected states below turn on the second one, so a reader of the wrong key would
// see a valid password in each case.
std::string replyText(bool validition, bool logined)
{
    return std::string(R"({"encrypt":"e1","loginedUsernames":["admin"],"logined":)")
        + (logined ? "true" : "false") + R"(,"username":"admin","validation":true,"validition":)"
        + (validition ? "true" : "false") + "}";
}

// A terminal that answers the log-in with the given reply and the firmware read with a record.
struct Terminal {
    // The script captures this, so the object has to stay at the address where it was built for as
    // long as the simulator runs.
    explicit Terminal(std::string loginReply = replyText(true, true))
        : reply(std::move(loginReply))
    {
        sim.setScript([this](const SimFrame& req) {
            // The reply member is read when the request arrives, not when the script is set, so a
            // test can assign a new reply between two log-ins.
            if (req.what == WHAT_LOGIN)
                return SimAnswer::reply(req, 0, reply);
            if (req.what == WHAT_FIRMWARE_INFO)
                return SimAnswer::reply(req, 0, R"({"mainVersion":"1.4.2","model":"M1"})");
            // Other commands, such as the package query and the password change, succeed with an
            // empty object.
            return SimAnswer::reply(req, 0, "{}");
        });
    }
    // Declared before the simulator so that it is built first and destroyed last; the script reads
    // it for as long as the simulator lives.
    std::string reply;
    TerminalSimulator sim;
};

struct Rig {
    // Builds the real chain from the bottom up: transport, requester, log-in module. The port is
    // the simulator's, so the module runs unchanged against loopback.
    explicit Rig(std::uint16_t port)
    {
        TcpHelperOptions options;
        options.commandPort = port;
        options.heartbeatInterval = 200ms;
        options.connectTimeoutMs = 1500;
        // The lookup hands back a default record for any serial number, so nothing left in the
        // shared store reaches the transport this way.
        options.lookup = [](const std::string&) { return StoredTerminal {}; };
        requester = std::make_unique<TarsicRequester>(std::make_unique<TcpHelper>(options));
        login = std::make_unique<Login>(*requester, DataManager::getInstance());
    }
    // The defaults give an ordinary log-in on channel 0 that does not ask for the password to be
    // remembered. Building the text with dump escapes the quote and the backslash of kSecret,
    // which pasting strings together would not.
    std::string loginRequest(const std::string& sn, int channel = 0, int remember = 0,
        const std::string& password = kSecret) const
    {
        nlohmann::json j {{"ip", "127.0.0.1"}, {"sn", sn}, {"username", "admin"},
            {"password", password}, {"loginType", channel}, {"rememberPwd", remember}};
        return j.dump();
    }
    // The log-in module is built on a reference to this object. Members are destroyed in reverse
    // order, so the module goes first and the requester outlives it; swapping the two declarations
    // would break that.
    std::unique_ptr<TarsicRequester> requester;
    std::unique_ptr<Login> login;
};

// Runs one log-in for each combination of the two reply flags, with a fresh terminal and serial
// number, and then looks at the result from three sides: the callback, the state and store, and
// the frame the terminal received.
TEST(Login, StateFollowsTheReplyFlagsAndTheCommandCarriesTheRequest)
{
    struct Case {
        bool validition;
        bool logined;
        TerminalState state;
    };
    // "validition" decides first: when it is false the state is PasswordError, whatever "logined"
    // says. Only with a valid password does "logined" choose between LoginedBySelf and
    // LoginedByOther.
    for (const Case& c : {Case {true, true, LoginedBySelf}, Case {true, false, LoginedByOther},
             Case {false, true, PasswordError}, Case {false, false, PasswordError}}) {
        Terminal terminal(replyText(c.validition, c.logined));
        Rig rig(terminal.sim.port());
        const std::string sn = uniqueSn("FLAGS");
        CallbackRecorder rec;
        // Taken before the call, so the interval checked below covers connecting and settling as
        // well as the reply.
        const auto start = std::chrono::steady_clock::now();
        rig.login->loginTerminal(rig.loginRequest(sn), rec.callback());
        EXPECT_EQ(rec.count(), 0u); // nothing before the reply
        ASSERT_TRUE(rec.waitFor(1, 5s));
        EXPECT_GE(rec.at(0).at - start, 500ms); // the connection settles first
        // Code 0 means that the exchange worked, not that the password was right; without
        // rememberPwd a rejected password is answered with 0 too, and the caller learns of it from
        // the text and the state.
        EXPECT_EQ(rec.at(0).code, 0);
        EXPECT_EQ(rec.at(0).text, terminal.reply);
        EXPECT_EQ(TarsicCoreCommon::terminalState(sn, TCP_MODE_COMMAND), c.state);
        EXPECT_EQ(DataManager::getInstance().getBoolFromSN(sn, TarsicFieldName::validition),
            c.validition);

        // The simulator's list holds the log-in and nothing else, so a repeated or additional
        // request would fail the count.
        const auto frames = terminal.sim.requests();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].what, WHAT_LOGIN);
        const auto payload = nlohmann::json::parse(frames[0].payload);
        EXPECT_EQ(payload.at("password"), kSecret); // quotes and non-ASCII arrive intact
        EXPECT_EQ(payload.at("sn"), sn);
        EXPECT_FALSE(payload.contains("rememberPwd"));
        EXPECT_TRUE(payload.contains("source"));
        // The request has six keys. Taking out rememberPwd and putting in source makes six again,
        // so any further key that slipped through to the terminal would be noticed.
        EXPECT_EQ(payload.size(), 6u);
        // Watches a little longer for a second answer; the connection is still open and nothing
        // has closed it, so none may come.
        EXPECT_TRUE(rec.staysAt(1, 200ms));
    }
}

// First logs in properly, because the "logged in already" case needs a live log-in, and then sends
// requests that are refused before the terminal is asked. The first recorder is kept to the end to
// prove that the refusals left its registration alone.
TEST(Login, RefusalsAnswerAtOnceOnTheCallersThread)
{
    Terminal terminal;
    Rig rig(terminal.sim.port());
    const std::string sn = uniqueSn("AGAIN");
    CallbackRecorder first;
    rig.login->loginTerminal(rig.loginRequest(sn), first.callback());
    ASSERT_TRUE(first.waitFor(1, 5s));
    ASSERT_EQ(first.at(0).code, 0);

    struct Case {
        std::string request;
        unsigned short code;
    };
    // A loginType of the wrong JSON type gives 16, the same as text that does not parse, while a
    // well-formed number that names no channel gives 1.
    const std::vector<Case> cases {
        {rig.loginRequest(sn), 65353}, // logged in already
        {rig.loginRequest(""), 65313}, // no serial number
        {R"({"ip":"127.0.0.1"})", 65313},
        {"not json at all", 16},
        {R"({"sn":"X","loginType":"zero"})", 16},
        {R"({"sn":"X","loginType":7})", 1},
    };
    for (const auto& c : cases) {
        CallbackRecorder rec;
        rig.login->loginTerminal(c.request, rec.callback());
        // There is no wait here on purpose: the answer must be there when the call returns. The
        // assertion also guards the at(0) reads that follow.
        ASSERT_EQ(rec.count(), 1u) << c.request;
        EXPECT_EQ(rec.at(0).code, c.code) << c.request;
        EXPECT_EQ(rec.at(0).thread, std::this_thread::get_id());
    }
    // The first registration still stands: it hears the close of its connection.
    terminal.sim.closeConnections();
    // The callback of a log-in is called again after its reply: the same recorder now gets the end
    // of the connection as its second answer.
    ASSERT_TRUE(first.waitFor(2, 5s));
    EXPECT_EQ(first.at(1).code, 65300);
    EXPECT_EQ(first.at(1).text, "RemoteHostClosedError");
    EXPECT_EQ(TarsicCoreCommon::terminalState(sn, TCP_MODE_COMMAND), NotConnected);
}

// A timeout answers the caller and sets the state to NotConnected but does not end the
// registration, so the later close by the terminal reaches the same callback as a second answer.
TEST(Login, ASilentTerminalTimesOutAndThenItsCloseStillArrives)
{
    TerminalSimulator sim;
    // A stalled simulator leaves the log-in unanswered. The reply timeout was set to 700 ms at
    // start-up, so the 5 s wait below leaves ample room.
    sim.setStalled(true);
    Rig rig(sim.port());
    const std::string sn = uniqueSn("SILENT");
    CallbackRecorder rec;
    rig.login->loginTerminal(rig.loginRequest(sn), rec.callback());
    ASSERT_TRUE(rec.waitFor(1, 5s));
    EXPECT_EQ(rec.at(0).code, 65535);
    EXPECT_EQ(rec.at(0).text, "CALLBACK TIMEOUT");
    EXPECT_EQ(TarsicCoreCommon::terminalState(sn, TCP_MODE_COMMAND), NotConnected);
    sim.closeConnections();
    ASSERT_TRUE(rec.waitFor(2, 5s));
    EXPECT_EQ(rec.at(1).code, 65300);
}

// A log-out is heard in two places: the caller of the disconnect gets its own answer at once, and
// the callback of the log-in gets 65346 as its last one.
TEST(Login, DisconnectAnswersItsCallerAndEndsTheRegistration)
{
    Terminal terminal;
    Rig rig(terminal.sim.port());
    const std::string sn = uniqueSn("BYE");
    CallbackRecorder rec;
    rig.login->loginTerminal(rig.loginRequest(sn), rec.callback());
    ASSERT_TRUE(rec.waitFor(1, 5s));
    // Set by hand so that the check for false below proves that the disconnect cleared the flag,
    // and not merely that it had never been set.
    DataManager::getInstance().setBoolWithSN(sn, TarsicFieldName::logined, true);

    CallbackRecorder bye;
    rig.login->disconnectFromTerminal(
        nlohmann::json {{"sn", sn}, {"loginType", 0}}.dump(), bye.callback());
    // Answered before the call returns, so the count is checked without a wait. The answer to the
    // log-in's callback may come later and is waited for below.
    ASSERT_EQ(bye.count(), 1u);
    EXPECT_EQ(bye.at(0).code, 0);
    EXPECT_EQ(bye.at(0).text, "DisConnectSuccess");
    ASSERT_TRUE(rec.waitFor(2, 5s));
    // The module's own log-out is told apart from a close by the terminal, which the tests above
    // see as 65300.
    EXPECT_EQ(rec.at(1).code, 65346);
    EXPECT_EQ(TarsicCoreCommon::terminalState(sn, TCP_MODE_COMMAND), NotConnected);
    EXPECT_FALSE(DataManager::getInstance().getBoolFromSN(sn, TarsicFieldName::logined));
    EXPECT_TRUE(rec.staysAt(2, 500ms)) << "nothing after the disconnect";

    // Nothing left to disconnect.
    CallbackRecorder again;
    // The request leaves out loginType and is still accepted.
    rig.login->disconnectFromTerminal(nlohmann::json {{"sn", sn}}.dump(), again.callback());
    EXPECT_EQ(again.at(0).code, 0); // the transport still has the channel's client
    CallbackRecorder unknown;
    rig.login->disconnectFromTerminal(
        nlohmann::json {{"sn", uniqueSn("NONE")}}.dump(), unknown.callback());
    // A serial number that never connected has no client in the transport, and so it is refused
    // instead of answered with 0.
    EXPECT_EQ(unknown.at(0).code, 65349);
}

// Eight threads with 32 rounds each make 256 log-ins over one module and one simulator. Each round
// keeps its own recorder, so an answer that lands in the wrong round can be found afterwards.
TEST(Login, ALogInStraightAfterALogOutIsAnsweredOnceByItsOwnReply)
{
    // The old connection's close is still on its way to the channel's callbacks when the next
    // log-in connects: it must neither answer nor end that log-in. Several terminals at once,
    // each logged out and straight back in many times.
    constexpr int terminals = 8;
    constexpr int rounds = 32;
    Terminal terminal;
    Rig rig(terminal.sim.port());
    // The outer vector has its full size from the start and each thread grows only its own inner
    // vector, so no lock is needed. Growing moves earlier recorders while their log-out answers
    // may still be due, so a recorder's callback has to stay valid through that.
    std::vector<std::vector<CallbackRecorder>> logins(terminals);
    std::vector<std::thread> runs;
    for (int t = 0; t < terminals; ++t) {
        const std::string sn = uniqueSn("AGAIN-" + std::to_string(t));
        // The thread number and serial number are captured by value because the loop variables
        // change and end while the threads run. The module and the recorders are captured by
        // reference, which holds because all threads are joined before they go out of scope.
        runs.emplace_back([&rig, &logins, t, sn] {
            for (int round = 0; round < rounds; ++round) {
                CallbackRecorder& rec = logins[t].emplace_back();
                rig.login->loginTerminal(rig.loginRequest(sn), rec.callback());
                // Waits for an answer with code 0, not simply for the first one. A stray close
                // that came earlier does not stop the round, but it stays recorded and fails the
                // check of answers[0] below.
                const bool answered = rec.waitForAnswer(
                    [](const testsupport::RecordedAnswer& a) { return a.code == 0; }, 5s);
                EXPECT_TRUE(answered) << sn << " round " << round << ": no log-in reply";
                if (!answered)
                    return;
                CallbackRecorder bye;
                rig.login->disconnectFromTerminal(
                    nlohmann::json {{"sn", sn}, {"loginType", 0}}.dump(), bye.callback());
                // The next round starts right after this, with no wait for the 65346 answer, which
                // creates the overlap being tested.
                EXPECT_EQ(bye.count(), 1u);
            }
        });
    }
    // The recorders are read only after all threads have ended.
    for (auto& run : runs)
        run.join();
    for (int t = 0; t < terminals; ++t) {
        for (std::size_t round = 0; round < logins[t].size(); ++round) {
            // Works on one copy of the list, so an answer that still arrives cannot change it
            // between the checks.
            const auto answers = logins[t][round].all();
            ASSERT_FALSE(answers.empty()) << t << "/" << round;
            EXPECT_EQ(answers[0].code, 0) << t << "/" << round << " " << answers[0].text;
            EXPECT_EQ(answers[0].text, terminal.reply) << t << "/" << round;
            // At most its own log-out follows.
            for (std::size_t i = 1; i < answers.size(); ++i)
                EXPECT_EQ(answers[i].code, 65346) << t << "/" << round << " answer " << i;
            // Two is the upper limit and not the exact number: nothing has waited for the log-out
            // answers, so the last of them may still be missing.
            EXPECT_LE(answers.size(), 2u) << t << "/" << round;
        }
    }
}

// Three failures at different depths: the reply cannot be read, the reply carries an error code,
// and there is no connection at all. In the first two the connection outlives the failed log-in.
// Each block has its own rig, torn down before the next begins.
TEST(Login, BadRepliesAndFailedConnectionsGiveClearCodes)
{
    // A log-in reply that is not JSON.
    {
        Terminal terminal("<html>not json</html>");
        Rig rig(terminal.sim.port());
        const std::string sn = uniqueSn("BADREPLY");
        CallbackRecorder rec;
        rig.login->loginTerminal(rig.loginRequest(sn), rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 5s));
        EXPECT_EQ(rec.at(0).code, 16);
        // The text is that of the JSON library's exception, whose message names the kind of error.
        EXPECT_NE(rec.at(0).text.find("parse_error"), std::string::npos);
        EXPECT_EQ(TarsicCoreCommon::terminalState(sn, TCP_MODE_COMMAND), IsConnectedButUnLogined);
        // An unreadable reply must not leave half a log-in in the store.
        EXPECT_TRUE(
            DataManager::getInstance().getStringFromSN(sn, TarsicFieldName::username).empty());
    }
    // A reply code other than 0 is passed on and leaves the channel connected, not logged in.
    {
        TerminalSimulator sim;
        sim.setScript([](const SimFrame& req) { return SimAnswer::reply(req, 33, "{}"); });
        Rig rig(sim.port());
        const std::string sn = uniqueSn("ERRCODE");
        CallbackRecorder rec;
        rig.login->loginTerminal(rig.loginRequest(sn), rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 5s));
        EXPECT_EQ(rec.at(0).code, 33);
        EXPECT_EQ(TarsicCoreCommon::terminalState(sn, TCP_MODE_COMMAND), IsConnectedButUnLogined);
    }
    // Nobody listens: the connect failure ends the registration.
    {
        std::uint16_t port = 0;
        {
            // The simulator is created only to obtain a port number, and it is gone again at the
            // end of this block, so the connection attempt finds no listener.
            TerminalSimulator gone;
            port = gone.port();
        }
        Rig rig(port);
        const std::string sn = uniqueSn("NOLISTEN");
        CallbackRecorder rec;
        rig.login->loginTerminal(rig.loginRequest(sn), rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 5s));
        EXPECT_EQ(rec.at(0).code, 65304);
        // Unlike the timeout case, no close follows, because no connection was ever made.
        EXPECT_TRUE(rec.staysAt(1, 300ms));
    }
}

// Logs in twice with the same serial number and rememberPwd set to 1, first with a rejecting reply
// and then with an accepting one.
TEST(Login, ARememberedPasswordThatProvesWrongIsForgotten)
{
    Terminal terminal(replyText(false, false));
    Rig rig(terminal.sim.port());
    const std::string sn = uniqueSn("REMEMBER");
    CallbackRecorder rec;
    rig.login->loginTerminal(rig.loginRequest(sn, 0, 1), rec.callback());
    ASSERT_TRUE(rec.waitFor(1, 5s));
    // The same reply flags gave code 0 in the first test, where rememberPwd was 0; with a
    // remembered password the rejection becomes a code of its own.
    EXPECT_EQ(rec.at(0).code, 65351);
    EXPECT_EQ(TarsicCoreCommon::terminalState(sn, TCP_MODE_COMMAND), PasswordError);
    EXPECT_EQ(DataManager::getInstance().getIntFromSN(sn, TarsicFieldName::rememberPwd), 0);
    EXPECT_TRUE(DataManager::getInstance().getStringFromSN(sn, TarsicFieldName::password).empty());

    // Accepted: the flag is kept, the password itself is not.
    terminal.reply = replyText(true, true);
    CallbackRecorder again;
    // No disconnect is needed in between: after PasswordError the terminal does not count as
    // logged in, so this is not refused with 65353.
    rig.login->loginTerminal(rig.loginRequest(sn, 0, 1), again.callback());
    ASSERT_TRUE(again.waitFor(1, 5s));
    EXPECT_EQ(again.at(0).code, 0);
    EXPECT_EQ(DataManager::getInstance().getIntFromSN(sn, TarsicFieldName::rememberPwd), 1);
    EXPECT_TRUE(DataManager::getInstance().getStringFromSN(sn, TarsicFieldName::password).empty());
}

// Follows one terminal from a refused read through log-in, two reads and a password change, and
// checks what was sent, answered and stored at each stage.
TEST(Login, TerminalReadsStoreWhatTheyReadAndNeedALogIn)
{
    Terminal terminal;
    Rig rig(terminal.sim.port());
    const std::string sn = uniqueSn("READS");
    const std::string request = nlohmann::json {{"sn", sn}}.dump();
    // Nothing is logged in yet, so the read is refused on the spot instead of being sent.
    CallbackRecorder refused;
    rig.login->getFirmwareInfos(request, refused.callback());
    ASSERT_EQ(refused.count(), 1u);
    EXPECT_EQ(refused.at(0).code, 65350);

    CallbackRecorder rec;
    rig.login->loginTerminal(rig.loginRequest(sn), rec.callback());
    ASSERT_TRUE(rec.waitFor(1, 5s));
    CallbackRecorder firmware;
    rig.login->getFirmwareInfos(request, firmware.callback());
    ASSERT_TRUE(firmware.waitFor(1, 5s));
    EXPECT_EQ(firmware.at(0).code, 0);
    EXPECT_EQ(firmware.at(0).text, R"({"mainVersion":"1.4.2","model":"M1"})");
    // Parsed and checked by key, so the test does not depend on how the stored text is laid out.
    const auto stored = nlohmann::json::parse(
        DataManager::getInstance().getStringFromSN(sn, TarsicFieldName::firmwareInfo));
    EXPECT_EQ(stored.at("mainVersion"), "1.4.2");

    CallbackRecorder packages;
    rig.login->getInstalledPackageVersions(
        nlohmann::json {{"sn", sn}, {"packageInfo", {{"packageName", {"a.b"}}}}}.dump(),
        packages.callback());
    ASSERT_TRUE(packages.waitFor(1, 5s));
    const auto frames = terminal.sim.requests();
    // Log-in, firmware read and package query make three. The read refused before the log-in is
    // not among them, which proves that it never left the module.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].what, WHAT_FIRMWARE_INFO);
    EXPECT_EQ(frames[1].requestAction(), 5);
    EXPECT_EQ(frames[2].what, WHAT_INSTALLED_PACKAGES);
    // Only the inner object of packageInfo goes to the terminal; the serial number and the outer
    // key stay behind.
    EXPECT_EQ(frames[2].payload, R"({"packageName":["a.b"]})");

    CallbackRecorder change;
    rig.login->changePassWord(
        nlohmann::json {{"sn", sn},
            {"reSetInfo", {{"username", "admin"}, {"password", kSecret}, {"newPassword", "n"}}}}
            .dump(),
        change.callback());
    ASSERT_TRUE(change.waitFor(1, 5s));
    EXPECT_EQ(change.at(0).code, 0);
    // A successful change moves the terminal out of its logged-in state, not just the password.
    EXPECT_EQ(TarsicCoreCommon::terminalState(sn, TCP_MODE_COMMAND), PasswordChanged);
    const auto last = terminal.sim.requests().back();
    EXPECT_EQ(last.what, WHAT_CHANGE_PASSWORD);
    EXPECT_EQ(last.requestAction(), 1);
    EXPECT_EQ(nlohmann::json::parse(last.payload).at("password"), kSecret);
}

// Works on the store alone: no log-in is made, and the simulator only lends the rig a port.
TEST(Login, TerminalRecordsAreReadWrittenAndDeleted)
{
    TerminalSimulator sim;
    Rig rig(sim.port());
    Login& login = *rig.login;
    DataManager& db = DataManager::getInstance();
    const std::string sn = uniqueSn("RECORD");
    // Runs one operation and returns its answer, which must be there when the operation returns.
    // If none came, a default answer is returned, so the caller's checks fail without reading an
    // element that does not exist.
    auto call = [](auto op, const std::string& json) {
        CallbackRecorder rec;
        op(json, rec.callback());
        EXPECT_EQ(rec.count(), 1u) << json;
        return rec.count() ? rec.at(0) : testsupport::RecordedAnswer {};
    };
    using namespace std::placeholders;
    auto set = std::bind(&Login::setTerminalInfo, &login, _1, _2);
    auto get = std::bind(&Login::getTerminalInfo, &login, _1, _2);
    auto del = std::bind(&Login::delTerminalInfo, &login, _1, _2);
    auto system = std::bind(&Login::setSystemInfo, &login, _1, _2);
    auto screens = std::bind(&Login::setScreenInfo, &login, _1, _2);

    EXPECT_EQ(
        call(set, nlohmann::json {{"sn", sn}, {"type", "aliasName"}, {"value", "hall"}}.dump())
            .code,
        0);
    EXPECT_EQ(db.getStringFromSN(sn, TarsicFieldName::aliasName), "hall");
    // The password cannot be written through this call; its type is refused in the same way as an
    // unknown one.
    EXPECT_EQ(
        call(set, nlohmann::json {{"sn", sn}, {"type", "password"}, {"value", "x"}}.dump()).code,
        12);
    EXPECT_EQ(call(set, nlohmann::json {{"type", "aliasName"}, {"value", "x"}}.dump()).code, 65313);
    EXPECT_EQ(call(set, "[broken").code, 16);

    // System settings: defaults, then merged keys.
    auto answer = call(get, nlohmann::json {{"sn", sn}, {"type", "getSystemInfo"}}.dump());
    EXPECT_EQ(answer.code, 0);
    EXPECT_EQ(nlohmann::json::parse(answer.text).at("mosaicWidth"), 256);
    // The settings requests carry no serial number. The next call sends only "demo", and the read
    // after it must show all three keys, so a call adds to the stored settings and does not
    // replace them.
    EXPECT_EQ(call(system, R"({"mosaicNum":4,"lang":"en"})").code, 0);
    EXPECT_EQ(call(system, R"({"demo":true})").code, 0);
    const auto merged = nlohmann::json::parse(
        call(get, nlohmann::json {{"sn", sn}, {"type", "getSystemInfo"}}.dump()).text);
    EXPECT_EQ(merged.at("mosaicNum"), 4);
    EXPECT_EQ(merged.at("lang"), "en");
    EXPECT_EQ(merged.at("demo"), true);
    EXPECT_EQ(call(system, R"({"mosaicNum":"four"})").code, 16);
    EXPECT_EQ(nlohmann::json::parse(
                  call(get, nlohmann::json {{"sn", sn}, {"type", "getSystemInfo"}}.dump()).text)
                  .at("mosaicNum"),
        4)
        << "a failed merge stores nothing";
    const auto unknown = call(get, nlohmann::json {{"sn", sn}, {"type", "other"}}.dump());
    EXPECT_EQ(unknown.code, 12);
    EXPECT_EQ(unknown.text, "unknown type: \"other\"");

    // Screen mosaic positions of several terminals.
    EXPECT_EQ(
        call(screens,
            nlohmann::json::array({{{"sn", sn}, {"screenMosaicInfo", {{"order", 2}}}}}).dump())
            .code,
        0);
    // Only the screenMosaicInfo object of the list entry is stored, under the serial number given
    // beside it.
    EXPECT_EQ(nlohmann::json::parse(db.getStringFromSN(sn, TarsicFieldName::screenMosaicInfo))
                  .at("order"),
        2);
    EXPECT_EQ(call(screens, R"({"sn":"not a list"})").code, 16);

    // Deleting: the flag, then the row; never every row at once.
    db.setIntWithSN(sn, TarsicFieldName::rememberPwd, 1);
    const std::string other = uniqueSn("KEEP");
    // A second row that must survive, to show that deleting one terminal touches that terminal
    // only.
    db.setStringWithSN(other, TarsicFieldName::aliasName, "kept");
    EXPECT_EQ(call(del, nlohmann::json {{"sn", sn}, {"type", "clearPassWord"}}.dump()).code, 0);
    EXPECT_EQ(db.getIntFromSN(sn, TarsicFieldName::rememberPwd), 0);
    // Without a serial number the delete is refused; it must not be taken to mean every terminal.
    EXPECT_EQ(call(del, nlohmann::json {{"type", "deleteTerminal"}}.dump()).code, 65313);
    const auto dropped = call(del, nlohmann::json {{"sn", sn}, {"type", "dropEverything"}}.dump());
    EXPECT_EQ(dropped.code, 12);
    EXPECT_EQ(dropped.text, "unknown type: \"dropEverything\"");
    EXPECT_EQ(call(del, nlohmann::json {{"sn", sn}, {"type", "deleteTerminal"}}.dump()).code, 0);
    EXPECT_TRUE(db.getStringFromSN(sn, TarsicFieldName::aliasName).empty());
    EXPECT_EQ(db.getStringFromSN(other, TarsicFieldName::aliasName), "kept");
}

TEST(Login, CloudLogOutAnswersFromTheStore)
{
    TerminalSimulator sim;
    Rig rig(sim.port());
    DataManager& db = DataManager::getInstance();
    // The account is not tied to a serial number, so whatever an earlier test or run left has to
    // be removed before the "nobody signed in" case.
    db.deleteRegistrationLoginForm();
    CallbackRecorder none;
    rig.login->logOut(none.callback());
    ASSERT_EQ(none.count(), 1u);
    EXPECT_EQ(none.at(0).code, 500);
    EXPECT_EQ(nlohmann::json::parse(none.at(0).text).at("data"), "Exit parameter abnormal");

    // The account is written straight into the store, so the log-out can be tested without a cloud
    // server.
    db.clouldSetString(TarsicFieldName::CloudUserName, "user");
    db.clouldSetString(TarsicFieldName::CloudToken, "token");
    CallbackRecorder out;
    rig.login->logOut(out.callback());
    ASSERT_EQ(out.count(), 1u);
    EXPECT_EQ(out.at(0).code, 0);
    EXPECT_EQ(nlohmann::json::parse(out.at(0).text).at("data"), "Success");
    EXPECT_TRUE(db.clouldGetString(TarsicFieldName::CloudToken).empty());
}

std::string logText()
{
    return g_env.logText();
}

void expectNoSecretIn(const std::string& log)
{
    EXPECT_EQ(log.find("wörd"), std::string::npos);
    // The literal stands for ss, two backslashes and w, which is how the secret looks after one
    // JSON escaping. The other two pieces contain nothing that JSON escapes, so they match in
    // plain and in escaped text.
    EXPECT_EQ(log.find("ss\\\\w"), std::string::npos);
    EXPECT_EQ(log.find("秘密"), std::string::npos);
}

// A log-in and a password change are logged with their passwords masked.
TEST(Login, ThePasswordNeverReachesTheLog)
{
    Terminal terminal;
    Rig rig(terminal.sim.port());
    const std::string sn = uniqueSn("MASK");
    CallbackRecorder rec;
    rig.login->loginTerminal(rig.loginRequest(sn), rec.callback());
    ASSERT_TRUE(rec.waitFor(1, 5s));
    CallbackRecorder change;
    // With the log-in above, the secret passes through the module three times: as the log-in
    // password, as the old password and as the new one.
    const nlohmann::json request {{"sn", sn},
        {"reSetInfo", {{"username", "admin"}, {"password", kSecret}, {"newPassword", kSecret}}}};
    rig.login->changePassWord(request.dump(), change.callback());
    ASSERT_TRUE(change.waitFor(1, 5s));

    const std::string log = logText();
    // Shows that a masked password really was logged; without this, an empty log would pass the
    // search for secrets.
    EXPECT_NE(log.find("\"password\":\"******\""), std::string::npos);
    expectNoSecretIn(log);
}

} // namespace
