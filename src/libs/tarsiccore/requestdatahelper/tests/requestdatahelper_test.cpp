/*
 * Checks the requests the helper builds and the answer it makes of each reply. Most tests use a
 * scripted requester that answers inside the call, so its code and text are set first and the
 * recorder is read straight afterwards. One test holds the callback back until the helper is gone,
 * and the last runs over TcpHelper against a simulated terminal. The source and the terminal state
 * set through TarsicCoreCommon are shared beyond a single test, so the tests that change them set
 * them again at their end.
 */
#include "requestdatahelper/requestdatahelper.h"

#include "datamanager/datamanager.h"
#include "records/keyedcommand/keyedcommandrecords.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"

#include "callbackrecorder.h"
#include "casename.h"
#include "terminalsimulator.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;

namespace ns {
// A module-shaped reply record for getDataValue: task items with errorCode and data.
struct TestData {
    int value = 0;
};
inline void to_json(nlohmann::json& j, const TestData& d)
{
    // The name is one character of three UTF-8 bytes, to show that it is written unescaped. It
    // stands after value here but comes first in the output, because the JSON library sorts keys.
    j = nlohmann::json {{"value", d.value}, {"name", "\xE4\xBA\xAE"}};
}
// Filled by position, as in {65541, {7}}, so the order of the members matters.
struct TestTask {
    int errorCode = 0;
    TestData data;
};
// getDataValue is a template that asks only for taskArray and, in its items, errorCode and data;
// no base class or JSON reader is needed.
struct TestReply {
    std::vector<TestTask> taskArray;
};
// A module-shaped write request.
struct TestWrite {
    std::string key;
};
inline void to_json(nlohmann::json& j, const TestWrite& w)
{
    j = nlohmann::json {{"source", {{"platform", 2}, {"type", 0}}},
        {"taskArray", {{{"action", 4}, {"orderId", -1}, {"type", w.key}}}}};
}
} // namespace ns

namespace {

// Answers every request from a script, on the caller's thread, and records what it got.
class ScriptedRequester : public ITarsicRequester {
public:
    // Stores the request before answering, so sent is already complete when the callback runs.
    void request(const TarsicRequestData& record, ResultCallback callback) override
    {
        sent.push_back(record);
        if (callback)
            callback(code, text.c_str());
    }
    // The script stays in force until a test changes it, so several requests in a row get the same
    // answer.
    unsigned short code = 0;
    std::string text;
    std::vector<TarsicRequestData> sent;
};

class KeyedHelper : public ::testing::Test {
protected:
    // Must be declared before helper, which is constructed with a reference to it; members are
    // built in this order and destroyed in reverse.
    ScriptedRequester requester;
    RequestDataHelper helper {requester, DataManager::getInstance()};
};

TEST_F(KeyedHelper, ReadRequestIsCompactSortedAndCarriesNoOperationCode)
{
    // A platform of 1 must show up as "platform":1 in the body, which proves that the source is
    // read when the request is built.
    TarsicCoreCommon::setSource(ENUM_TYPE_SDK, static_cast<EnumPlatFormType>(1));
    requester.text = R"({"taskArray":[{"action":5,"errorCode":0,"type":"K"}]})";
    CallbackRecorder rec;
    helper.getFor0x99("SN9", "MANUAL_BRIGHTNESS", rec.callback());
    ASSERT_EQ(requester.sent.size(), 1u);
    const TarsicRequestData& r = requester.sent[0];
    // Comparing the whole text pins the absence of blanks and the key order action, orderId, type,
    // although the helper fills the task in another order.
    EXPECT_EQ(r.data,
        R"({"source":{"platform":1,"type":0},"taskArray":[{"action":5,"orderId":-1,"type":"MANUAL_BRIGHTNESS"}]})");
    EXPECT_EQ(r.what, 153);
    EXPECT_EQ(r.type, 0);
    EXPECT_EQ(r.action, 0);
    EXPECT_EQ(r.param, 0);
    EXPECT_EQ(r.sn, "SN9");
    EXPECT_EQ(r.ip, "");
    EXPECT_EQ(r.tcpMode, TCP_MODE_COMMAND);
    TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
}

// One answer of the requester and what a read and a write must each make of it. When prefix is
// set, both texts only have to begin with it and readText and writeText are not compared, so the
// tests do not depend on the full wording of the library's message.
struct ReplyCase {
    const char* name;
    unsigned short code; // the requester's code
    std::string text; // the requester's text
    unsigned short readCode;
    std::string readText; // "" with readTextPrefix for parser messages
    unsigned short writeCode;
    std::string writeText;
    std::string prefix;
};

class KeyedReplies : public KeyedHelper, public ::testing::WithParamInterface<ReplyCase> { };

TEST_P(KeyedReplies, ReadAndWriteAnswer)
{
    const ReplyCase& c = GetParam();
    requester.code = c.code;
    requester.text = c.text;
    CallbackRecorder read;
    helper.getFor0x99("SN1", "KEY", read.callback());
    CallbackRecorder write;
    // The write gets the same scripted reply as the read, so any difference between the two
    // answers comes from the helper.
    helper.setFor0x99("SN1", ns::TestWrite {"KEY"}, write.callback());
    ASSERT_EQ(read.count(), 1u);
    ASSERT_EQ(write.count(), 1u);
    EXPECT_EQ(read.at(0).code, c.readCode);
    EXPECT_EQ(write.at(0).code, c.writeCode);
    if (c.prefix.empty()) {
        EXPECT_EQ(read.at(0).text, c.readText);
        EXPECT_EQ(write.at(0).text, c.writeText);
    } else {
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // "begins with prefix".
        EXPECT_EQ(read.at(0).text.rfind(c.prefix, 0), 0u) << read.at(0).text;
        EXPECT_EQ(write.at(0).text.rfind(c.prefix, 0), 0u) << write.at(0).text;
    }
}

const std::string twoTasks
    = R"({"currentTime":"t","taskArray":[{"action":5,"errorCode":0,"type":"K"},{"action":5,"errorCode":3,"type":"K"}]})";
// The counterpart of twoTasks: codes 0 then 3 must answer 0, and 12 then 0 must answer 12. Taking
// the last code, or the first that is not zero, would fail on at least one of them.
const std::string failedFirst
    = R"({"taskArray":[{"action":4,"errorCode":12,"type":"K"},{"action":4,"errorCode":0,"type":"K"}]})";
// 65541 is 65536 + 5, so only the 5 survives in a 16-bit code.
const std::string wide = R"({"taskArray":[{"action":5,"errorCode":65541,"type":"K"}]})";
// A readable document with no task, unlike {} in the cases below, which lacks the array altogether
// and answers 16 instead of 65379.
const std::string empty = R"({"currentTime":"t","taskArray":[]})";

// The text decides before the code does: 7 with a document answers the first task's 0, while 7
// with "busy" stays 7. With code 0, unreadable text becomes 16, as parse_error 101 for garbage or
// an empty text and as type_error 302 for {}.
INSTANTIATE_TEST_SUITE_P(Cases, KeyedReplies,
    ::testing::Values(ReplyCase {"firstTaskWins", 0, twoTasks, 0, twoTasks, 0, "", ""},
        ReplyCase {"firstTaskErrorCode", 0, failedFirst, 12, failedFirst, 12, "", ""},
        ReplyCase {"errorCodeLow16Bits", 0, wide, 5, wide, 5, "", ""},
        // The requester's code is not consulted when the text is a reply document.
        ReplyCase {"documentBeatsCode", 7, twoTasks, 0, twoTasks, 0, "", ""},
        ReplyCase {"emptyTaskArray", 0, empty, 65379, "callback data is error", 65379,
            "callback data is error", ""},
        ReplyCase {
            "notLogined", 65350, "not logined", 65350, "not logined", 65350, "not logined", ""},
        ReplyCase {"notConnected", 65349, "tcp not connected", 65349, "tcp not connected", 65349,
            "tcp not connected", ""},
        ReplyCase {"connectionLost", 65300, "RemoteHostClosedError", 65300, "RemoteHostClosedError",
            65300, "RemoteHostClosedError", ""},
        ReplyCase {"terminalCodeWithoutDocument", 7, "busy", 7, "busy", 7, "busy", ""},
        ReplyCase {"garbageWithCodeZero", 0, "garbage", 16, "", 16, "",
            "[json.exception.parse_error.101]"},
        ReplyCase {"emptyPayload", 0, "", 16, "", 16, "", "[json.exception.parse_error.101]"},
        ReplyCase {"noTaskArray", 0, "{}", 16, "", 16, "", "[json.exception.type_error.302]"}),
    testsupport::caseName);

TEST_F(KeyedHelper, WriteSendsTheModuleRecordUnchangedAndAnswersAnEmptyText)
{
    requester.text = twoTasks;
    CallbackRecorder rec;
    helper.setFor0x99("SN1", ns::TestWrite {"POLICY_VOLUME"}, rec.callback());
    ASSERT_EQ(requester.sent.size(), 1u);
    // The 2 comes from the record's own to_json, so a helper that put in the current source would
    // not go unnoticed.
    EXPECT_EQ(requester.sent[0].data,
        R"({"source":{"platform":2,"type":0},"taskArray":[{"action":4,"orderId":-1,"type":"POLICY_VOLUME"}]})");
    EXPECT_EQ(requester.sent[0].what, 153);
    EXPECT_EQ(requester.sent[0].action, 0);
    ASSERT_EQ(rec.count(), 1u);
    EXPECT_EQ(rec.at(0).code, 0);
    EXPECT_EQ(rec.at(0).text, "");
}

TEST_F(KeyedHelper, DataValueAnswersTheFirstTaskData)
{
    ns::TestReply reply;
    // The items differ in both code and data, so the expected 5 and 7 can only come from the
    // first.
    reply.taskArray.push_back({65541, {7}});
    reply.taskArray.push_back({0, {8}});
    CallbackRecorder rec;
    helper.getDataValue(reply, rec.callback());
    ASSERT_EQ(rec.count(), 1u);
    EXPECT_EQ(rec.at(0).code, 5);
    EXPECT_EQ(rec.at(0).text, "{\"name\":\"\xE4\xBA\xAE\",\"value\":7}");
    CallbackRecorder none;
    helper.getDataValue(ns::TestReply {}, none.callback());
    EXPECT_EQ(none.at(0).code, 65379);
    EXPECT_EQ(none.at(0).text, "callback data is error");
    // Neither the filled nor the empty reply may cause a request.
    EXPECT_TRUE(requester.sent.empty());
}

TEST_F(KeyedHelper, ALateReplyStillReachesTheCallbackAfterTheHelperIsGone)
{
    struct Holding : ITarsicRequester {
        // Keeps the callback instead of calling it, so that the test decides when the reply
        // arrives.
        void request(const TarsicRequestData&, ResultCallback cb) override { held = cb; }
        ResultCallback held;
    } holding;
    CallbackRecorder rec;
    {
        // The inner block destroys the helper while its request is still open.
        RequestDataHelper shortLived(holding, DataManager::getInstance());
        shortLived.getFor0x99("SN1", "KEY", rec.callback());
    }
    holding.held(0, twoTasks.c_str());
    ASSERT_EQ(rec.count(), 1u);
    EXPECT_EQ(rec.at(0).code, 0);
}

// Through the gated requester, the transport and the simulator, as a module operation runs.
TEST(KeyedHelperEndToEnd, TerminalErrorCodeAndRefusalReachTheHost)
{
    // Port 0 lets the system pick a free port, which the lookup below reads back through
    // sim.port().
    testsupport::TerminalSimulator sim({"127.0.0.1", 0});
    sim.setScript([](const testsupport::SimFrame& req) {
        return testsupport::SimAnswer::reply(req, 0,
            R"({"currentTime":"x","taskArray":[{"action":5,"errorCode":12,"orderId":-1,"status":0,"type":"ROTATION"}]})");
    });
    TcpHelperOptions options;
    // An hour puts the heartbeat well beyond the length of the test, whose request counts are
    // exact.
    options.heartbeatInterval = 1h;
    // Sends every serial number to the simulator. It captures sim by reference, so sim is declared
    // before the requester and outlives it.
    options.lookup = [&](const std::string&) {
        StoredTerminal t;
        t.ip = "127.0.0.1";
        t.tcpPort = sim.port();
        return t;
    };
    TarsicRequester requester(std::make_unique<TcpHelper>(options));
    RequestDataHelper helper(requester, DataManager::getInstance());
    // The process ID keeps serial numbers apart between test processes running at the same time.
    const std::string sn = "KEYED-" + std::to_string(::getpid());
    // TarsicCoreCommon::request hands its data argument to the operation, so the serial number
    // travels as the data here.
    auto operation = [&](const std::string& data, ResultCallback cb) {
        helper.getFor0x99(data, "ROTATION", std::move(cb));
    };

    // Not logged in: the refusal reaches the host with its own code, nothing is sent.
    CallbackRecorder refused;
    TarsicCoreCommon::request(operation, sn, refused.callback());
    ASSERT_EQ(refused.count(), 1u);
    EXPECT_EQ(refused.at(0).code, 65350);
    EXPECT_EQ(refused.at(0).text, "not logined");

    CallbackRecorder conn;
    requester.request(TarsicRequestData(WHAT_CONNECT, sn, ""), conn.callback());
    ASSERT_TRUE(conn.waitFor(1, 3s));
    // No login is exchanged with the simulator; the state is set by hand once the connection
    // stands.
    TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_COMMAND, LoginedBySelf);
    CallbackRecorder read;
    TarsicCoreCommon::request(operation, sn, read.callback());
    ASSERT_TRUE(read.waitFor(1, 3s));
    EXPECT_EQ(read.at(0).code, 12);
    EXPECT_NE(read.at(0).text.find("\"ROTATION\""), std::string::npos);
    // Only the read is counted: the refused call sent nothing, and the connect does not appear
    // among the requests.
    ASSERT_EQ(sim.requests().size(), 1u);
    EXPECT_EQ(sim.requests()[0].what, 153);
    EXPECT_EQ(sim.requests()[0].arg2, 0u);

    // The connection goes while a read waits: the host hears 65300, not a parse failure.
    sim.setStalled(true);
    CallbackRecorder lost;
    TarsicCoreCommon::request(operation, sn, lost.callback());
    // Closing before the read has arrived would not test a loss during the wait, so the second
    // request must be seen first.
    ASSERT_TRUE(sim.waitForRequests(2, 3s));
    sim.closeConnections();
    ASSERT_TRUE(lost.waitFor(1, 3s));
    EXPECT_EQ(lost.at(0).code, 65300);
    // Takes back the login state set by hand above.
    TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_COMMAND, NotConnected);
}

} // namespace
