// The terminal-command operations of the device modules, run through the gated requester and
// the transport against the terminal simulator: the frame every operation sends, the reply it
// passes on, the log-in gate, unreadable and wrongly typed requests, range checks and the store
// side effects.
#include "operationcases.h"

#include "fakestore.h"
#include "gatechecks.h"

#include "callbackrecorder.h"
#include "ftp/ftpclient.h"
#include "http/httphelper.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"
#include "tempdir.h"
#include "terminalsimulator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <set>

using namespace std::chrono_literals;
using opcases::Case;
using testsupport::CallbackRecorder;
using testsupport::SimAnswer;
using testsupport::SimFrame;
using testsupport::TerminalSimulator;

namespace {

// Both statics are initialised on the first call only, so each test can call this and the logger
// is still started once per process.
void startLog()
{
    // Declared before started, whose initialiser needs the folder's path. Being static, the folder
    // object lives until the program exits rather than going with the first test.
    static testsupport::TempDir dir;
    static const bool started
        = SpdLogger::init(dir.file("operations.log"), 10, 2, LogLevel::Debug, nullptr, false);
    (void)started;
}

// Returns a reference into the vector passed in, so that vector must outlive the result and stay
// unchanged; the tests pass the fixture's m_cases. An unknown name throws, which fails the test at
// the lookup instead of letting it run with some other case.
const Case& findCase(const std::vector<Case>& cases, const std::string& operation)
{
    for (const Case& c : cases)
        if (c.operation == operation)
            return c;
    throw std::runtime_error("no case " + operation);
}

// Unlike a test through the started SDK, each test here builds its own requester, transport and
// modules over a fake store, so the store's contents and the simulator's frame list start afresh.
// SetUp ends with a connected terminal whose state is LoginedBySelf; a test that needs the gate
// closed changes that state itself.
class TerminalOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        startLog();
        TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
        TcpHelperOptions options;
        // An hour is far longer than a test runs, so no periodic heartbeat falls due while the
        // tests count frames.
        options.heartbeatInterval = 1h;
        options.connectTimeoutMs = 2000;
        // The transport asks this function where a terminal is. It ignores the serial number and
        // gives the simulator's port, copied when the lambda is made, so any serial number leads
        // to this test's simulator.
        options.lookup = [port = m_sim.port()](const std::string&) {
            StoredTerminal t;
            t.ip = "127.0.0.1";
            t.tcpPort = port;
            return t;
        };
        // The requester takes ownership of the transport, and the modules are built on the
        // requester, so this order is required and TearDown undoes it in reverse.
        m_requester = std::make_unique<TarsicRequester>(std::make_unique<TcpHelper>(options));
        m_modules = std::make_unique<opcases::Modules>(*m_requester, m_store, m_http, m_ftp);
        // The log-in state set below is kept by serial number outside the fixture, so a fresh
        // number keeps one test's state from reaching the next.
        m_sn = optests::uniqueSn("OPS");
        m_store.addTerminal(m_sn); // the row that a log-in or a search makes
        CallbackRecorder connect;
        m_requester->request(TarsicRequestData(WHAT_CONNECT, m_sn, ""), connect.callback());
        ASSERT_TRUE(connect.waitFor(1, 3s));
        // An established connection is answered with 65297, not 0, so a check for zero would be
        // wrong here.
        ASSERT_EQ(connect.at(0).code, 65297);
        // The host's answer and the simulator's accept are seen on different sides of the socket,
        // so both are awaited before a test goes on.
        ASSERT_TRUE(m_sim.waitForAccepted(1, 3s));
        // The log-in is entered directly as a state, with no log-in request sent to the simulator.
        // Tests that count frames from zero rely on this. It comes after the connect has been
        // answered, so that the connect cannot overwrite it.
        TarsicCoreCommon::setTerminalStates(m_sn, TCP_MODE_COMMAND, LoginedBySelf);
    }

    void TearDown() override
    {
        // The modules were built with a reference to the requester and so go first. Both go while
        // the simulator, the store and the two clients they were given still exist.
        m_modules.reset();
        m_requester.reset();
    }

    // Runs one case with its request (the test's serial number filled in).
    CallbackRecorder run(const Case& c, const std::string& request)
    {
        // The recorder is returned by value, perhaps before its answer has come. A request refused
        // on the calling thread is already recorded when this returns, so tests check its count
        // directly; a reply from the terminal comes later and needs waitFor first.
        CallbackRecorder rec;
        c.call(*m_modules, opcases::withSn(request, m_sn), rec.callback());
        return rec;
    }
    CallbackRecorder run(const Case& c) { return run(c, c.request); }

    // Port 0 lets the system pick a free port, which SetUp reads back through port(). As the first
    // member, the simulator is destroyed last.
    TerminalSimulator m_sim {{"127.0.0.1", 0}};
    opcases::FakeStore m_store;
    HttpHelper m_http;
    FtpClient m_ftp;
    // Held by pointer because they can only be built in SetUp, once the port is known, and must be
    // dropped in a fixed order in TearDown.
    std::unique_ptr<TarsicRequester> m_requester;
    std::unique_ptr<opcases::Modules> m_modules;
    std::string m_sn;
    // findCase hands out references into this vector, so a test must not add or remove cases while
    // it holds one.
    std::vector<Case> m_cases = opcases::allCases();
};

// Every row of a module the table speaks of has its case (the modules of the second channel and
// the running log have table tests of their own).
TEST_F(TerminalOperations, TheCaseTableCoversEveryListedOperation)
{
    std::set<std::string> inTable, modules;
    for (const Case& c : m_cases) {
        // insert reports false for a name already present, so a case entered twice is named here
        // instead of vanishing in the set.
        EXPECT_TRUE(inTable.insert(c.operation).second) << "twice: " << c.operation;
        // The module is the part before the colons: "UserManager::setUserInfo" gives
        // "UserManager".
        modules.insert(c.operation.substr(0, c.operation.find("::")));
    }
    // Only modules with at least one case are compared. The first case written for a new module
    // therefore brings all of that module's listed operations into the comparison.
    std::set<std::string> listed;
    for (const std::string& name : opcases::Modules::listedOperations())
        if (modules.count(name.substr(0, name.find("::"))))
            listed.insert(name);
    EXPECT_EQ(inTable, listed);
    // The sets would still be equal if an operation disappeared from both the table and the cases;
    // the fixed count catches that. It has to be changed whenever an operation is added or
    // removed.
    EXPECT_EQ(inTable.size(), 93u);
}

// Each operation sends its command, sub-type and action with the payload record's JSON, and the
// terminal's code and text reach the host unchanged, once.
TEST_F(TerminalOperations, EveryOperationSendsItsFrameAndPassesTheReplyOn)
{
    // The script may run on another thread than the loop that sets the index, hence the atomic.
    std::atomic<int> index {0};
    m_sim.setScript([&](const SimFrame& req) {
        // Even cases are answered with 0 and odd ones with 1000 + i: case 2 gets 0, case 3 gets
        // 1003. Zero and non-zero codes are thus both seen to pass through, and the index in the
        // text shows up an answer that belongs to another case.
        const int i = index.load();
        const std::uint16_t code = i % 2 == 0 ? 0 : static_cast<std::uint16_t>(1000 + i);
        return SimAnswer::reply(req, code, R"({"answer":)" + std::to_string(i) + "}");
    });
    std::vector<CallbackRecorder> answers;
    for (std::size_t i = 0; i < m_cases.size(); ++i) {
        const Case& c = m_cases[i];
        SCOPED_TRACE(c.operation);
        // Set before the request goes out, since the script reads it when the frame arrives.
        index = static_cast<int>(i);
        const std::size_t before = m_sim.requests().size();
        answers.push_back(run(c));
        ASSERT_TRUE(answers.back().waitFor(1, 3s));
        const std::vector<SimFrame> frames = m_sim.requests();
        // Stops the test if no frame was added, because frames.back() would then be the previous
        // operation's frame.
        ASSERT_EQ(frames.size(), before + 1);
        const SimFrame& f = frames.back();
        EXPECT_EQ(f.what, c.what);
        EXPECT_EQ(f.requestType(), c.type);
        EXPECT_EQ(f.requestAction(), c.action);
        EXPECT_EQ(f.requestParam(), 0);
        // A case describes its payload in one of three ways: empty for none, "@REQUEST@" for the
        // host's request passed on character for character, or JSON text. The last is compared
        // after parsing, so key order and spacing do not matter.
        if (c.payload.empty())
            EXPECT_EQ(f.payload, "");
        else if (c.payload == "@REQUEST@")
            EXPECT_EQ(f.payload, opcases::withSn(c.request, m_sn));
        else
            EXPECT_EQ(nlohmann::json::parse(f.payload), nlohmann::json::parse(c.payload))
                << f.payload;
        const unsigned short code = i % 2 == 0 ? 0 : static_cast<unsigned short>(1000 + i);
        EXPECT_EQ(answers.back().at(0).code, code);
        EXPECT_EQ(answers.back().at(0).text, R"({"answer":)" + std::to_string(i) + "}");
    }
    // One pause after the loop serves every case, which is why the recorders are kept in answers
    // and counted only now.
    std::this_thread::sleep_for(100ms); // time for a second answer to arrive
    for (std::size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i].count(), 1u) << m_cases[i].operation;
}

// The connection stays up throughout and only the recorded state changes, so the refusal comes
// from the gate and not from a lost connection.
TEST_F(TerminalOperations, BeforeLogInEveryOperationAnswers65350AtOnceAndSendsNothing)
{
    for (TerminalState state :
        {NotConnected, IsConnectedButUnLogined, LoginedByOther, PasswordError, PasswordChanged}) {
        TarsicCoreCommon::setTerminalStates(m_sn, TCP_MODE_COMMAND, state);
        for (const Case& c : m_cases) {
            SCOPED_TRACE(c.operation);
            // all() is read as soon as run returns, with no wait, so an answer that came later
            // would fail here.
            optests::expectAnsweredAtOnce(run(c).all(), 65350, "not logined");
        }
    }
    optests::expectNothingSent(m_sim);
}

TEST_F(TerminalOperations, UnreadableRequestsAnswer16WithTheLibrarysTextAndSendNothing)
{
    // The expected text is taken from the library for the same input, so the test does not depend
    // on how the library words a parse error. For the empty request below only the code is
    // checked.
    const std::string parseText = optests::parseErrorOf("sn=1");
    for (const Case& c : m_cases) {
        SCOPED_TRACE(c.operation);
        optests::expectAnsweredAtOnce(run(c, "sn=1").all(), 16, parseText);
        optests::expectAnsweredAtOnce(run(c, "").all(), 16);
    }
    optests::expectNothingSent(m_sim);
}

// A request without "sn" is answered as its record's reader reads the absent key: the
// serial-number reader and most records name the missing key, the records of the other family
// read it as null, and the records whose "sn" is optional reach the gate with the empty serial
// number, which is never logged in.
TEST_F(TerminalOperations, AMissingSerialNumberIsAnsweredAsItsReaderReadsIt)
{
    // Names are compared with the case's operation letter for letter, and an entry that matches no
    // case is silently ignored. An operation in neither set is expected to name the missing key.
    const std::set<std::string> optionalSn = {"NetworkConfigurator::getAPNetwork",
        "NetworkConfigurator::setAPNetwork", "NetworkConfigurator::setAPNetworkOpenStatus",
        "NetworkConfigurator::setAPNInfo", "NetworkConfigurator::setFlightMode",
        "ScreenManager::getIsUseDayLightTime", "AdvancedFeatures::clearAllMedias",
        "AdvancedFeatures::getCurrentResolution", "AdvancedFeatures::getOTGUSBMode",
        "AdvancedFeatures::getSupportedResolution", "AdvancedFeatures::getSyncPlay",
        "AdvancedFeatures::reboot", "AdvancedFeatures::setCurrentResolutio",
        "AdvancedFeatures::setOTGUSBMode", "AdvancedFeatures::setReBootWipeUserData",
        "AdvancedFeatures::setSyncPlay", "VideoSourceController::setVideoControlInfo",
        "PowerManager::setManualPowerSwitchStatus", "AcquisitionReceiver::addCollector",
        "AcquisitionReceiver::deleteCollector"};
    const std::set<std::string> nullSn = {"NetworkConfigurator::setEthernetInfo",
        "TendraConfigurator::getTendraConfigInfo", "LightController::getEnvironmentBrightness",
        "LightController::setBrightnessAdjustMode", "VideoSourceController::setVideoEDID",
        "PowerManager::setTimingPowerSwitchStatus", "TemperatureController::setColorTemperature",
        "StatusCollector::startGetAvailableMemoryData", "StatusCollector::finishData"};
    for (const Case& c : m_cases) {
        SCOPED_TRACE(c.operation);
        // This is valid JSON, so it gets past the parser and fails, if at all, only where "sn" is
        // read.
        CallbackRecorder rec = run(c, R"({"serial":"x"})");
        ASSERT_EQ(rec.count(), 1u);
        // Equal thread ids show that the host was called back on the calling thread, not from the
        // transport.
        EXPECT_EQ(rec.at(0).thread, std::this_thread::get_id());
        if (optionalSn.count(c.operation)) {
            EXPECT_EQ(rec.at(0).code, 65350);
            continue;
        }
        EXPECT_EQ(rec.at(0).code, 16);
        // The two texts tell the readers apart. A checked lookup of an absent key throws
        // out_of_range 403, while a reader that gets null for it fails with type_error 302 when it
        // converts that null to a string.
        EXPECT_EQ(rec.at(0).text,
            nullSn.count(c.operation)
                ? "[json.exception.type_error.302] type must be string, but is null"
                : "[json.exception.out_of_range.403] key 'sn' not found");
    }
    optests::expectNothingSent(m_sim);
}

// One wrongly typed request: the operation is looked up by findCase, "@SN@" in the request is
// replaced by run, and the text must match exactly.
struct BadCase {
    const char* operation;
    const char* request;
    const char* text; // the library's text
};

TEST_F(TerminalOperations, WronglyTypedMembersAnswer16WithTheLibrarysText)
{
    // Error 302 comes from converting a value of the wrong type, 305 from looking up a key in
    // something that is not an object, such as the array in "SpliceInfo":[1]. The first row has no
    // "@SN@" because there the serial number itself is the wrong type.
    const BadCase bad[] = {
        {"LightController::getScreenBrightness", R"({"sn":5})",
            "[json.exception.type_error.302] type must be string, but is number"},
        {"LightController::setScreenBrightness",
            R"({"sn":"@SN@","screenBrightnessInfo":{"ratio":"high"}})",
            "[json.exception.type_error.302] type must be number, but is string"},
        {"NetworkConfigurator::setWifiEnabled", R"({"sn":"@SN@","taskInfo":{"state":"on"}})",
            "[json.exception.type_error.302] type must be number, but is string"},
        {"NetworkConfigurator::connectWifiNetwork",
            R"({"sn":"@SN@","taskInfo":{"ssid":"a","password":12345678}})",
            "[json.exception.type_error.302] type must be string, but is number"},
        {"NetworkConfigurator::setAPNetworkOpenStatus", R"({"sn":"@SN@","enable":"yes"})",
            "[json.exception.type_error.302] type must be boolean, but is string"},
        {"UserManager::setUserInfo", R"({"sn":"@SN@","userInfo":{"aliasName":[]}})",
            "[json.exception.type_error.302] type must be string, but is array"},
        {"VolumeController::setTimingVolume",
            R"({"sn":"@SN@","data":{"type":"P","source":{},"enable":true,"conditions":{}}})",
            "[json.exception.type_error.302] type must be array, but is object"},
        {"LEDSplicer::SetSpliceInfo", R"({"sn":"@SN@","SpliceInfo":[1]})",
            "[json.exception.type_error.305] cannot use operator[] with a string argument with "
            "array"},
        {"CloudConfigurator::setBindPlayer", R"({"sn":"@SN@","playerInfo":"admin"})",
            "[json.exception.type_error.305] cannot use operator[] with a string argument with "
            "string"},
    };
    for (const BadCase& b : bad) {
        SCOPED_TRACE(b.operation);
        CallbackRecorder rec = run(findCase(m_cases, b.operation), b.request);
        ASSERT_EQ(rec.count(), 1u);
        EXPECT_EQ(rec.at(0).code, 16);
        EXPECT_EQ(rec.at(0).text, b.text);
        EXPECT_EQ(rec.at(0).thread, std::this_thread::get_id());
    }
    optests::expectNothingSent(m_sim);
    // setUserInfo and SetSpliceInfo write to the store when they succeed, so this shows that they
    // read the whole request first. The row added in SetUp does not count as a write.
    EXPECT_EQ(m_store.writes(), 0);
}

struct RangeCase {
    const char* operation;
    const char* request;
    bool sent;
};

TEST_F(TerminalOperations, RangeChecksAnswer65288BeforeAnythingIsSent)
{
    // The number is pasted in as text, so a row controls exactly how it is written in the JSON,
    // including forms such as 1e300 and 100.9.
    auto brightness = [](const char* ratio) {
        return std::string(R"({"sn":"@SN@","screenBrightnessInfo":{"ratio":)") + ratio + "}}";
    };
    auto volume = [](const char* ratio) {
        return std::string(R"({"sn":"@SN@","volumeInfo":{"ratio":)") + ratio + "}}";
    };
    // Builds two conditions, so that the rows can put the bad value first or second and show that
    // each one is checked.
    auto timing = [](const char* first, const char* second) {
        auto condition = [](const char* v) {
            return std::string(R"({"cron":[],"value":)") + v
                + R"(,"enable":true,"startTime":"","endTime":""})";
        };
        return std::string(
                   R"({"sn":"@SN@","data":{"type":"P","source":{},"enable":true,"conditions":[)")
            + condition(first) + "," + condition(second) + "]}}";
    };
    // Each row holds the operation, the request and "1" if it must be sent. Brightness behaves as
    // if the fraction were dropped before the check: 100.9 counts as 100 and -0.5 as 0, so both
    // pass, while 101 and -1 do not. Volume is checked with its fraction, so 100.5 is refused.
    // 1e300 must be refused although it fits no integer type.
    const std::string cases[][3] = {
        {"LightController::setScreenBrightness", brightness("101"), "0"},
        {"LightController::setScreenBrightness", brightness("-1"), "0"},
        {"LightController::setScreenBrightness", brightness("1e300"), "0"},
        {"LightController::setScreenBrightness", brightness("100"), "1"},
        {"LightController::setScreenBrightness", brightness("100.9"), "1"},
        {"LightController::setScreenBrightness", brightness("0"), "1"},
        {"LightController::setScreenBrightness", brightness("-0.5"), "1"},
        {"VolumeController::setVolume", volume("-1"), "0"},
        {"VolumeController::setVolume", volume("100.5"), "0"},
        {"VolumeController::setVolume", volume("101"), "0"},
        {"VolumeController::setVolume", volume("0"), "1"},
        {"VolumeController::setVolume", volume("100"), "1"},
        {"VolumeController::setTimingVolume", timing("50", "101"), "0"},
        {"VolumeController::setTimingVolume", timing("-1", "50"), "0"},
        {"VolumeController::setTimingVolume", timing("0", "100"), "1"},
    };
    // Counts the frames due so far over all rows, because the simulator's list is not cleared
    // between them.
    std::size_t sent = 0;
    for (const auto& r : cases) {
        SCOPED_TRACE(r[0] + " " + r[1]);
        CallbackRecorder rec = run(findCase(m_cases, r[0]), r[1]);
        if (r[2] == "0") {
            ASSERT_EQ(rec.count(), 1u);
            EXPECT_EQ(rec.at(0).code, 65288);
            EXPECT_EQ(rec.at(0).text, "valueRangeError");
            EXPECT_EQ(rec.at(0).thread, std::this_thread::get_id());
            // A frame sent by mistake would arrive a little after the host's answer; without the
            // pause the count could be read too early.
            std::this_thread::sleep_for(20ms);
            EXPECT_EQ(m_sim.requests().size(), sent);
        } else {
            ASSERT_TRUE(rec.waitFor(1, 3s));
            EXPECT_EQ(rec.at(0).code, 0);
            // The increment is part of the check: an accepted row must add exactly one frame. The
            // assertion evaluates it once.
            ASSERT_EQ(m_sim.requests().size(), ++sent);
        }
    }
}

TEST_F(TerminalOperations, TheAliasIsStoredOnlyWhenTheTerminalTakesIt)
{
    const Case& c = findCase(m_cases, "UserManager::setUserInfo");
    // The script reads this for every frame, so changing it to 0 later turns the refusing terminal
    // into an accepting one without a new script.
    std::atomic<std::uint16_t> code {7};
    m_sim.setScript([&](const SimFrame& req) { return SimAnswer::reply(req, code, "{}"); });

    CallbackRecorder refused = run(c);
    ASSERT_TRUE(refused.waitFor(1, 3s));
    EXPECT_EQ(refused.at(0).code, 7);
    EXPECT_EQ(m_store.getStringFromSN(m_sn, TarsicFieldName::aliasName), "");

    code = 0;
    // A value that is neither the alias nor empty, so a callback that never ran can be told from
    // one that found no alias stored.
    std::string storedWhenAnswered = "unset";
    std::mutex mutex;
    CallbackRecorder taken;
    // The recorder's callback is held by value: the SDK's thread may still be inside it when
    // the test, woken by it, ends.
    c.call(*m_modules, opcases::withSn(c.request, m_sn),
        [&mutex, &storedWhenAnswered, this, record = taken.callback()](
            unsigned short k, const char* t) {
            {
                // The lock is held only while the store is read and is released before the
                // recorder is called, since that call wakes the test, which takes the same mutex.
                std::lock_guard<std::mutex> lock(mutex);
                storedWhenAnswered = m_store.getStringFromSN(m_sn, TarsicFieldName::aliasName);
            }
            // Must come after the store has been read: waitFor returns once this is recorded, and
            // the test then looks at storedWhenAnswered.
            record(k, t);
        });
    ASSERT_TRUE(taken.waitFor(1, 3s));
    EXPECT_EQ(taken.at(0).code, 0);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(storedWhenAnswered, "Lobby"); // stored before the host hears of it
}

TEST_F(TerminalOperations, TheMosaicIsStoredBeforeTheSpliceCommandIsSent)
{
    const Case& c = findCase(m_cases, "LEDSplicer::SetSpliceInfo");
    std::mutex mutex;
    std::string storedAtFrame = "unset";
    // The script reads the store while it handles the frame, so storedAtFrame holds what was there
    // before the terminal had answered. Had the mosaic been stored only on the reply, the value
    // would not match below.
    m_sim.setScript([&](const SimFrame& req) {
        std::lock_guard<std::mutex> lock(mutex);
        storedAtFrame = m_store.getStringFromSN(m_sn, TarsicFieldName::screenMosaicInfo);
        return SimAnswer::reply(req, 9, "{}");
    });
    CallbackRecorder rec = run(c);
    ASSERT_TRUE(rec.waitFor(1, 3s));
    EXPECT_EQ(rec.at(0).code, 9); // kept whatever the terminal answers
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(nlohmann::json::parse(storedAtFrame),
        nlohmann::json::parse(R"({"order":2,"videoSource":1})"));
}

// With both fields empty the answer is 65377, so the user name is checked before the password;
// 65378 is given only when a user name is present.
TEST_F(TerminalOperations, ABindingWithoutUserNameOrPasswordIsRefusedBeforeSending)
{
    const Case& c = findCase(m_cases, "CloudConfigurator::setBindPlayer");
    auto binding = [](const char* user, const char* password) {
        return std::string(
                   R"({"sn":"@SN@","playerInfo":{"baseUrl":"b","isNewCumora":false,"username":")")
            + user + R"(","password":")" + password + R"(","data":{"token":"t","playerList":[]}}})";
    };
    const struct {
        std::string request;
        unsigned short code;
        const char* text;
    } rows[] = {
        {binding("", ""), 65377, "binding cumora,username is empty"},
        {binding("", "pw"), 65377, "binding cumora,username is empty"},
        {binding("admin", ""), 65378, "binding cumora,password is empty"},
    };
    for (const auto& r : rows) {
        CallbackRecorder rec = run(c, r.request);
        ASSERT_EQ(rec.count(), 1u);
        EXPECT_EQ(rec.at(0).code, r.code);
        EXPECT_EQ(rec.at(0).text, r.text);
    }
    optests::expectNothingSent(m_sim);
}

// A policy with fractional screen brightness keeps its fractions; any other is sent in whole
// numbers.
TEST_F(TerminalOperations, TheBrightnessPolicyIsSentInTheFormItsValuesNeed)
{
    // The form is chosen for the policy as a whole. With a screen brightness of 50 the argument
    // 1.7 is cut to 1; with 50.5 the same argument stays 1.7.
    const Case& c = findCase(m_cases, "LightController::setBrightnessPolicy");
    auto policy = [](const char* screen) {
        return std::string(
                   R"({"sn":"@SN@","taskInfo":{"type":"P","source":{"type":0,"platform":2},"enable":true,"timeStamp":"1","conditions":[{"type":1,"cron":[],"startTime":"","endTime":"","args":[1.7],"enable":true,"segments":[{"environmentBrightness":10,"screenBrightness":)")
            + screen + R"(}],"opticalFailureInfo":{"enable":false,"screenBrightness":-1}}]}})";
    };
    CallbackRecorder whole = run(c, policy("50"));
    // The first reply is awaited before the second request is made, so that frames[0] is surely
    // the whole-number policy.
    ASSERT_TRUE(whole.waitFor(1, 3s));
    CallbackRecorder fractional = run(c, policy("50.5"));
    ASSERT_TRUE(fractional.waitFor(1, 3s));
    const std::vector<SimFrame> frames = m_sim.requests();
    ASSERT_EQ(frames.size(), 2u);
    const nlohmann::json a = nlohmann::json::parse(frames[0].payload);
    const nlohmann::json b = nlohmann::json::parse(frames[1].payload);
    EXPECT_EQ(a["conditions"][0]["args"], nlohmann::json::parse("[1]")) << frames[0].payload;
    // The type is tested because the library treats 50 and 50.0 as equal, so comparing values
    // would not show which form was sent.
    EXPECT_TRUE(a["conditions"][0]["segments"][0]["screenBrightness"].is_number_integer());
    EXPECT_EQ(b["conditions"][0]["args"], nlohmann::json::parse("[1.7]")) << frames[1].payload;
    EXPECT_EQ(b["conditions"][0]["segments"][0]["screenBrightness"], 50.5);
}

// Every report of an added collector reaches the callback of addCollector until a removal
// ends the collection.
TEST_F(TerminalOperations, ACollectorsReportsAllReachItsCallbackUntilItIsRemoved)
{
    // Serves both the adding and the finishing request: the reply echoes the request's own action
    // in arg2, while the reports sent below carry 2 in that place.
    m_sim.setScript([](const SimFrame& req) {
        SimAnswer a;
        a.replies.push_back(SimAnswer::replyFrame(req, 0, R"({"added":1})"));
        const std::uint8_t action = req.requestAction();
        a.replies.back().frame.arg2 = SimFrame::replyArg2(0, action, 2);
        return a;
    });
    CallbackRecorder reports = run(findCase(m_cases, "AcquisitionReceiver::addCollector"));
    ASSERT_TRUE(reports.waitFor(1, 3s));
    // The reply to addCollector is entry 0, so report i is entry 1 + i and is there once 2 + i
    // answers have come: the report with i = 0 is at(1) after two.
    for (int i = 0; i < 3; ++i) {
        SimFrame report;
        report.what = 36;
        // These frames answer no pending request, so the callback must be found by something other
        // than a request's sequence number.
        report.sequence = 0;
        report.arg2 = SimFrame::replyArg2(0, 2, 2);
        report.payload = R"({"report":)" + std::to_string(i) + "}";
        m_sim.sendUnsolicited(report);
        ASSERT_TRUE(reports.waitFor(2 + i, 3s));
        EXPECT_EQ(reports.at(1 + i).text, report.payload);
    }
    // The removal goes through another module than the one that added the collector, so the two
    // must share what they know of the running collection.
    CallbackRecorder finished = run(findCase(m_cases, "StatusCollector::finishData"));
    ASSERT_TRUE(finished.waitFor(1, 3s));
    SimFrame late;
    late.what = 36;
    late.arg2 = SimFrame::replyArg2(0, 2, 2);
    late.payload = R"({"report":"late"})";
    m_sim.sendUnsolicited(late);
    // Four is the reply to addCollector plus three reports; the late one must not become a fifth.
    EXPECT_TRUE(reports.staysAt(4, 200ms));
}

// SetSpliceInfo suits this check because it stores the mosaic before it sends, so even a run that
// stopped halfway would show as a write.
TEST_F(TerminalOperations, AnEmptyCallbackRunsNothing)
{
    const Case& c = findCase(m_cases, "LEDSplicer::SetSpliceInfo");
    EXPECT_NO_THROW(c.call(*m_modules, opcases::withSn(c.request, m_sn), nullptr));
    optests::expectNothingSent(m_sim);
    EXPECT_EQ(m_store.writes(), 0);
}

} // namespace
