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
