// The blocking exports answer as the comments of exporttarsiccore.h say: a table of one function
// of each kind of comment (one answer, several, "returns at once, answers later", the local
// store's), called through the C functions against simulated terminals. Each row's comment is
// read from the header itself, so a comment that says another count of answers or another
// thread than the function gives fails its row.

#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"

#include "tcp/encswhat.h"

#include "netns.h"
#include "tempdir.h"
#include "terminalfleet.h"
#include "terminalsimulator.h"
#include "testhooks.h"
#include "waituntil.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

const char* const kSerial = "BLOCKSN1";
const char* const kTerminal = "127.0.63.1";

// The comment above each declaration of the blocking header, by function name.
std::map<std::string, std::string> headerComments()
{
    const char* source = std::getenv("TARSIC_SOURCE_DIR");
    std::ifstream in(
        std::string(source ? source : ".") + "/src/libs/tarsiccore/exporttarsiccore.h");
    std::map<std::string, std::string> comments;
    const std::regex declaration(R"(^TARSIC_EXPORT [^(]*?\b(\w+)\()");
    const std::regex comment(R"(^/\* (.*) \*/$)");
    std::string line, previous;
    while (std::getline(in, line)) {
        std::smatch name, text;
        if (std::regex_search(line, name, declaration) && std::regex_match(previous, text, comment))
            comments[name[1]] = text[1];
        previous = line;
    }
    return comments;
}

// What a comment promises.
enum class Kind { One, Several, Later };

bool kindOf(const std::string& comment, Kind& kind)
{
    const std::string before = "on the caller's thread before it returns";
    if (comment.rfind("One answer, " + before, 0) == 0)
        kind = Kind::One;
    else if (comment.rfind("Several answers, " + before, 0) == 0)
        kind = Kind::Several;
    else if (comment.rfind("Returns at once, answers later", 0) == 0)
        kind = Kind::Later;
    else
        return false;
    return true;
}

// The answers of one row: on which thread, and whether its call had returned.
struct Answer {
    unsigned short code;
    bool callerThread;
    bool afterReturn;
};
struct Row {
    std::mutex mutex;
    std::vector<Answer> answers;
    std::thread::id caller;
    std::atomic<bool> returned {false};

    std::vector<Answer> taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return answers;
    }
};
Row g_rows[8];
template <int N> void answer(unsigned short code, const char*)
{
    Row& row = g_rows[N];
    std::lock_guard<std::mutex> lock(row.mutex);
    row.answers.push_back({code, std::this_thread::get_id() == row.caller, row.returned.load()});
}

struct Case {
    const char* function;
    std::function<void()> call;
    Row& row;
};

std::string withSerial(nlohmann::json request)
{
    request["sn"] = kSerial;
    return request.dump();
}

} // namespace

TEST(BlockingAnswers, EachBlockingFunctionAnswersAsItsCommentSays)
{
    TARSIC_RUN_IN_NETNS();
    const std::map<std::string, std::string> comments = headerComments();
    ASSERT_FALSE(comments.empty()) << "exporttarsiccore.h not read (TARSIC_SOURCE_DIR)";

    // Two terminals for the searches, one at kTerminal that takes the log-in and every read.
    testsupport::PeerNamespace peer;
    testsupport::TerminalFleet fleet(peer, "bk", "10.206.1", 2, [](int i, const std::string&) {
        return R"({"sn":"FLEET)" + std::to_string(i) + R"(","tcpPort":16603})";
    });
    ASSERT_TRUE(fleet.ok()) << fleet.error();
    testsupport::TerminalSimulator terminal(
        testsupport::TerminalSimulator::Options {kTerminal, 16603});
    terminal.setScript([](const testsupport::SimFrame& request) {
        if (request.what == WHAT_LOGIN)
            return testsupport::SimAnswer::reply(request, 0,
                R"({"logined":true,"username":"admin","validation":true,"validition":true})");
        if (request.what == WHAT_VOLUME)
            return testsupport::SimAnswer::reply(request, 0, R"({"ratio":60.0})");
        return testsupport::SimAnswer::reply(request, 0, "{}");
    });
    ::setenv("TARSIC_ADAPTERS", fleet.adapter().c_str(), 1);
    // The waits of the functions that wait for further answers (the log-in's next event, the
    // search window) end sooner; what and where they answer stays.
    testhooks::setTimeoutOverride(1500);
    testsupport::TempDir dir;
    ASSERT_EQ(zlInit((dir.path() + "/sdk").c_str(), ""), 0);

    const std::string login = withSerial(
        {{"ip", kTerminal}, {"username", "admin"}, {"password", "x"}, {"loginType", 0}});
    const std::string address = fleet.address(0);
    const std::vector<Case> table = {
        {"ping", [] { ping(&answer<0>); }, g_rows[0]},
        {"loginTerminal", [&] { loginTerminal(login.c_str(), &answer<1>); }, g_rows[1]},
        {"getVolume", [] { getVolume(withSerial({}).c_str(), &answer<2>); }, g_rows[2]},
        {"getTerminalInfo",
            [] {
                getTerminalInfo(withSerial({{"type", "getSystemInfo"}}).c_str(), &answer<3>);
            },
            g_rows[3]},
        {"serchTerminal", [] { serchTerminal(&answer<4>); }, g_rows[4]},
        {"SerchAppointIp", [&] { SerchAppointIp(address.c_str(), &answer<5>); }, g_rows[5]},
        {"deletePlayList",
            [] {
                deletePlayList(withSerial({{"playListName", "list"}}).c_str(), &answer<6>);
            },
            g_rows[6]},
        {"disconnectFromTerminal",
            [] {
                disconnectFromTerminal(withSerial({{"loginType", 0}}).c_str(), &answer<7>);
            },
            g_rows[7]},
    };

    std::map<const Row*, Kind> kinds;
    for (const Case& c : table) {
        SCOPED_TRACE(c.function);
        const auto comment = comments.find(c.function);
        ASSERT_NE(comment, comments.end()) << "no comment in exporttarsiccore.h";
        Kind kind;
        ASSERT_TRUE(kindOf(comment->second, kind)) << comment->second;
        kinds[&c.row] = kind;
        c.row.caller = std::this_thread::get_id();
        const auto start = std::chrono::steady_clock::now();
        c.call();
        c.row.returned = true;
        const auto took = std::chrono::steady_clock::now() - start;
        if (kind == Kind::Later) {
            EXPECT_LT(took, 1s) << comment->second;
            EXPECT_TRUE(testsupport::waitUntil([&] { return !c.row.taken().empty(); }, 10s))
                << "no answer after the return: " << comment->second;
        } else {
            EXPECT_FALSE(c.row.taken().empty())
                << "no answer before the return: " << comment->second;
        }
    }
    // Only now, after every row ran, a late answer of an earlier row shows too.
    for (const Case& c : table) {
        SCOPED_TRACE(c.function);
        const std::vector<Answer> answers = c.row.taken();
        const Kind kind = kinds[&c.row];
        if (kind == Kind::One)
            EXPECT_EQ(answers.size(), 1u);
        for (const Answer& a : answers) {
            if (kind == Kind::Later) {
                EXPECT_FALSE(a.callerThread) << a.code;
                EXPECT_TRUE(a.afterReturn) << a.code;
            } else {
                EXPECT_TRUE(a.callerThread) << a.code;
                EXPECT_FALSE(a.afterReturn) << a.code;
            }
        }
    }
    // The rows reached what they are about: the log-in, the read and the search succeeded.
    ASSERT_FALSE(g_rows[1].taken().empty());
    EXPECT_EQ(g_rows[1].taken().front().code, 0);
    ASSERT_FALSE(g_rows[2].taken().empty());
    EXPECT_EQ(g_rows[2].taken().front().code, 0);
    EXPECT_GE(g_rows[4].taken().size(), 2u);
    testhooks::setTimeoutOverride(0);
}
