// The blocking runners fed by a reporter on another thread that is faster than the host: the
// host's callback blocks on its first report until the reporter has given every other one, so
// the reports pile up while the host is busy. No runner may make the reporter wait for the host,
// and each passes on what its rule says: the progress runner and a periodic collector every
// report in the order it came up to the one that ends the call, the single-result runners the
// first answer. Whatever comes after the end is dropped and logged.

#include "exportframe/blockingrunner.h"

#include "sdktestenvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

testsupport::SdkTestEnvironment& g_env
    = testsupport::SdkTestEnvironment::install("blockingreportorder.log");

struct Report {
    unsigned short code;
    std::string text;
};

// Runs a runner with the operation and the host's callback.
using Runner = std::function<void(BoundOperation, ResultCallback)>;

struct Case {
    const char* name;
    Runner run;
    Report first; // given before the host's callback is entered
    std::vector<Report> rest; // given while the host's callback is blocked on the first
    std::vector<Report> heard;
};

// Long enough never to end a call here: a case that reaches it has lost its final report.
constexpr std::int64_t kWaitMs = 15000;

const char* const kPeriodic
    = R"({"sn":"A","info":{"pickers":[{"type":"CPU_USAGE","pickType":"PERIOD","period":1}]}})";
const char* const kOnce
    = R"({"sn":"A","info":{"pickers":[{"type":"CPU_USAGE","pickType":"ONCE","period":1}]}})";

Runner progress(std::vector<unsigned short> continuing)
{
    return [continuing](BoundOperation op, ResultCallback host) {
        BlockingRunner::runMulti(
            "probe", std::move(op), "{}", std::move(host), kWaitMs, continuing);
    };
}

Runner collector(const char* request)
{
    return [request](BoundOperation op, ResultCallback host) {
        BlockingRunner::exportCollectorCallBack(std::move(op), request, std::move(host), kWaitMs);
    };
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> list = {
        {"log download: every progress report, the final one, nothing after it", progress({0}),
            {0, "p1"}, {{0, "p2"}, {0, "p3"}, {0, "p4"}, {65381, "done"}, {0, "stray"}},
            {{0, "p1"}, {0, "p2"}, {0, "p3"}, {0, "p4"}, {65381, "done"}}},
        {"update package: both progress codes in order, then the install reply",
            progress({65320, 65321}), {65320, "u1"},
            {{65320, "u2"}, {65321, "i"}, {0, "ok"}, {65320, "stray"}, {7, "stray end"}},
            {{65320, "u1"}, {65320, "u2"}, {65321, "i"}, {0, "ok"}}},
        {"progress runner: a failure in the queue ends the call", progress({0}), {0, "p1"},
            {{2027, "ftp"}, {0, "after the failure"}}, {{0, "p1"}, {2027, "ftp"}}},
        {"single result: the first answer",
            [](BoundOperation op, ResultCallback host) {
                BlockingRunner::exportFuncAPI(std::move(op), "{}", std::move(host), kWaitMs);
            },
            {0, "first"}, {{0, "second"}, {5, "third"}}, {{0, "first"}}},
        {"feedback: the first answer",
            [](BoundOperation op, ResultCallback host) {
                BlockingRunner::exportFuncFeedBackAPI(
                    std::move(op), "{}", std::move(host), kWaitMs);
            },
            {0, "first"}, {{2106, "stop upload"}}, {{0, "first"}}},
        {"periodic collector: every report up to the failure", collector(kPeriodic), {0, "c1"},
            {{0, "c2"}, {0, "c3"}, {1, "collector stopped"}, {0, "stray"}},
            {{0, "c1"}, {0, "c2"}, {0, "c3"}, {1, "collector stopped"}}},
        {"collector once: the first report", collector(kOnce), {0, "c1"}, {{0, "c2"}}, {{0, "c1"}}},
    };
    return list;
}

std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(BlockingReportOrder, AReporterFasterThanTheHostLosesNothingAndIsNeverHeldUp)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::size_t droppedBefore = countOf(g_env.logText(), "dropped");
        std::promise<void> hostEntered;
        std::future<void> entered = hostEntered.get_future();
        std::promise<void> restGiven;
        std::shared_future<void> given = restGiven.get_future().share();
        bool hostWasEntered = true;
        std::thread reporter;

        BoundOperation op = [&](const char*, ResultCallback report) {
            reporter = std::thread([&, report] {
                report(c.first.code, c.first.text.c_str());
                hostWasEntered = entered.wait_for(10s) == std::future_status::ready;
                for (const Report& r : c.rest)
                    report(r.code, r.text.c_str());
                restGiven.set_value();
            });
        };
        std::vector<Report> heard;
        std::vector<std::thread::id> threads;
        bool reporterWasFree = true;
        ResultCallback host = [&](unsigned short code, const char* text) {
            heard.push_back({code, text ? text : "<null>"});
            threads.push_back(std::this_thread::get_id());
            if (heard.size() == 1) {
                hostEntered.set_value();
                // A runner that holds the reporter up until this returns times out here.
                reporterWasFree = given.wait_for(10s) == std::future_status::ready;
            }
        };

        c.run(op, host);
        ASSERT_TRUE(reporter.joinable());
        reporter.join();

        EXPECT_TRUE(hostWasEntered);
        EXPECT_TRUE(reporterWasFree) << "the reporter waited for the host's callback";
        ASSERT_EQ(heard.size(), c.heard.size());
        for (std::size_t i = 0; i < heard.size(); ++i) {
            EXPECT_EQ(heard[i].code, c.heard[i].code) << i;
            EXPECT_EQ(heard[i].text, c.heard[i].text) << i;
            EXPECT_EQ(threads[i], std::this_thread::get_id()) << i;
        }
        const std::size_t givenCount = 1 + c.rest.size();
        EXPECT_EQ(countOf(g_env.logText(), "dropped") - droppedBefore, givenCount - heard.size())
            << "every report after the end is logged as dropped";
    }
}

} // namespace
