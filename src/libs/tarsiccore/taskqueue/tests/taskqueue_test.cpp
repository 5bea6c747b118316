#include "taskqueue/taskqueue.h"

#include "servedwait/servedcondition.h"

#include "waituntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Log {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<int> order;
    void add(int v)
    {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(v);
        cv.notify_all();
    }
    bool waitFor(std::size_t n, std::chrono::milliseconds t)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, t, [&] { return order.size() >= n; });
    }
};

TEST(TaskQueue, RunsByDueTimeThenPostingOrderOnOneThread)
{
    TaskQueue queue("tq-test");
    Log log;
    std::thread::id worker;
    std::atomic<bool> sameThread {true};
    const auto start = std::chrono::steady_clock::now();
    auto task = [&](int v) {
        return [&, v] {
            if (worker == std::thread::id())
                worker = std::this_thread::get_id();
            else if (worker != std::this_thread::get_id())
                sameThread = false;
            log.add(v);
        };
    };
    queue.postAfter(150ms, task(3));
    queue.postAfter(50ms, task(2));
    queue.post(task(0));
    queue.post(task(1));
    ASSERT_TRUE(log.waitFor(4, 2s));
    EXPECT_EQ(log.order, (std::vector<int> {0, 1, 2, 3}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
    EXPECT_TRUE(sameThread);
    EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(TaskQueue, StopDropsWhatHasNotStartedAndRefusesLaterTasks)
{
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    TaskQueue queue;
    std::atomic<int> ran {0};
    queue.postAfter(10s, [held, &ran] { ++ran; });
    held.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(queue.pending(), 1u);
    queue.stop();
    EXPECT_TRUE(watch.expired()); // the dropped task's captures are released
    EXPECT_FALSE(queue.post([&ran] { ++ran; }));
    EXPECT_EQ(ran, 0);
}

TEST(TaskQueue, ATaskThatThrowsDoesNotStopTheQueueAndStopFromInsideIsSafe)
{
    auto queue = std::make_shared<TaskQueue>();
    Log log;
    queue->post([] { throw std::runtime_error("boom"); });
    queue->post([] { throw 5; });
    queue->post([&] { log.add(1); });
    ASSERT_TRUE(log.waitFor(1, 2s));
    // The last owner goes inside a task of the queue.
    std::weak_ptr<TaskQueue> weak = queue;
    queue->post([owner = queue, &log]() mutable {
        owner.reset();
        log.add(2);
    });
    queue.reset();
    EXPECT_TRUE(log.waitFor(2, 1s));
    EXPECT_TRUE(testsupport::waitUntil([&] { return weak.expired(); }, 1s, 5ms));
}

} // namespace

namespace {

// What a task waits for through ServedCondition, as a blocking export inside an answer does.
struct Awaited {
    std::mutex mutex;
    ServedCondition arrived;
    int value = 0;
    void store(int v)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            value = v;
        }
        arrived.notifyAll();
    }
    bool waitFor(std::chrono::milliseconds bound)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.waitFor(lock, bound, [&] { return value != 0; });
    }
};

TEST(TaskQueue, AWaitInsideATaskRunsTheTasksBehindItInOrderOnTheSameThread)
{
    TaskQueue queue("tq-served");
    Log log;
    Awaited awaited;
    std::thread::id worker;
    std::atomic<bool> sameThread {true};
    std::atomic<bool> got {false};
    const auto onWorker = [&] {
        if (std::this_thread::get_id() != worker)
            sameThread = false;
    };
    queue.post([&] {
        worker = std::this_thread::get_id();
        log.add(1);
        // Tasks posted behind this one: the second stores what this one waits for.
        queue.post([&] {
            onWorker();
            log.add(2);
        });
        queue.post([&] {
            onWorker();
            log.add(3);
            awaited.store(7);
        });
        queue.post([&] {
            onWorker();
            log.add(5);
        });
        const auto start = std::chrono::steady_clock::now();
        got = awaited.waitFor(5s) && std::chrono::steady_clock::now() - start < 2s;
        log.add(4);
    });
    ASSERT_TRUE(log.waitFor(5, 5s));
    EXPECT_TRUE(got);
    EXPECT_TRUE(sameThread);
    // The wait ends once its value came: the task after it runs after the waiting task.
    EXPECT_EQ(log.order, (std::vector<int> {1, 2, 3, 4, 5}));
}

TEST(TaskQueue, AWaitInsideATaskForAnotherThreadEndsWhenThatThreadStores)
{
    TaskQueue queue("tq-served2");
    Awaited awaited;
    std::atomic<bool> got {false};
    std::atomic<bool> done {false};
    std::thread other;
    queue.post([&] {
        other = std::thread([&] {
            std::this_thread::sleep_for(50ms);
            awaited.store(3);
        });
        const auto start = std::chrono::steady_clock::now();
        got = awaited.waitFor(5s) && std::chrono::steady_clock::now() - start < 2s;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.load(); }, 6s));
    other.join();
    EXPECT_TRUE(got);
    // A wait that nothing ends ends at its bound, and the queue goes on.
    std::atomic<bool> timedOut {false};
    Awaited never;
    queue.post([&] { timedOut = !never.waitFor(100ms); });
    EXPECT_TRUE(testsupport::waitUntil([&] { return timedOut.load(); }, 3s));
}

TEST(TaskQueue, WaitsNestedInTasksThatEachWaitServeTheQueueOnlyUpToTheBound)
{
    // Every task posts the next and then waits for what never comes: unbounded, each wait would
    // run the next task inside itself, one stack level per task.
    constexpr int kTasks = ServedCondition::kMostNested * 2;
    TaskQueue queue("tq-nested");
    Awaited never;
    std::atomic<int> depth {0};
    std::atomic<int> deepest {0};
    std::atomic<int> ran {0};
    std::function<void()> task = [&] {
        const int now = ++depth;
        deepest = std::max(deepest.load(), now);
        if (++ran < kTasks)
            queue.post(task);
        never.waitFor(5ms);
        --depth;
    };
    queue.post(task);
    ASSERT_TRUE(testsupport::waitUntil([&] { return ran.load() == kTasks && depth == 0; }, 10s));
    // The serving waits and the one plain wait below them.
    EXPECT_EQ(deepest.load(), ServedCondition::kMostNested + 1);
}

} // namespace

namespace {

// Each level posts the next level and then what it waits for, behind it: the levels that serve
// run both in order; the one past the bound waits plainly, so what it waits for (queued on its
// own thread) cannot come, and it ends at its own time-out; then every level above returns with
// what it waited for, and each stored value was stored once.
TEST(TaskQueue, AWaitPastTheNestingBoundEndsAtItsTimeOutAndTheLevelsAboveGetTheirValues)
{
    constexpr int kLevels = ServedCondition::kMostNested + 1;
    std::vector<std::unique_ptr<Awaited>> awaited;
    for (int i = 0; i < kLevels; ++i)
        awaited.push_back(std::make_unique<Awaited>());
    std::mutex mutex;
    std::vector<std::pair<int, bool>> returned; // level, got its value
    std::atomic<int> stores {0};
    std::function<void(int)> level;
    // Last: its thread ends before what its tasks use goes.
    TaskQueue queue("tq-deep");
    level = [&](int i) {
        if (i + 1 < kLevels)
            queue.post([&, i] { level(i + 1); });
        queue.post([&, i] {
            awaited[i]->store(i + 1);
            ++stores;
        });
        const bool got = awaited[i]->waitFor(i + 1 == kLevels ? 300ms : 5s);
        std::lock_guard<std::mutex> lock(mutex);
        returned.emplace_back(i, got);
    };
    const auto start = std::chrono::steady_clock::now();
    queue.post([&] { level(0); });
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return returned.size() == std::size_t(kLevels);
        },
        10s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return stores.load() == kLevels; }, 2s));
    std::lock_guard<std::mutex> lock(mutex);
    // Innermost first; the plain one alone ran out.
    for (int n = 0; n < kLevels; ++n) {
        EXPECT_EQ(returned[n].first, kLevels - 1 - n);
        EXPECT_EQ(returned[n].second, n != 0) << "level " << returned[n].first;
    }
}

// A task stops its own queue from inside a wait nested in another task: the waits return (at
// their time-out at the latest, what they waited for was dropped), no dropped task runs, and
// the queue takes nothing more.
TEST(TaskQueue, AStopFromInsideANestedTaskEndsTheWaitsAboveIt)
{
    auto queue = std::make_unique<TaskQueue>("tq-stopnest");
    Awaited outer;
    Awaited inner;
    std::atomic<int> returned {0};
    std::atomic<bool> droppedRan {false};
    queue->post([&] {
        queue->post([&] {
            queue->post([&] { queue->stop(); });
            queue->post([&] { droppedRan = true; });
            inner.waitFor(300ms);
            ++returned;
        });
        outer.waitFor(300ms);
        ++returned;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return returned.load() == 2; }, 3s));
    EXPECT_FALSE(droppedRan);
    EXPECT_FALSE(queue->post([] {}));
    queue.reset();
}

} // namespace

namespace {

// A wait inside a task while tasks keep coming that are due at once (each posts the next): the
// wait runs them, but ends at its time-out all the same, not when the flood stops; the queue
// goes on with them afterwards.
TEST(TaskQueue, AWaitInsideATaskEndsAtItsTimeOutUnderAFloodOfDueTasks)
{
    std::atomic<bool> flooding {true};
    std::atomic<long> ran {0};
    std::function<void()> flood;
    // Last: its thread ends before what its tasks use goes.
    TaskQueue queue("tq-flood");
    flood = [&] {
        ++ran;
        if (flooding)
            queue.post(flood);
    };
    std::atomic<bool> returned {false};
    std::chrono::steady_clock::duration took {};
    queue.post([&] {
        queue.post(flood);
        Awaited never;
        const auto start = std::chrono::steady_clock::now();
        never.waitFor(200ms);
        took = std::chrono::steady_clock::now() - start;
        returned = true;
    });
    const bool inTime = testsupport::waitUntil([&] { return returned.load(); }, 2s);
    flooding = false;
    ASSERT_TRUE(testsupport::waitUntil([&] { return returned.load(); }, 3s));
    EXPECT_TRUE(inTime) << "the wait ran on past its time-out while tasks came";
    EXPECT_LT(took, 1s);
    const long before = ran;
    EXPECT_GT(before, 0);
}

} // namespace
