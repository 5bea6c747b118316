// The end of a module's life through OwnThreads, in the shape every module has: a worker that
// starts a progress thread and waits for it, the progress thread answering the host, then the
// worker's final answer. The module is destroyed from elsewhere, inside a progress report (on
// the progress thread, which the worker waits for) and inside the final answer (on the
// worker): the destruction returns within the watchdog's bound, the run's final answer comes
// once, and no step reaches the module after its end. Under TSan this is the helper's own
// race test.
#include "ownthreads/ownthreads.h"

#include "casename.h"
#include "waituntil.h"
#include "watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

enum class Answer { Progress, Final };

// What the run's threads hold: the run's own state, never the module.
struct RunState {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    bool progressEnded = false;
    std::function<void(Answer)> host;
    std::atomic<int> finals {0};
    std::atomic<int> threadsLeft {2};
    std::atomic<bool> moduleEnded {false};
    std::atomic<bool> reachedAfterEnd {false};

    void stopNow()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
    }
};

class Module {
public:
    explicit Module(std::shared_ptr<RunState> run)
        : m_run(std::move(run))
    {
    }
    ~Module()
    {
        m_threads.end([this] { m_run->stopNow(); });
        m_run->moduleEnded = true;
    }

    bool begin()
    {
        return m_threads.start("test worker",
            [run = m_run, line = m_threads.line(), self = this] { work(run, line, self); });
    }

private:
    // A step that uses the module: it must never run once the module has ended.
    static ModuleLine::After touch(const std::shared_ptr<RunState>& run, Module& self)
    {
        if (run->moduleEnded)
            run->reachedAfterEnd = true;
        ++self.m_steps;
        return {};
    }

    static void work(std::shared_ptr<RunState> run, ModuleLine::Handle line, Module* self)
    {
        line.enter([&] {
            self->m_threads.start(
                "test progress", [run, line, self] { progress(run, line, self); });
            return touch(run, *self);
        });
        {
            std::unique_lock<std::mutex> lock(run->mutex);
            run->wake.wait(lock, [&] { return run->progressEnded; });
        }
        line.enter([&] { return touch(run, *self); });
        ++run->finals;
        run->host(Answer::Final);
        --run->threadsLeft;
    }

    static void progress(std::shared_ptr<RunState> run, ModuleLine::Handle line, Module* self)
    {
        for (int i = 0; i < 3; ++i) {
            {
                std::lock_guard<std::mutex> lock(run->mutex);
                if (run->stop)
                    break;
            }
            run->host(Answer::Progress);
            if (!line.enter([&] { return touch(run, *self); }))
                break;
        }
        {
            std::lock_guard<std::mutex> lock(run->mutex);
            run->progressEnded = true;
        }
        run->wake.notify_all();
        --run->threadsLeft;
    }

    std::shared_ptr<RunState> m_run;
    std::atomic<int> m_steps {0};
    OwnThreads m_threads; // last: its end runs while the rest of the module is whole
};

struct EndCase {
    const char* name;
    // The answer inside which the host destroys the module; none: from the test's thread.
    bool fromAnswer;
    Answer answer;
};

class OwnThreadsEnd : public ::testing::TestWithParam<EndCase> { };

TEST_P(OwnThreadsEnd, ReturnsAtOnceAndTheRunAnswersFinallyOnce)
{
    const EndCase& c = GetParam();
    auto run = std::make_shared<RunState>();
    std::atomic<Module*> module {nullptr};
    std::atomic<bool> destroyed {false};
    std::atomic<bool> reported {false};
    auto destroy = [&] {
        Module* m = module.exchange(nullptr);
        if (!m)
            return;
        // On the thread it is called on: inside an answer, that is one of the module's own.
        testsupport::Watch watch(10s, "the module's end");
        delete m;
        destroyed = true;
    };
    run->host = [&](Answer answer) {
        if (answer == Answer::Progress)
            reported = true;
        if (c.fromAnswer && answer == c.answer)
            destroy();
    };
    module = new Module(run);
    ASSERT_TRUE(module.load()->begin());
    if (!c.fromAnswer) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return reported.load(); }, 10s));
        destroy();
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return run->threadsLeft == 0; }, 10s));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(run->finals, 1);
    EXPECT_FALSE(run->reachedAfterEnd);
}

INSTANTIATE_TEST_SUITE_P(Where, OwnThreadsEnd,
    ::testing::Values(EndCase {"FromElsewhere", false, Answer::Progress},
        EndCase {"InsideAProgressReport", true, Answer::Progress},
        EndCase {"InsideTheFinalAnswer", true, Answer::Final}),
    testsupport::caseName);

TEST(OwnThreads, EndWaitsForAStepUnderWayOnAnotherThreadAndLaterStepsDoNotRun)
{
    OwnThreads threads;
    std::atomic<bool> inStep {false};
    std::atomic<bool> leave {false};
    std::atomic<int> steps {0};
    ModuleLine::Handle line = threads.line();
    ASSERT_TRUE(threads.start("test step", [&, line] {
        line.enter([&] {
            inStep = true;
            while (!leave)
                std::this_thread::yield();
            ++steps;
            return ModuleLine::After {};
        });
    }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return inStep.load(); }, 10s));
    std::thread ender([&] { threads.end(); });
    leave = true;
    ender.join();
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(line.gone());
    EXPECT_FALSE(line.enter([&] {
        ++steps;
        return ModuleLine::After {};
    }));
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(threads.start("late", [] {}));
    EXPECT_EQ(threads.count(), 0u);
}

TEST(OwnThreads, OwnThreadIsKnownAndEndedThreadsAreJoinedByTheNextStart)
{
    OwnThreads threads;
    std::atomic<int> own {0};
    EXPECT_FALSE(threads.onOwnThread());
    ASSERT_TRUE(threads.start("test own", [&] { own = threads.onOwnThread() ? 1 : 2; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return own != 0; }, 10s));
    EXPECT_EQ(own, 1);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            threads.joinEnded();
            return threads.count() == 0;
        },
        10s));
}

} // namespace

// At the process's exit a module's end waits for its threads only until the bound after
// processEnds(): a thread the host holds for ever (a Java virtual machine that is ending blocks
// every thread entering it) is let go, one that returns within the bound is joined. Before,
// the end joined the held thread and the host's exit never finished. In a child: the process's
// end cannot be undone.
TEST(OwnThreads, AtTheProcessesExitAThreadHeldForEverIsLetGoAfterTheBound)
{
    EXPECT_EXIT(
        {
            OwnThreads held;
            OwnThreads quick;
            std::mutex mutex;
            std::condition_variable never;
            std::atomic<bool> inside {false};
            std::atomic<bool> quickReturned {false};
            held.start("held", [&] {
                std::unique_lock<std::mutex> lock(mutex);
                inside = true;
                never.wait(lock, [] { return false; });
            });
            quick.start("quick", [&] {
                std::unique_lock<std::mutex> lock(mutex); // free while the held one waits
                quickReturned = true;
            });
            while (!inside)
                std::this_thread::yield();
            OwnThreads::processEnds();
            const auto from = std::chrono::steady_clock::now();
            held.end();
            const auto took = std::chrono::steady_clock::now() - from;
            quick.end();
            const bool inBound
                = took >= std::chrono::milliseconds(OwnThreads::processEndWaitMs - 100)
                && took < std::chrono::milliseconds(OwnThreads::processEndWaitMs + 2000);
            // The quick one was joined: its body had returned.
            std::_Exit(inBound && quickReturned && quick.count() == 0 && held.count() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A module that ends after the bound has passed (its end comes late in the process's exit, after
// another end used the bound up) still waits for a thread that its stopped run lets return: let
// go, the thread would touch the module's state once it is freed.
TEST(OwnThreads, AfterTheProcessesBoundAThreadItsStopEndsIsStillJoined)
{
    EXPECT_EXIT(
        {
            OwnThreads::processEnds();
            std::this_thread::sleep_for(
                std::chrono::milliseconds(OwnThreads::processEndWaitMs + 50));
            auto stop = std::make_shared<std::atomic<bool>>(false);
            auto returned = std::make_shared<std::atomic<bool>>(false);
            OwnThreads module;
            module.start("stopped", [stop, returned] {
                while (!*stop)
                    std::this_thread::yield();
                // The last steps of a run that was told to stop.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                *returned = true;
            });
            module.end([stop] { *stop = true; });
            std::_Exit(*returned && module.count() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
