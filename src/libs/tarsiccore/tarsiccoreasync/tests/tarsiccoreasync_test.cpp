// The dispatcher and the result wrappers of TarsicCoreAsync, over scripted operations; no SDK
// start-up is needed.

#include "childrun.h"
#include "tempdir.h"

#include "exporttarsiccoreasync.h"
#include "quiltime/quiltime.h"
#include "tarsiccoreasync/tarsiccoreasync.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The text is copied into a string, so an answer can still be checked after the pointer handed to
// the callback is no longer valid.
struct Answer {
    unsigned short code;
    std::string text;
};

struct Recorder {
    std::vector<Answer> answers;
    // The callback captures this recorder by address, so the recorder must stay in place and
    // outlive every copy of the callback. There is no lock, so answers have to arrive on the
    // test's own thread. A null text is stored as "<null>", because building a std::string from a
    // null pointer is undefined.
    ResultCallback callback()
    {
        return [this](unsigned short code, const char* text) {
            answers.push_back({code, text ? text : "<null>"});
        };
    }
};

TEST(TarsicCoreAsyncTest, SerialNumberOfARequest)
{
    struct Case {
        const char* json;
        const char* sn;
    };
    // Only a string under "sn" at the top level counts. The number 12, an array, a nested "sn",
    // text that is no JSON and an empty text all give an empty serial number, and none of them may
    // throw.
    for (const Case& c : {Case {R"({"sn":"AB12"})", "AB12"}, Case {R"({"sn":12})", ""},
             Case {R"({"ip":"1.2.3.4"})", ""}, Case {R"(["sn"])", ""}, Case {"not json", ""},
             Case {"", ""}, Case {R"({"data":{"sn":"inner"}})", ""}}) {
        EXPECT_EQ(TarsicCoreAsync::getSNFromData(c.json), c.sn) << c.json;
    }
}

TEST(TarsicCoreAsyncTest, DispatcherForwardsEveryAnswerAndRunsEvenWithoutCallback)
{
    Recorder host;
    std::string seen;
    // The operation answers twice, first with 0 and then with 65362, so the dispatcher may neither
    // stop after the first answer nor filter by code.
    TarsicCoreAsync::exportFuncAPIAsync(
        [&seen](const char* json, ResultCallback cb) {
            seen = json;
            cb(0, "one");
            cb(65362, "two");
        },
        R"({"sn":"A"})", host.callback(), "zlProbeAsync");
    EXPECT_EQ(seen, R"({"sn":"A"})");
    ASSERT_EQ(host.answers.size(), 2u);
    EXPECT_EQ(host.answers[1].code, 65362);

    // Without a host callback the operation still runs, with a callback that drops its answers.
    int runs = 0;
    bool callable = false;
    // The request and the function name are null here as well, and neither may keep the operation
    // from running. Operations call cb without checking it, and calling an empty std::function
    // throws, so the dispatcher has to put a callable one in its place.
    TarsicCoreAsync::exportFuncAPIAsync(
        [&runs, &callable](const char*, ResultCallback cb) {
            ++runs;
            callable = static_cast<bool>(cb);
            cb(0, "dropped");
        },
        nullptr, ResultCallback(), nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(callable);
}

TEST(TarsicCoreAsyncTest, DispatcherAnswersAnEscapingExceptionLikeTheRequestGuard)
{
    struct Case {
        std::function<void()> thrower;
        unsigned short code;
        const char* text;
    };
    // JSON exceptions and std::bad_alloc answer 16, another standard exception answers 1 with its
    // own text. libstdc++ words the second case "std::bad_alloc", so "bad allocation" has to come
    // from the dispatcher. A null text means that only the code is compared.
    const std::vector<Case> cases = {
        {[] { throw std::runtime_error("broken"); }, 1, "broken"},
        {[] { throw std::bad_alloc(); }, 16, "bad allocation"},
        {[] { auto j = nlohmann::json::parse("{"); }, 16, nullptr},
    };
    for (const Case& c : cases) {
        Recorder host;
        // The operation never touches its callback, so the one answer counted below can only come
        // from the dispatcher.
        TarsicCoreAsync::exportFuncAPIAsync(
            [&c](const char*, ResultCallback) { c.thrower(); }, "{}", host.callback(), "zlX");
        ASSERT_EQ(host.answers.size(), 1u);
        EXPECT_EQ(host.answers[0].code, c.code);
        if (c.text) {
            EXPECT_EQ(host.answers[0].text, c.text);
        }
    }
    // Something that is no standard exception is only logged.
    Recorder host;
    TarsicCoreAsync::exportFuncAPIAsync(
        [](const char*, ResultCallback) { throw 42; }, "{}", host.callback(), "zlX");
    EXPECT_TRUE(host.answers.empty());
}

TEST(TarsicCoreAsyncTest, LoginWrapperTable)
{
    struct Case {
        const char* name;
        unsigned short loginCode;
        unsigned short firmwareCode; // only asked for after a successful log-in
        std::vector<unsigned short> heard;
        bool firmwareAsked;
        // True when terminalInfo() must hold the firmware text afterwards; otherwise it must still
        // hold what it held before the row.
        bool infoKept;
    };
    // Three log-in codes are treated differently: 65346 is swallowed, 65535 reaches the host as
    // 65304, and 65351 passes unchanged. Code 0 is passed on and also starts the firmware query,
    // whose own result the host never hears: in the last row it fails with 65349 and the host
    // still gets just the 0.
    const std::vector<Case> cases = {
        {"disconnected on request", 65346, 0, {}, false, false},
        {"call-back time-out", 65535, 0, {65304}, false, false},
        {"wrong password", 65351, 0, {65351}, false, false},
        {"logged in, firmware answered", 0, 0, {0}, true, true},
        {"logged in, firmware failed", 0, 65349, {0}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder host;
        std::string askedWith;
        const unsigned short firmwareCode = c.firmwareCode;
        const std::string before = TarsicCoreAsync::terminalInfo();
        // The third argument stands in for the firmware query. It answers before it returns, so
        // everything can be checked straight after the wrapper call, without waiting.
        ResultCallback wrapper = TarsicCoreAsync::loginWrapper(host.callback(), "SN-42",
            [&askedWith, firmwareCode](const char* json, ResultCallback cb) {
                askedWith = json;
                cb(firmwareCode, "firmware-info");
            });
        wrapper(c.loginCode, "login text");
        // This has to be an ASSERT, since the lines below index into the answers and would read
        // past the end if one were absent.
        ASSERT_EQ(host.answers.size(), c.heard.size());
        for (std::size_t i = 0; i < c.heard.size(); ++i)
            EXPECT_EQ(host.answers[i].code, c.heard[i]);
        // For a time-out the text is replaced along with the code: "login text" goes in and
        // "SocketTimeoutError" comes out.
        if (c.loginCode == 65535) {
            EXPECT_EQ(host.answers[0].text, "SocketTimeoutError");
        }
        if (c.loginCode == 0) {
            EXPECT_EQ(host.answers[0].text, "login text");
        }
        EXPECT_EQ(!askedWith.empty(), c.firmwareAsked);
        if (c.firmwareAsked) {
            // The wrapper builds the firmware request itself from the serial number it was created
            // with.
            EXPECT_EQ(askedWith, R"({"sn":"SN-42"})");
        }
        const std::string info = TarsicCoreAsync::terminalInfo();
        EXPECT_EQ(info, c.infoKept ? std::string("firmware-info") : before);
    }
}

TEST(TarsicCoreAsyncTest, SearchWrapperForwardsEachAnswer)
{
    Recorder host;
    ResultCallback wrapper
        = TarsicCoreAsync::searchWrapper("zlSearchTerminalAsync", host.callback());
    // One wrapper is called twice because a search can answer once per terminal found; it must not
    // be used up by its first answer.
    wrapper(0, R"({"sn":"A"})");
    wrapper(0, R"({"sn":"B"})");
    ASSERT_EQ(host.answers.size(), 2u);
    EXPECT_EQ(host.answers[1].text, R"({"sn":"B"})");
    // A wrapper around an empty host callback must still be callable and drop the answer.
    TarsicCoreAsync::searchWrapper("zlSearchRangeIpAsync", ResultCallback())(0, "dropped");
}

mode_t modeOf(const std::string& path)
{
    // lstat looks at the path itself and does not follow a link. The mask removes the file type
    // and keeps the permission bits; a failed call gives 0, which matches neither mode expected
    // below.
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The records are the user's alone whatever the umask (folder 0700, files 0600), and a record's
// request and result lose their secrets as a log line does.
TEST(TarsicCoreAsyncTest, UsageRecordsAreAppendedOneLinePerRecordAndDay)
{
    testsupport::TempDir dir;
    // The umask and zlInit act on the whole process, so the test body runs in a child. With a
    // umask of 0 nothing is taken away from the modes asked for, so 0700 and 0600 must come from
    // the code that creates the folder and files.
    const ::testing::AssertionResult child = testsupport::runInChild([&] {
        ::umask(0);
        const std::string root = dir.path() + "/sdk";
        // The root is passed with a trailing slash, while the path expected below has a single
        // slash before "apicalled".
        ASSERT_EQ(zlInit((root + "/").c_str(), "usage-credentials"), 0);
        // The start of the day in milliseconds; adding 1000 or 2000 stays within the same date.
        const std::int64_t day = QuilTime::getDateBeginTime("2024-03-09");
        ns::APIContent record;
        record.sn = "SN-1";
        record.APIName = "zlGetVolumeAsync";
        record.data = u8"{\"name\":\"屏幕\"}";
        record.responseTime = day + 1000;
        record.code = 0;
        TarsicCoreAsync::appendUsageRecord(record);
        record.code = 65349;
        record.responseTime = day + 2000;
        record.data = R"({"sn":"SN-1","password":"usage-secret-1"})";
        record.result = R"({"onSuccess":{"token":"usage-secret-2"}})";
        TarsicCoreAsync::appendUsageRecord(record);
        // 86400 * 1000 is 86,400,000 ms, one day, so this record falls 5 ms into 2024-03-10. The
        // file is chosen by the record's responseTime, not by the current clock.
        record.responseTime = day + 86400 * 1000 + 5; // the next day
        TarsicCoreAsync::appendUsageRecord(record);

        const std::string first = TarsicCoreAsync::usageRecordPath(day + 1000);
        EXPECT_EQ(first, root + "/apicalled/" + TarsicCoreAsync::diskSN() + "_2024-03-09.json");
        std::ifstream in(first);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        ASSERT_EQ(lines.size(), 2u);
        const nlohmann::json a = nlohmann::json::parse(lines[0]);
        EXPECT_EQ(a["code"], 0);
        EXPECT_EQ(a["sn"], "SN-1");
        EXPECT_EQ(a["data"], u8"{\"name\":\"屏幕\"}");
        const nlohmann::json b = nlohmann::json::parse(lines[1]);
        EXPECT_EQ(b["code"], 65349);
        // The keys come back as "password", "sn" although the request had them the other way
        // round: the JSON library sorts object keys when the masked text is written out again.
        EXPECT_EQ(b["data"], R"({"password":"******","sn":"SN-1"})");
        EXPECT_EQ(b["result"], R"({"onSuccess":{"token":"******"}})");
        EXPECT_EQ(lines[1].find("usage-secret"), std::string::npos) << lines[1];
        EXPECT_EQ(modeOf(root + "/apicalled"), 0700u);
        EXPECT_EQ(modeOf(first), 0600u);
        EXPECT_EQ(lines[0].find(' '), std::string::npos); // compact
        std::ifstream next(TarsicCoreAsync::usageRecordPath(day + 86400 * 1000 + 5));
        std::stringstream text;
        text << next.rdbuf();
        const std::string nextDay = text.str();
        // Each record ends with a newline, so one newline means the third record went alone into
        // the next day's file.
        EXPECT_EQ(std::count(nextDay.begin(), nextDay.end(), '\n'), 1);
    });
    EXPECT_TRUE(child);
}

} // namespace
