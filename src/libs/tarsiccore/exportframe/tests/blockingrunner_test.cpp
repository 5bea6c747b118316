// The blocking runners over scripted operations: what reaches the host, how often, on which
// thread and when. No SDK start-up is needed.

#include "exportframe/blockingrunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Drives the single-result, feedback, collector and progress runners with small scripted
// operations and compares what the host heard with tables of expected answers. A script is wrapped
// by operation() into the form a runner takes; it reports through the result callback it is given,
// either directly or from a thread started with Host::later. The runner passes reports on to
// Host::callback, which stores code, text and calling thread under a lock for the test to read
// through answers(). Host must outlive the runner call and the script threads, because the
// callback and the wrapped operation refer to it.
struct Answer {
    unsigned short code;
    std::string text;
    std::thread::id thread;
};

// The host side: records every answer; threads the scripts start are joined at the end.
class Host {
public:
    // Joining must come before m_threads is destroyed: a std::thread that is still joinable ends
    // the process through std::terminate. This also covers a test that leaves early through a
    // failed ASSERT.
    ~Host() { joinAll(); }

    // The returned callback holds a bare pointer to this Host, so it must not be called after the
    // Host is gone.
    ResultCallback callback()
    {
        return [this](unsigned short code, const char* text) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Null text is stored as "<null>", since a std::string cannot be built from a null
            // pointer. This keeps it distinct from the empty text that one collector case expects.
            m_answers.push_back({code, text ? text : "<null>", std::this_thread::get_id()});
        };
    }
    // Returns a copy made under the lock, so a test can index it while a script thread is still
    // running.
    std::vector<Answer> answers()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answers;
    }
    // Touches m_threads without a lock, so scripts call it from their own body and not from the
    // threads they start.
    void later(std::function<void()> work) { m_threads.emplace_back(std::move(work)); }
    // Runs without taking m_mutex, so a thread that is just reporting into the callback can still
    // finish and be joined.
    void joinAll()
    {
        for (std::thread& t : m_threads)
            t.join();
        // Joining a thread twice throws, so the list is emptied. That lets a test call joinAll()
        // itself and the destructor call it again.
        m_threads.clear();
    }

private:
    // Guards m_answers; m_threads is outside its protection.
    std::mutex m_mutex;
    std::vector<Answer> m_answers;
    std::vector<std::thread> m_threads;
};

// A scripted operation: given the host (for worker threads) and the result callback.
using Script = std::function<void(Host&, const ResultCallback&)>;

// Adapts a script to the runner's operation type by binding the Host by reference and the script
// by value. The request text is ignored. When runs is given, it is raised before the script
// starts, so it counts entries into the operation, whether or not an answer follows.
BoundOperation operation(Host& host, Script script, std::atomic<int>* runs = nullptr)
{
    return [&host, script, runs](const char*, ResultCallback result) {
        if (runs)
            ++*runs;
        script(host, result);
    };
}

// One row: a script, the time-out handed to the runner, the single answer expected, and the window
// in which the call must return.
struct SingleCase {
    const char* name;
    Script script;
    std::int64_t timeoutMs;
    unsigned short code;
    const char* text;
    // Inclusive lower bound; it shows that a runner really waited, for example 200ms for a script
    // that never answers.
    std::chrono::milliseconds atLeast;
    // Exclusive upper bound, with room for a slow machine but low enough to catch a wait that
    // should not happen.
    std::chrono::milliseconds below;
};

const std::vector<SingleCase>& singleCases()
{
    static const std::vector<SingleCase> cases = {
        {"synchronous answer", [](Host&, const ResultCallback& r) { r(0, "ok"); }, 1000, 0, "ok",
            0ms, 500ms},
        {"answer from another thread",
            [](Host& h, const ResultCallback& r) {
                h.later([r] {
                    // The answer comes after about 50ms, well inside the 2000ms time-out. A return
                    // below 1500ms therefore shows that the answer ended the wait.
                    std::this_thread::sleep_for(50ms);
                    r(7, "later");
                });
            },
            2000, 7, "later", 40ms, 1500ms},
        {"no answer", [](Host&, const ResultCallback&) {}, 200, 65535, "CALLBACK TIMEOUT", 200ms,
            1500ms},
        {"an answer with the time-out code cannot be told apart",
            [](Host&, const ResultCallback& r) { r(65535, "own text"); }, 200, 65535,
            "CALLBACK TIMEOUT", 200ms, 1500ms},
        {"two answers: the host hears the first",
            [](Host&, const ResultCallback& r) {
                r(0, "first");
                r(0, "second");
            },
            1000, 0, "first", 0ms, 500ms},
        {"no time-out left, synchronous answer",
            [](Host&, const ResultCallback& r) { r(3, "sync"); }, 0, 3, "sync", 0ms, 500ms},
        {"no time-out left, no answer", [](Host&, const ResultCallback&) {}, 0, 65535,
            "CALLBACK TIMEOUT", 0ms, 500ms},
        {"late answer is dropped",
            [](Host& h, const ResultCallback& r) {
                h.later([r] {
                    // With a 100ms time-out and an upper bound of 390ms, the call has to return
                    // before this 400ms sleep is over.
                    std::this_thread::sleep_for(400ms);
                    r(0, "too late");
                });
            },
            100, 65535, "CALLBACK TIMEOUT", 100ms, 390ms},
        // An operation that runs on the caller's thread past the time-out: its answer is late,
        // and the call ends when it returns instead of waiting a second time-out for nothing.
        {"synchronous answer past the time-out",
            [](Host&, const ResultCallback& r) {
                // Sleeping 1300ms against a 1000ms time-out: a fresh wait started afterwards would
                // end at about 2300ms, beyond the 2000ms bound.
                std::this_thread::sleep_for(1300ms);
                r(0, "too late");
            },
            1000, 65535, "CALLBACK TIMEOUT", 1300ms, 2000ms},
        {"no answer from an operation that returns past the time-out",
            [](Host&, const ResultCallback&) { std::this_thread::sleep_for(1300ms); }, 1000, 65535,
            "CALLBACK TIMEOUT", 1300ms, 2000ms},
    };
    return cases;
}

// Expects exactly one answer per row, delivered on the thread that called the runner even when the
// script answered from another one.
TEST(BlockingRunnerTest, SingleResultTable)
{
    for (const SingleCase& c : singleCases()) {
        SCOPED_TRACE(c.name);
        Host host;
        const auto start = Clock::now();
        BlockingRunner::exportFuncAPI(
            operation(host, c.script), "{}", host.callback(), c.timeoutMs);
        const auto took = Clock::now() - start;
        const std::vector<Answer> got = host.answers();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].code, c.code);
        EXPECT_EQ(got[0].text, c.text);
        EXPECT_EQ(got[0].thread, std::this_thread::get_id());
        EXPECT_GE(took, c.atLeast);
        EXPECT_LT(took, c.below);
        host.joinAll(); // a late answer finds the call finished
        EXPECT_EQ(host.answers().size(), 1u);
    }
}

// In the first call the operation still runs although nobody listens. In the other two the
// exception stays inside the runner, and the host hears nothing, not even a time-out.
TEST(BlockingRunnerTest, EmptyHostCallbackOrThrowingOperationEndsQuietly)
{
    Host host;
    std::atomic<int> runs {0};
    BlockingRunner::exportFuncAPI(
        operation(
            host, [](Host&, const ResultCallback& r) { r(0, "x"); }, &runs),
        "{}", ResultCallback(), 1000);
    EXPECT_EQ(runs.load(), 1);
    BlockingRunner::exportFuncAPI(
        [](const char*, ResultCallback) { throw std::runtime_error("broken"); }, "{}",
        host.callback(), 1000);
    BlockingRunner::exportFuncAPI(BoundOperation(), "{}", host.callback(), 1000);
    EXPECT_TRUE(host.answers().empty());
}

// Code 2106 ends the call without a word to the host, and 2107 is turned into the time-out answer,
// replacing the text "reply". The other two codes, 0 and 65376, pass through unchanged.
TEST(BlockingRunnerTest, FeedbackRunnerMapsItsTwoCodes)
{
    struct Case {
        unsigned short answer;
        std::size_t calls;
        unsigned short code;
        const char* text;
    };
    for (const Case& c : {Case {2106, 0, 0, ""}, Case {2107, 1, 65535, "CALLBACK TIMEOUT"},
             Case {0, 1, 0, "reply"}, Case {65376, 1, 65376, "reply"}}) {
        SCOPED_TRACE(c.answer);
        Host host;
        const unsigned short answer = c.answer;
        BlockingRunner::exportFuncFeedBackAPI(
            operation(host, [answer](Host&, const ResultCallback& r) { r(answer, "reply"); }), "{}",
            host.callback(), 1000);
        const std::vector<Answer> got = host.answers();
        ASSERT_EQ(got.size(), c.calls);
        // For 2106 the list is empty, so there is no element to look at.
        if (c.calls) {
            EXPECT_EQ(got[0].code, c.code);
            EXPECT_EQ(got[0].text, c.text);
        }
    }
}

// Differs from kOnce in pickType alone, the value that decides whether the collector runner goes
// on after a first report.
const char* const kPeriodic
    = R"({"sn":"A","info":{"pickers":[{"type":"CPU_USAGE","pickType":"PERIOD","period":1}]}})";
const char* const kOnce
    = R"({"sn":"A","info":{"pickers":[{"type":"CPU_USAGE","pickType":"ONCE","period":1}]}})";

// An object without info, text that is not JSON and an empty picker list all end the call before
// the operation is started, and no answer or time-out is reported.
TEST(BlockingRunnerTest, CollectorWithoutPickersRunsNothing)
{
    for (const char* request : {"{}", "not json", R"({"sn":"A","info":{"pickers":[]}})"}) {
        SCOPED_TRACE(request);
        Host host;
        std::atomic<int> runs {0};
        BlockingRunner::exportCollectorCallBack(
            operation(
                host, [](Host&, const ResultCallback& r) { r(0, "x"); }, &runs),
            request, host.callback(), 1000);
        EXPECT_EQ(runs.load(), 0);
        EXPECT_TRUE(host.answers().empty());
    }
}

TEST(BlockingRunnerTest, PeriodicCollectorForwardsEveryReportUntilAFailure)
{
    Host host;
    BlockingRunner::exportCollectorCallBack(operation(host,
                                                [](Host& h, const ResultCallback& r) {
                                                    h.later([r] {
                                                        for (int i = 1; i <= 3; ++i) {
                                                            std::this_thread::sleep_for(30ms);
                                                            // The string is a temporary that dies when r
                                                            // returns, so the expected texts "1", "2" and "3"
                                                            // also require that the text outlives the report on
                                                            // its way to the calling thread.
                                                            r(0, std::to_string(i).c_str());
                                                        }
                                                        std::this_thread::sleep_for(30ms);
                                                        r(1, "collector stopped");
                                                    });
                                                }),
        kPeriodic, host.callback(), 2000);
    const std::vector<Answer> got = host.answers();
    ASSERT_EQ(got.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].code, 0);
        EXPECT_EQ(got[i].text, std::to_string(i + 1));
        EXPECT_EQ(got[i].thread, std::this_thread::get_id());
    }
    EXPECT_EQ(got[3].code, 1);
    EXPECT_EQ(got[3].text, "collector stopped");
}

// A time-out before any report carries the text "CALLBACK TIMEOUT", while one that follows a
// report carries the same code with empty text.
TEST(BlockingRunnerTest, CollectorTimeOutsAndSingleReports)
{
    {
        SCOPED_TRACE("periodic, silent after one report: a later time-out has no text");
        Host host;
        BlockingRunner::exportCollectorCallBack(
            operation(host, [](Host&, const ResultCallback& r) { r(0, "one"); }), kPeriodic,
            host.callback(), 150);
        const std::vector<Answer> got = host.answers();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].text, "one");
        EXPECT_EQ(got[1].code, 65535);
        EXPECT_EQ(got[1].text, "");
    }
    {
        SCOPED_TRACE("no report at all");
        Host host;
        BlockingRunner::exportCollectorCallBack(
            operation(host, [](Host&, const ResultCallback&) {}), kPeriodic, host.callback(), 150);
        const std::vector<Answer> got = host.answers();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].code, 65535);
        EXPECT_EQ(got[0].text, "CALLBACK TIMEOUT");
    }
    {
        SCOPED_TRACE("not periodic: the first report ends the call");
        Host host;
        // The later report waits until the call has returned: one that came before the call
        // took the first would replace it (the stored answer is the latest), which is not what
        // this case is about.
        std::promise<void> returned;
        // A shared_future can be copied, which the lambda needs because std::function accepts only
        // copyable targets; a plain future can only be moved.
        std::shared_future<void> callReturned = returned.get_future().share();
        BlockingRunner::exportCollectorCallBack(
            operation(host,
                [callReturned](Host& h, const ResultCallback& r) {
                    r(0, "first");
                    h.later([r, callReturned] {
                        callReturned.wait();
                        r(0, "dropped");
                    });
                }),
            kOnce, host.callback(), 1000);
        // Must come before joinAll(): the script thread waits for this signal, and joining it
        // first would block for good.
        returned.set_value();
        host.joinAll();
        const std::vector<Answer> got = host.answers();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].text, "first");
    }
}

// The codes in continuing keep the call going, and the first code outside them is passed on and
// ends it. Code 0 is therefore progress for the log download, where 65381 ends the call, but the
// final reply for the update package, where 65320 and 65321 continue.
TEST(BlockingRunnerTest, ProgressRunnerPassesReportsInOrderAndEndsAtTheFinalCode)
{
    struct Case {
        const char* name;
        std::vector<std::pair<unsigned short, std::string>> reports;
        std::vector<unsigned short> continuing;
        std::vector<unsigned short> heard;
    };
    const std::vector<Case> cases = {
        {"log download", {{0, "a"}, {0, "b"}, {65381, "done"}}, {0}, {0, 0, 65381}},
        {"update package", {{65320, "u"}, {65320, "u"}, {65321, "i"}, {0, "ok"}}, {65320, 65321},
            {65320, 65320, 65321, 0}},
        {"failure ends at once", {{2027, "ftp"}, {0, "never heard"}}, {0}, {2027}},
        {"silence after progress is bounded", {{0, "a"}}, {0}, {0, 65535}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        const auto reports = c.reports;
        BlockingRunner::runMulti("probe",
            operation(host,
                [reports](Host& h, const ResultCallback& r) {
                    h.later([reports, r] {
                        for (const auto& report : reports) {
                            // Spacing of 30ms stays far below the 400ms time-out, so only the case
                            // that falls silent after "a" runs into it and hears 0, then 65535.
                            std::this_thread::sleep_for(30ms);
                            r(report.first, report.second.c_str());
                        }
                    });
                }),
            "{}", host.callback(), 400, {c.continuing.begin(), c.continuing.end()});
        const std::vector<Answer> got = host.answers();
        ASSERT_EQ(got.size(), c.heard.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].code, c.heard[i]);
            EXPECT_EQ(got[i].thread, std::this_thread::get_id());
        }
        // Unlike the periodic collector, this runner keeps the time-out text even after progress
        // has been reported.
        if (c.heard.back() == 65535) {
            EXPECT_EQ(got.back().text, "CALLBACK TIMEOUT");
        }
    }
}

// Code 0 is listed as continuing, so the lone report cannot end the call; the 150ms time-out has
// to, even with no host to tell. The 2s limit leaves ample slack.
TEST(BlockingRunnerTest, ProgressRunnerWithoutHostCallbackStillEnds)
{
    Host host;
    std::atomic<int> runs {0};
    const auto start = Clock::now();
    BlockingRunner::runMulti("probe",
        operation(
            host, [](Host&, const ResultCallback& r) { r(0, "progress"); }, &runs),
        "{}", ResultCallback(), 150, {0});
    EXPECT_EQ(runs.load(), 1);
    EXPECT_LT(Clock::now() - start, 2s);
}

} // namespace
