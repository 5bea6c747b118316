#include "taskqueue/taskqueue.h"

#include "waituntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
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
