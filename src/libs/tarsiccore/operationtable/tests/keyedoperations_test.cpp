// The keyed-command (153) operations of the device modules through their exported functions (the
// module itself for the operations no export reaches), with the SDK started under a temporary
// root and the terminal simulator answering per task type: the body every operation sends, how
// each reply kind reaches the host, the log-in gate, unreadable requests and replies that are not
// what they should be.
#include "gatechecks.h"
#include "keyedcases.h"
#include "sdkterminaltest.h"

#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"
#include "exporttarsiccoreasyncunicode.h"

#include "datamanager/datamanager.h"
#include "exportframe/exportframe.h"
#include "ftp/ftpclient.h"
#include "http/httphelper.h"
#include "tarsiccore/tarsiccore.h"
#include "tarsiccoreasync/tarsiccoreasync.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"

#include "callbackrecorder.h"
#include "coreexport.h"
#include "terminalsimulator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace std::chrono_literals;
using keyedcases::Case;
using keyedcases::Reply;
using testsupport::CallbackRecorder;
using testsupport::KeyedAnswer;
using testsupport::SimFrame;
using testsupport::TerminalSimulator;

namespace {

using optests::AsyncExport;
using optests::AsyncExportW;
using optests::hostCallback;
using optests::hostCallbackW;
using testsupport::exported;

// Spliced as raw text into payloads that are mostly compared byte for byte, so its key order and
// lack of spaces matter as much as its content.
const std::string kSource = R"({"platform":2,"type":0})";

// The simulator files its answers under a task's type, so the key is read from the expected task
// instead of being stored a second time in the case. Cases that share a type share one answer,
// which is why the tests set the answer right before each call. A task that is no JSON or has no
// type throws here.
std::string keyOf(const Case& c)
{
    return nlohmann::json::parse(c.task).at("type").get<std::string>();
}

// The reply text the simulator sends for one request task.
std::string simulatorReply(const Case& c, long long errorCode, const std::string& data)
{
    const nlohmann::json task = nlohmann::json::parse(c.task);
    // The order written here does not matter: nlohmann::json keeps object keys sorted, so the dump
    // starts with action, data, errorCode. A task without an orderId is answered with -1.
    nlohmann::json result = {{"action", task.at("action")},
        {"orderId", task.contains("orderId") ? task.at("orderId") : nlohmann::json(-1)},
        {"status", 1}, {"type", task.at("type")}, {"data", nlohmann::json::parse(data)},
        {"errorCode", errorCode}};
    // The time is a fixed text because the result is compared exactly with what reached the host;
    // it has to equal the time the simulator writes. The explicit array call keeps the single
    // result inside an array.
    return nlohmann::json {
        {"currentTime", "2024-05-01 12:00:00"}, {"taskArray", nlohmann::json::array({result})}}
        .dump();
}

// Adds to the base fixture a set of device modules and the case table, and lets a test run any
// case by the route its table entry names. GoogleTest builds a new fixture for each test, so
// neither the modules nor the cases carry over from one test to the next.
class KeyedOperations : public optests::SdkTerminalTest {
protected:
    KeyedOperations()
        : SdkTerminalTest("KEY")
    {
    }

    void SetUp() override
    {
        SdkTerminalTest::SetUp();
        // A failed ASSERT in the base set-up only returns from that function, so without this
        // check the lines below would go on with a core that may not have started.
        if (HasFatalFailure())
            return;
        // Built here and not in the constructor, because the requester is taken from the core
        // after the base set-up has run.
        m_modules = std::make_unique<opcases::Modules>(
            TarsicCore::getInstance().requester(), DataManager::getInstance(), m_http, m_ftp);
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: the modules go while the core they were built on is still
        // there. TearDown also runs after a failed SetUp, when the pointer is still null and the
        // reset does nothing.
        m_modules.reset();
        SdkTerminalTest::TearDown();
    }

    // Runs the case through its exported function (C, W twin or static), or through the module
    // when no export reaches it.
    void call(const Case& c, const std::string& request)
    {
        // Requests in the table carry the placeholder @SN@ where the terminal's own value belongs.
        // Texts without it, such as "sn=1", are used to provoke read errors.
        const std::string json = opcases::withSn(request, m_sn);
        // This check has to come first, since back() further down is undefined on an empty string.
        if (c.asyncExport.empty()) {
            c.call(*m_modules, json, m_host.callback());
            return;
        }
        // The prefix "static:" is 7 characters long, so substr(7) leaves the bare function name.
        // Such functions are static class members and are called by name in callStatic instead of
        // being looked up.
        if (c.asyncExport.rfind("static:", 0) == 0) {
            callStatic(c.asyncExport.substr(7), json);
            return;
        }
        void* symbol = exported(c.asyncExport);
        // The assertion ends only this function, not the test; the caller then sees the missing
        // answer as a failed wait.
        ASSERT_NE(symbol, nullptr) << c.asyncExport;
        // The looked-up symbol has no type, so the last letter of the name decides the signature:
        // a trailing W takes the wide callback, any other name the narrow one. An export that
        // broke this naming rule would be called through the wrong function type.
        if (c.asyncExport.back() == 'W')
            reinterpret_cast<AsyncExportW>(symbol)(json.c_str(), &hostCallbackW);
        else
            reinterpret_cast<AsyncExport>(symbol)(json.c_str(), &hostCallback);
    }
    void call(const Case& c) { call(c, c.request); }

    void callStatic(const std::string& name, const std::string& json);

    std::string body(const Case& c) const
    {
        // A body given in the case wins. Otherwise the task text is inserted as it stands, not
        // parsed and dumped again, so the comparison also covers the order of keys and the number
        // format inside the task.
        if (!c.body.empty())
            return c.body;
        return R"({"source":)" + kSource + R"(,"taskArray":[)" + c.task + "]}";
    }

    // Declared ahead of m_modules, which is built from them: members are destroyed in reverse
    // order, so both outlive the modules even if TearDown did not reset them.
    HttpHelper m_http;
    FtpClient m_ftp;
    std::unique_ptr<opcases::Modules> m_modules;
    std::vector<Case> m_cases = keyedcases::allCases();
};

// A new "static:" entry in the case table needs its own branch here; until then it fails by name.
// FAIL returns from the function without a value, so this has to stay void.
void KeyedOperations::callStatic(const std::string& name, const std::string& json)
{
    if (name == "zlgetManualBrightnessFor0x99Async")
        TarsicCoreAsync::zlgetManualBrightnessFor0x99Async(json.c_str(), m_host.callback());
    else
        FAIL() << "no static " << name;
}

TEST_F(KeyedOperations, TheCaseTableCoversEveryKeyedRow)
{
    // The insert catches an operation listed twice, which a set alone would hide. The comparison
    // of the two sets then catches both a missing row and one the modules do not list.
    std::set<std::string> inTable;
    for (const Case& c : m_cases)
        EXPECT_TRUE(inTable.insert(c.operation).second) << "twice: " << c.operation;
    EXPECT_EQ(inTable, opcases::Modules::listedKeyedOperations());
}

// Each operation sends command 153 with no operation code and its one task, byte for byte; the
// first task's code reaches the host in its low 16 bits with what the reply kind passes on.
TEST_F(KeyedOperations, EveryOperationSendsItsTaskAndAnswersAsItsKindSays)
{
    // 65541 is 65536 + 5, so its low 16 bits are 5: a failure whose code has to be cut down. 0 is
    // the success round, and the two together separate the kinds that pass data on always from
    // those that do so only on success.
    for (const long long errorCode : {65541LL, 0LL}) {
        for (const Case& c : m_cases) {
            SCOPED_TRACE(c.operation + " errorCode " + std::to_string(errorCode));
            // simulatorReply parses this text, and an empty string is no JSON, so a case without
            // reply data is answered with an empty object.
            const std::string data = c.replyData.empty() ? "{}" : c.replyData;
            m_sim.setKeyedAnswer(keyOf(c), KeyedAnswer::task(errorCode, data));
            // The recorder and the simulator keep everything from earlier cases. The old count is
            // therefore the index of this case's answer, and the old number of frames shows
            // whether exactly one was added.
            const std::size_t before = m_host.count();
            const std::size_t frames = m_sim.requests().size();
            call(c);
            ASSERT_TRUE(m_host.waitFor(before + 1, 3s));
            const std::vector<SimFrame> sent = m_sim.requests();
            ASSERT_EQ(sent.size(), frames + 1);
            const SimFrame& f = sent.back();
            EXPECT_EQ(f.what, 153);
            EXPECT_EQ(f.requestType(), 0);
            EXPECT_EQ(f.requestAction(), 0);
            EXPECT_EQ(f.requestParam(), 0);
            EXPECT_EQ(f.payload, body(c));
            // The simulator kept the task array it was sent.
            const std::vector<std::string> tasks = m_sim.keyedTaskArrays();
            ASSERT_FALSE(tasks.empty());
            // Both sides are dumped by the library, so this compares content only; the exact bytes
            // were checked on the payload above.
            EXPECT_EQ(tasks.back(), nlohmann::json::parse(body(c))["taskArray"].dump());
            const testsupport::RecordedAnswer answer = m_host.at(before);
            const unsigned short code = errorCode == 0 ? 0 : 5;
            EXPECT_EQ(answer.code, code);
            // With 65541 the code given to the host is 5 for each kind, and only the text differs.
            // Whole still shows the uncut 65541 inside the document, Data passes the data on
            // despite the failure, DataOnSuccess gives an empty text, and Empty gives none in
            // either round.
            switch (c.reply) {
            case Reply::Whole:
                EXPECT_EQ(answer.text, simulatorReply(c, errorCode, data));
                break;
            case Reply::Data:
                // A case sets its own answer where the host's text differs from the data sent.
                // Without one the table's replyData counts, not the "{}" filled in above, so a
                // case with neither expects an empty text.
                EXPECT_EQ(answer.text, c.answer.empty() ? c.replyData : c.answer);
                break;
            case Reply::DataOnSuccess:
                EXPECT_EQ(answer.text, code != 0 ? "" : c.answer.empty() ? c.replyData : c.answer);
                break;
            case Reply::Empty:
                EXPECT_EQ(answer.text, "");
                break;
            }
        }
    }
    // Each case ran twice, so the total has to stay at two answers per case; a late second answer
    // to one request would raise it.
    EXPECT_TRUE(m_host.staysAt(2 * m_cases.size(), 100ms));
}

// Returns a reference into the vector passed in, so the result is valid only while that vector is
// alive and unchanged. An unknown name throws and fails the test at once.
const Case& findCase(const std::vector<Case>& cases, const std::string& operation)
{
    for (const Case& c : cases)
        if (c.operation == operation)
            return c;
    throw std::runtime_error("no case " + operation);
}

// The prefix form serves library errors, whose text goes on after the bracketed id with details
// that the test does not fix.
struct ReplyCase {
    const char* name;
    KeyedAnswer answer;
    unsigned short code;
    std::string text; // exact, or a prefix when prefix is set
    bool prefix;
};

// One operation of each reply kind against replies of every shape.
TEST_F(KeyedOperations, RepliesOfEveryShapeAreMappedPerKind)
{
    const std::string parseError = "[json.exception.parse_error.101]";
    const std::string noTasks = R"({"currentTime":"t","taskArray":[]})";
    // The two operations differ in what they pass on: with error code 65541 the get answers 5 with
    // the data text, the set 5 with an empty text. Failures to read the reply give both the same
    // result. "busy" with terminal code 9 comes back as 9 and not as a parse failure, although it
    // is no JSON, while an empty task array is readable and so has its own code, 65379, instead of
    // 16.
    const struct {
        const char* operation;
        std::vector<ReplyCase> rows;
    } kinds[] = {
        {"VolumeController::getVolumeFor0x99",
            {
                {"emptyTaskArray", KeyedAnswer::raw(noTasks), 65379, "callback data is error",
                    false},
                {"notJson", KeyedAnswer::raw("volume=3"), 16, parseError, true},
                {"terminalCodeWithoutDocument", KeyedAnswer::raw("busy", 9), 9, "busy", false},
                {"taskWithoutErrorCode",
                    KeyedAnswer::withoutErrorCode(R"({"orderId":1,"ratio":2.0})"), 16,
                    "[json.exception.type_error.302]", true},
                {"wronglyTypedTasks", KeyedAnswer::raw(R"({"taskArray":[{"action":"x"}]})"), 16,
                    "[json.exception.type_error.302]", true},
                {"taskArrayNotArray", KeyedAnswer::raw(R"({"taskArray":{"a":1}})"), 16,
                    "[json.exception.type_error.302]", true},
                {"dataOfTheWrongShape", KeyedAnswer::task(0, R"({"ratio":"loud"})"), 16,
                    "[json.exception.type_error.302]", true},
                {"errorCodeLow16Bits", KeyedAnswer::task(65541, R"({"orderId":1,"ratio":2.0})"), 5,
                    R"({"orderId":1,"ratio":2.0})", false},
            }},
        {"VolumeController::setVolumeFor0x99",
            {
                {"emptyTaskArray", KeyedAnswer::raw(noTasks), 65379, "callback data is error",
                    false},
                {"notJson", KeyedAnswer::raw("volume=3"), 16, parseError, true},
                {"taskWithoutErrorCode", KeyedAnswer::withoutErrorCode("{}"), 16,
                    "[json.exception.type_error.302]", true},
                {"errorCodeLow16Bits", KeyedAnswer::task(65541, "{}"), 5, "", false},
                {"success", KeyedAnswer::task(0, R"({"ignored":true})"), 0, "", false},
            }},
    };
    for (const auto& kind : kinds) {
        const Case& c = findCase(m_cases, kind.operation);
        for (const ReplyCase& r : kind.rows) {
            SCOPED_TRACE(std::string(kind.operation) + " " + r.name);
            // Replaces the answer of the row before, which was filed under the same key.
            m_sim.setKeyedAnswer(keyOf(c), r.answer);
            const std::size_t before = m_host.count();
            call(c);
            ASSERT_TRUE(m_host.waitFor(before + 1, 3s));
            const testsupport::RecordedAnswer answer = m_host.at(before);
            EXPECT_EQ(answer.code, r.code);
            // rfind with position 0 can match only at the start, so this is a starts-with test.
            if (r.prefix)
                EXPECT_EQ(answer.text.rfind(r.text, 0), 0u) << answer.text;
            else
                EXPECT_EQ(answer.text, r.text);
        }
    }
}

// Replies of megabytes: a task array of many tasks and a task whose data is large are read as
// any other; a large text that is no JSON is a parse failure.
TEST_F(KeyedOperations, LargeRepliesAreAnsweredWithoutHarm)
{
    const Case& read = findCase(m_cases, "VolumeController::getTimingVolumeFor0x99");
    std::string conditions;
    // One entry is 89 characters plus a comma, so 10000 entries come to just under 900000, above
    // the 800000 asserted below. The keys are in sorted order and 35.0 keeps its decimal, so the
    // text stays the same if it is parsed and dumped, as the exact comparison needs.
    for (int i = 0; i < 10000; ++i)
        conditions += std::string(i ? "," : "")
            + R"({"cron":["0 0 8 * * ?"],"enable":true,"endTime":"20:00","startTime":"08:00","value":35.0})";
    const std::string big = R"({"conditions":[)" + conditions
        + R"(],"enable":true,"orderId":1,"source":{"platform":2,"type":0}})";
    ASSERT_GT(big.size(), 800000u);
    m_sim.setKeyedAnswer(keyOf(read), KeyedAnswer::task(0, big));
    call(read);
    ASSERT_TRUE(m_host.waitFor(1, 10s));
    EXPECT_EQ(m_host.at(0).code, 0);
    EXPECT_EQ(m_host.at(0).text, big);

    // A million opened and never closed arrays test depth as well as size: the parser has to reach
    // the end of the input and report an error, which the host sees as 16.
    m_sim.setKeyedAnswer(keyOf(read), KeyedAnswer::raw(std::string(1000000, '[')));
    call(read);
    ASSERT_TRUE(m_host.waitFor(2, 10s));
    EXPECT_EQ(m_host.at(1).code, 16);

    // A reply larger than a connection's receive buffer gives the connection up.
    m_sim.setKeyedAnswer(keyOf(read), KeyedAnswer::raw(std::string(2000000, '[')));
    // The same kind of text at twice the length now ends in 65300 instead of 16. It comes last
    // because the connection is lost with it.
    call(read);
    ASSERT_TRUE(m_host.waitFor(3, 10s));
    EXPECT_EQ(m_host.at(2).code, 65300);
}

TEST_F(KeyedOperations, BeforeLogInEveryOperationAnswers65350AtOnceAndSendsNothing)
{
    // Changes only the state kept for the command connection. The simulator is still there, so an
    // operation that skipped the gate could reach it and would be caught by the last check.
    TarsicCoreCommon::setTerminalStates(m_sn, TCP_MODE_COMMAND, IsConnectedButUnLogined);
    expectEachAnsweredAtOnce(
        m_cases, [&](const Case& c) { call(c); }, 65350, "not logined");
    optests::expectNothingSent(m_sim);
}

TEST_F(KeyedOperations, UnreadableRequestsAnswer16WithTheLibrarysTextAndSendNothing)
{
    // The expected text is taken from the library itself, so the test does not depend on the
    // wording of its messages.
    const std::string parseText = optests::parseErrorOf("sn=1");
    expectEachAnsweredAtOnce(
        m_cases, [&](const Case& c) { call(c, "sn=1"); }, 16, parseText.c_str());
    // "[]" is valid JSON but no object, so the failure arises when fields are read and not in the
    // parser. The code is again 16; nullptr gives no text to expect.
    expectEachAnsweredAtOnce(
        m_cases, [&](const Case& c) { call(c, "[]"); }, 16, nullptr);
    optests::expectNothingSent(m_sim);
}

// The net-timing pair takes command 50 for a terminal logged in with firmware below 1.4.1 and the
// keyed command from 1.4.1 on (and without a stored version).
TEST_F(KeyedOperations, NetTimingTakesCommand50Below141AndTheKeyedCommandFrom141)
{
    const std::string timing
        = R"({"enable":true,"gps":{"enable":false},"lora":{"address":3,"channel":7,"enable":false,"groupId":"g","mode":"MASTER"},"ntp":{"enable":true,"server":"ntp.example.invalid"}})";
    // The regulation object belongs to the keyed form only: the body expected for command 50 below
    // has the other LoRa fields but not this one.
    const std::string lora
        = R"({"address":3,"channel":7,"enable":false,"groupId":"g","mode":"MASTER","regulation":{"brightnessEnable":false,"environmentalMonitoring":false,"timeEnable":true,"volumeEnable":false}})";
    const std::string settings = R"({"source":)" + kSource
        + R"(,"taskArray":[{"action":4,"data":{"enable":true,"server":"ntp.example.invalid"},"type":"NTP_CONFIG"},{"action":4,"data":)"
        + lora + R"(,"type":"LORA_SYNC"}]})";
    const std::string setRequest = R"({"sn":"@SN@","TimingInfo":)" + settings + "}";
    // For command 50, action 5 reads and gets the timing record, while action 4 writes and gets an
    // empty object. Keyed requests carry action 0 in the frame and their real action inside each
    // task.
    m_sim.setScript([&](const SimFrame& req) {
        return testsupport::SimAnswer::reply(req, 0, req.requestAction() == 5 ? timing : "{}");
    });
    m_sim.setKeyedAnswer("NTP_CONFIG", KeyedAnswer::task(0, R"({"enable":true,"server":"n"})"));
    // 1.10.0 shows that the parts are compared as numbers: as text it would sort before 1.4.1 and
    // wrongly give command 50. 1.3.9T2 shows that a suffix on the last part does not upset the
    // comparison.
    const struct {
        const char* stored; // the firmware record stored at log-in ("" none)
        unsigned short command;
    } rows[] = {
        {R"({"mainVersion":"1.4.0"})", 50},
        {R"({"mainVersion":"1.3.9T2"})", 50},
        {R"({"mainVersion":"1.4.1"})", 153},
        {R"({"mainVersion":"1.10.0"})", 153},
        {"", 153},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stored);
        // The record is replaced without a new log-in, so the choice of command has to follow the
        // stored version at the time of each call.
        DataManager::getInstance().setStringWithSN(m_sn, TarsicFieldName::firmwareInfo, r.stored);
        const std::size_t before = m_host.count();
        const std::size_t frames = m_sim.requests().size();
        zlGetNetTimingInfoAsync(opcases::withSn(R"({"sn":"@SN@"})", m_sn).c_str(), &hostCallback);
        // The set starts only after the get has answered, which fixes the order of the two frames
        // and of the two answers read by index below.
        ASSERT_TRUE(m_host.waitFor(before + 1, 3s));
        zlSetNetTimingInfoAsync(opcases::withSn(setRequest, m_sn).c_str(), &hostCallback);
        ASSERT_TRUE(m_host.waitFor(before + 2, 3s));
        const std::vector<SimFrame> sent = m_sim.requests();
        ASSERT_EQ(sent.size(), frames + 2);
        const SimFrame& get = sent[frames];
        const SimFrame& set = sent[frames + 1];
        EXPECT_EQ(get.what, r.command);
        EXPECT_EQ(set.what, r.command);
        EXPECT_EQ(get.requestType(), 0);
        EXPECT_EQ(set.requestType(), 0);
        if (r.command == 50) {
            EXPECT_EQ(get.requestAction(), 5);
            EXPECT_EQ(get.payload, "");
            EXPECT_EQ(set.requestAction(), 4);
            // Compared as JSON, so key order is free here. The two keyed tasks have become one
            // record: the NTP and LoRa data sit side by side, and gps, compatibility and the type
            // NET_TIMING are added.
            EXPECT_EQ(nlohmann::json::parse(set.payload),
                nlohmann::json::parse(
                    R"({"compatibility":{"supportLoraInfo":false},"enable":true,"gps":{"enable":false},"lora":{"address":3,"channel":7,"enable":false,"groupId":"g","mode":"MASTER"},"ntp":{"enable":true,"server":"ntp.example.invalid"},"source":)"
                    + kSource + R"(,"type":"NET_TIMING"})"))
                << set.payload;
            // The reply in the keyed shape: NTP first, then LoRa, each with its settings.
            EXPECT_EQ(m_host.at(before).code, 0);
            const nlohmann::json reply = nlohmann::json::parse(m_host.at(before).text);
            EXPECT_EQ(reply["source"], nlohmann::json::parse(kSource));
            ASSERT_EQ(reply["taskArray"].size(), 2u);
            EXPECT_EQ(reply["taskArray"][0]["type"], "NTP_CONFIG");
            EXPECT_EQ(reply["taskArray"][0]["status"], 1);
            EXPECT_EQ(reply["taskArray"][0]["data"]["server"], "ntp.example.invalid");
            EXPECT_EQ(reply["taskArray"][1]["type"], "LORA_SYNC");
            EXPECT_EQ(reply["taskArray"][1]["data"]["channel"], 7);
        } else {
            EXPECT_EQ(get.requestAction(), 0);
            // One keyed request asks for both settings, NTP first, each with orderId -1. The
            // comparison is exact, so the order of the tasks is part of the check.
            EXPECT_EQ(get.payload,
                R"({"source":)" + kSource
                    + R"(,"taskArray":[{"action":5,"orderId":-1,"type":"NTP_CONFIG"},{"action":5,"orderId":-1,"type":"LORA_SYNC"}]})");
            // The value of TimingInfo goes out byte for byte, including the regulation object that
            // command 50 leaves out.
            EXPECT_EQ(set.payload, settings);
            // Passed on as the terminal sent it.
            EXPECT_EQ(m_host.at(before).code, 0);
            EXPECT_EQ(nlohmann::json::parse(m_host.at(before).text)["taskArray"].size(), 2u);
        }
        EXPECT_EQ(m_host.at(before + 1).code, 0);
    }
}

TEST_F(KeyedOperations, ARefusedTimingCommandGivesBothTasksTheTerminalsCode)
{
    // 1.2.0 lies below 1.4.1, so the calls in this test take command 50 and its replies have to be
    // turned into the keyed shape.
    DataManager::getInstance().setStringWithSN(
        m_sn, TarsicFieldName::firmwareInfo, R"({"mainVersion":"1.2.0"})");
    m_sim.setScript(
        [](const SimFrame& req) { return testsupport::SimAnswer::reply(req, 7, "busy"); });
    zlGetNetTimingInfoAsync(opcases::withSn(R"({"sn":"@SN@"})", m_sn).c_str(), &hostCallback);
    ASSERT_TRUE(m_host.waitFor(1, 3s));
    EXPECT_EQ(m_host.at(0).code, 7);
    // The refusal is spread over both tasks, each with status 2 and errorCode 7, where a success
    // has status 1. The terminal's own text "busy" does not reach the host.
    EXPECT_EQ(m_host.at(0).text,
        R"({"source":)" + kSource
            + R"(,"taskArray":[{"action":5,"errorCode":7,"status":2,"type":"NTP_CONFIG"},{"action":5,"errorCode":7,"status":2,"type":"LORA_SYNC"}]})");
    // A timing reply that is not the timing record is a JSON failure.
    m_sim.setScript(
        [](const SimFrame& req) { return testsupport::SimAnswer::reply(req, 0, "[1]"); });
    zlGetNetTimingInfoAsync(opcases::withSn(R"({"sn":"@SN@"})", m_sn).c_str(), &hostCallback);
    ASSERT_TRUE(m_host.waitFor(2, 3s));
    // "[1]" parses without error, so the 16 comes from reading timing fields out of an array.
    EXPECT_EQ(m_host.at(1).code, 16);
}

TEST_F(KeyedOperations, ExportedNamesAreExactlyThoseOfTheCatalogue)
{
    // The lookup goes by exact spelling, and the names are not uniform:
    // zlgetPolicyBrightnessFor0x99Async has to be present, while the same name with a capital G is
    // in the list of absent ones. Correcting such a spelling would break hosts that look it up.
    for (const char* present :
        {"zlGetModuleInfoAsync", "zlSetWifiApStationSwitchAsyncW", "zlSetScreenShotAsyncW",
            "setScreenShot", "getDisplayInfo", "getRotation", "setTimeAndZone", "getNetTimingInfo",
            "zlSetNetTimingInfoAsyncW", "zlgetPolicyBrightnessFor0x99Async",
            "zlsetManualBrightnessFor0x99AsyncW", "zlGetVolumeFor0x99AsyncW", "getPowerInfoPolicy",
            "setRelayPowerStatus", "GetScreenPowerManual0x99", "GetScreenPowerPolicyFor0x99",
            "zlsetScreenPowerPolicy0x99Async", "setScreenPowerPolicy0x99", "getSupportSensorInfo",
            "zlSetSupportSensorInfoAsyncW"})
        EXPECT_NE(exported(present), nullptr) << present;
    // Some of these have a relative that does exist, such as zlSetScreenShotAsync, whose W twin is
    // exported. zlgetManualBrightnessFor0x99Async exists as a static class member only, which is
    // why callStatic handles it.
    for (const char* absent : {"zlSetScreenShotAsync", "zlgetManualBrightnessFor0x99Async",
             "zlgetManualBrightnessFor0x99AsyncW", "getManualBrightnessFor0x99", "getVolumeFor0x99",
             "getModuleInfo", "setWifiApStationSwitch", "getNetworkCheck", "zlGetNetworkCheckAsync",
             "zlVPNManagerFor0x99Async", "getPolicyBrightnessFor0x99",
             "zlGetPolicyBrightnessFor0x99Async", "zlGetTimingRebootAsync",
             "zlGetAudioPlayPolicyAsync", "zlGetSolidPowerStatusAsync", "getSolidPowerStatus",
             "zlSetScreenPowerPolicyFor0x99Async", "zlSetScreenPowerManual0x99Async"})
        EXPECT_EQ(exported(absent), nullptr) << absent;
}

// The blocking forms of the keyed rows that have one: both callback types, one answer on the
// caller's thread.
TEST_F(KeyedOperations, BlockingFormsAnswerOnceOnTheCallersThread)
{
    m_sim.setKeyedAnswer("ROTATION", KeyedAnswer::task(0, R"({"rotationValue":90})"));
    m_sim.setKeyedAnswer("MODE_POWER", KeyedAnswer::task(0, R"({"mode":"AUTO"})"));
    const std::string sn = opcases::withSn(R"({"sn":"@SN@"})", m_sn);
    // There is no wait after the call: the count is checked at once, so the answer must have been
    // delivered before the function returned.
    getRotation(sn.c_str(), &hostCallback);
    ASSERT_EQ(m_host.count(), 1u);
    EXPECT_EQ(m_host.at(0).text, R"({"rotationValue":90})");
    // The second call passes the recorder's own callback type, where the first used the plain host
    // function. It also shows a set dropping the reply's data: the terminal sends a mode, the host
    // gets an empty text.
    setPowerMode(opcases::withSn(R"({"sn":"@SN@","taskInfo":{"mode":"AUTO"}})", m_sn).c_str(),
        m_host.callback());
    ASSERT_EQ(m_host.count(), 2u);
    EXPECT_EQ(m_host.at(1).code, 0);
    EXPECT_EQ(m_host.at(1).text, "");
    // The recorder notes the thread each callback ran on; an answer delivered from a receiving
    // thread would differ from the test's own.
    for (const testsupport::RecordedAnswer& a : m_host.all())
        EXPECT_EQ(a.thread, std::this_thread::get_id());
}

TEST_F(KeyedOperations, AnEmptyCallbackRunsNothing)
{
    // Calls the module directly instead of through call(), which would always supply a working
    // callback. Each request is otherwise valid and the terminal is logged in, so the missing
    // callback alone has to keep the frame from being sent.
    for (const Case& c : m_cases)
        EXPECT_NO_THROW(c.call(*m_modules, opcases::withSn(c.request, m_sn), nullptr));
    optests::expectNothingSent(m_sim);
}

} // namespace
