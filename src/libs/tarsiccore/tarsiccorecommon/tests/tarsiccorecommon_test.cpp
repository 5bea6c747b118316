/*
 * Checks the guarded request runner, the terminal state table and the source record without
 * starting the SDK. Handlers that throw are passed to TarsicCoreCommon::request, a
 * CallbackRecorder collects what the host would hear, and the program log is read back to see what
 * was written and which secrets stayed out. The table and the source are shared by the whole
 * process, so the tests on them depend on what ran earlier in it.
 */
#include "tarsiccorecommon/tarsiccorecommon.h"

#include "callbackrecorder.h"
#include "casename.h"
#include "programlog.h"
#include "spdlogger/spdlogger.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <new>
#include <stdexcept>

using testsupport::CallbackRecorder;

namespace {

const std::string& logFile()
{
    return testsupport::programLog("core.log");
}

std::string logText()
{
    return testsupport::logTextOf(logFile());
}

// An exception with an empty text must still give the host something to read, which is "Unknown
// exception".
struct EmptyWhat : std::exception {
    const char* what() const noexcept override { return ""; }
};

struct GuardCase {
    const char* name;
    std::function<void()> thrower;
    // False when the exception is only logged; code and both texts are then not looked at.
    bool answered;
    unsigned short code;
    std::string text; // empty: the text is checked by prefix below
    std::string textPrefix;
};

class GuardedRunner : public ::testing::TestWithParam<GuardCase> { };

TEST_P(GuardedRunner, ExceptionBecomesOneAnswer)
{
    logFile();
    const GuardCase& c = GetParam();
    CallbackRecorder rec;
    // The handler ignores its callback, so an answer can only come from the guard.
    TarsicCoreCommon::request([&](const std::string&, ResultCallback) { c.thrower(); },
        R"({"sn":"A","password":"pw-in-request"})", rec.callback());
    if (!c.answered) {
        EXPECT_EQ(rec.count(), 0u);
        return;
    }
    ASSERT_EQ(rec.count(), 1u);
    EXPECT_EQ(rec.at(0).code, c.code);
    if (!c.text.empty())
        EXPECT_EQ(rec.at(0).text, c.text);
    else
        EXPECT_EQ(rec.at(0).text.rfind(c.textPrefix, 0), 0u) << rec.at(0).text;
    EXPECT_EQ(rec.at(0).thread, std::this_thread::get_id());
    // The request text reaches the log with its password masked.
    EXPECT_EQ(logText().find("pw-in-request"), std::string::npos);
}

// Code 16 covers the JSON exceptions and "bad allocation", code 1 the other standard exceptions. A
// runtime_error that merely says "bad allocation" also gets 16, so the text decides there and not
// the type. The rows with a prefix have library texts that go on with details such as a position
// or a size. The thrown integer gets no answer at all.
INSTANTIATE_TEST_SUITE_P(Cases, GuardedRunner,
    ::testing::Values(GuardCase {"jsonParse",
                          [] { [[maybe_unused]] const auto j = nlohmann::json::parse("{oops"); },
                          true, 16, "", "[json.exception.parse_error.101]"},
        GuardCase {"jsonType", [] { (void)nlohmann::json(1).get<std::string>(); }, true, 16,
            "[json.exception.type_error.302] type must be string, but is number", ""},
        GuardCase {"badAlloc", [] { throw std::bad_alloc(); }, true, 16, "bad allocation", ""},
        GuardCase {"badAllocationText", [] { throw std::runtime_error("bad allocation"); }, true,
            16, "bad allocation", ""},
        GuardCase {"runtimeError", [] { throw std::runtime_error("disk on fire"); }, true, 1,
            "disk on fire", ""},
        GuardCase {"outOfRange", [] { (void)std::vector<int>().at(3); }, true, 1, "",
            "vector::_M_range_check"},
        GuardCase {"emptyWhat", [] { throw EmptyWhat(); }, true, 1, "Unknown exception", ""},
        GuardCase {"integer", [] { throw 42; }, false, 0, "", ""}),
    testsupport::caseName);

// A request cut short inside its password: the library's error quotes what it read last. The
// host gets the library's text whole; the log keeps the password out.
TEST(TarsicCoreCommon, AParseErrorInsideASecretKeepsTheSecretOutOfTheLog)
{
    logFile();
    const std::string request = R"({"sn":"A","password":"s3cretPROBE)";
    CallbackRecorder rec;
    TarsicCoreCommon::request(
        [](const std::string& data, ResultCallback) {
            [[maybe_unused]] const auto j = nlohmann::json::parse(data);
        },
        request, rec.callback());
    ASSERT_EQ(rec.count(), 1u);
    EXPECT_EQ(rec.at(0).code, 16);
    EXPECT_NE(rec.at(0).text.find("last read: '\"s3cretPROBE'"), std::string::npos)
        << rec.at(0).text;
    const std::string log = logText();
    // Finding the error line first shows that the failure was logged, so the search for the secret
    // does not pass merely because the log is empty. That search uses the shorter "s3cret", which
    // would also find a password cut off part-way.
    EXPECT_NE(log.find("json::exception [json.exception.parse_error.101]"), std::string::npos);
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
}

TEST(TarsicCoreCommon, EmptyCallbackRunsNothingAndThrowsTheTextOf65285)
{
    logFile();
    bool ran = false;
    try {
        TarsicCoreCommon::request(
            [&](const std::string&, ResultCallback) { ran = true; }, "{}", nullptr);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "callback is null");
    }
    EXPECT_FALSE(ran);
    EXPECT_NE(logText().find("CALLBACK_IS_NULL, err: callback is null"), std::string::npos);
}

TEST(TarsicCoreCommon, EmptyHandlerAnswersOneAndAnAnsweredHandlerThatThrowsAnswersTwice)
{
    CallbackRecorder empty;
    // A null handler becomes an empty std::function. Calling it throws std::bad_function_call
    // inside the guard, so the host gets code 1 with that exception's text.
    TarsicCoreCommon::request(nullptr, "{}", empty.callback());
    ASSERT_EQ(empty.count(), 1u);
    EXPECT_EQ(empty.at(0).code, 1);
    EXPECT_EQ(empty.at(0).text, "bad_function_call");

    CallbackRecorder twice;
    // The guard does not track whether the handler has already answered: the host hears 0 with
    // "payload" and then 1 with "after". A handler that may throw after answering therefore causes
    // a second answer.
    TarsicCoreCommon::request(
        [](const std::string& data, ResultCallback cb) {
            cb(0, data.c_str());
            throw std::runtime_error("after");
        },
        "payload", twice.callback());
    ASSERT_EQ(twice.count(), 2u);
    EXPECT_EQ(twice.at(0).text, "payload");
    EXPECT_EQ(twice.at(1).code, 1);
    EXPECT_EQ(twice.at(1).text, "after");
}

TEST(TarsicCoreCommon, HandlerGetsTheDataAndItsOwnCopyOfTheCallback)
{
    CallbackRecorder rec;
    // Holds the handler's callback beyond the call, as an operation that answers later would.
    ResultCallback kept;
    TarsicCoreCommon::request(
        [&](const std::string& data, ResultCallback cb) {
            EXPECT_EQ(data, "in");
            kept = cb;
        },
        "in", rec.callback());
    EXPECT_EQ(rec.count(), 0u);
    kept(5, "later"); // an answer that comes after request returned
    ASSERT_EQ(rec.count(), 1u);
    EXPECT_EQ(rec.at(0).code, 5);
}

TEST(TarsicCoreCommon, TerminalStatesPerChannel)
{
    // The table belongs to the whole process, so the test uses a serial number of its own.
    const std::string sn = "STATES-" + std::to_string(::getpid());
    TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_SYSSET, LoginedBySelf);
    // A copy is a snapshot: operator[] on it cannot add entries to the live table, and it has to
    // be taken again after the next change.
    auto table = TarsicCoreCommon::copyTerminalStates();
    EXPECT_EQ(
        table[sn], (std::map<EnTerminalTcpMode, TerminalState> {{TCP_MODE_SYSSET, LoginedBySelf}}));
    TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_COMMAND, IsConnectedButUnLogined);
    table = TarsicCoreCommon::copyTerminalStates();
    // Setting a second channel must leave the first as it was.
    EXPECT_EQ(table[sn],
        (std::map<EnTerminalTcpMode, TerminalState> {
            {TCP_MODE_COMMAND, IsConnectedButUnLogined}, {TCP_MODE_SYSSET, LoginedBySelf}}));

    const std::string unknown = sn + "-unknown";
    // This lookup has to come before the lock below, since terminalState takes the same
    // non-recursive mutex and would block for ever. It also creates the entry that the live table
    // is then checked for.
    EXPECT_EQ(TarsicCoreCommon::terminalState(unknown, TCP_MODE_SYSSET), NotConnected);
    std::lock_guard<std::mutex> lock(TarsicCoreCommon::terminalStatesMutex());
    // Read through count() and at(), which insert nothing, so the entry found must have been left
    // by the lookup above.
    const auto& live = TarsicCoreCommon::getTerminalStates();
    ASSERT_EQ(live.count(unknown), 1u);
    EXPECT_EQ(live.at(unknown).at(TCP_MODE_SYSSET), NotConnected);
}

// The zeros hold only while nothing in this process has called setSource before.
TEST(TarsicCoreCommon, SourceStartsAtZeroAndIsSetWhole)
{
    EXPECT_EQ(TarsicCoreCommon::getSource().type, 0);
    EXPECT_EQ(TarsicCoreCommon::getSource().platform, 0);
    TarsicCoreCommon::setSource(ENUM_TYPE_PLENTA, PLATFORM_TYPE_SDK);
    EXPECT_EQ(TarsicCoreCommon::getSource().type, 1);
    EXPECT_EQ(TarsicCoreCommon::getSource().platform, 2);
    nlohmann::json j;
    ns::to_json(j, TarsicCoreCommon::getSource());
    EXPECT_EQ(j.dump(), R"({"platform":2,"type":1})");
}

} // namespace
