#include "ownthreads/ownthreads.h"

#include "logmask/logtext.h"
#include "spdlogger/spdlogger.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Kept alive by every thread as well as by the owner, so a thread let go finishes its own
// book-keeping after the owner has been freed.
struct OwnThreads::Shared {
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    mutable std::mutex mutex;
    std::condition_variable bodyReturned;
    std::list<Worker> workers;
    std::vector<std::thread::id> running; // threads whose bodies have not returned
    bool ending = false;
    std::mutex joinMutex; // one end() joins, a concurrent one from elsewhere waits for it

    bool onOwnThreadLocked() const
    {
        return std::find(running.begin(), running.end(), std::this_thread::get_id())
            != running.end();
    }
};

namespace {

// The steady clock's time, in nanoseconds, until which an end() at the process's exit waits; 0
// while the process runs. Constant-initialised: read while the statics go.
std::atomic<std::int64_t> g_processEndDeadline {0};
// The least an end() at the process's exit waits for its threads after stopping their runs.
constexpr int stoppedRunWaitMs = 200;

std::list<OwnThreads::Shared::Worker> takeEnded(std::list<OwnThreads::Shared::Worker>& workers)
{
    std::list<OwnThreads::Shared::Worker> ended;
    for (auto it = workers.begin(); it != workers.end();) {
        auto next = std::next(it);
        if (it->done->load() && !OwnThreads::isCalling(it->thread))
            ended.splice(ended.end(), workers, it);
        it = next;
    }
    return ended;
}

} // namespace

OwnThreads::OwnThreads()
    : m_shared(std::make_shared<Shared>())
{
}

OwnThreads::~OwnThreads()
{
    end();
}

bool OwnThreads::start(const char* name, std::function<void()> body)
{
    const std::string label = name ? name : "tarsic";
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<Shared> shared = m_shared;
    auto run = [label, done, shared, body = std::move(body)]() mutable {
        pthread_setname_np(pthread_self(), label.substr(0, 15).c_str());
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->running.push_back(std::this_thread::get_id());
        }
        try {
            body();
        } catch (const std::exception& e) {
            TLOG_ERROR("{} thread ended with an exception: {}", label, LogText::thrown(e.what()));
        } catch (...) {
            TLOG_ERROR("{} thread ended with an unknown exception", label);
        }
        // What the body holds goes while this thread still counts as the module's own: the
        // last hold of the module's state may end the module here.
        try {
            body = nullptr;
        } catch (...) {
            TLOG_ERROR("{} thread's state ended with an exception", label);
        }
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            const auto it = std::find(
                shared->running.begin(), shared->running.end(), std::this_thread::get_id());
            if (it != shared->running.end())
                shared->running.erase(it);
            done->store(true);
        }
        shared->bodyReturned.notify_all();
    };
    std::list<Shared::Worker> ended;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        if (m_shared->ending) {
            TLOG_WARN("{} thread not started: its module is ending", label);
            return false;
        }
        ended = takeEnded(m_shared->workers);
        try {
            m_shared->workers.push_back(Shared::Worker {std::thread(std::move(run)), done});
        } catch (const std::exception& e) {
            TLOG_ERROR("{} cannot start a thread: {}", label, LogText::thrown(e.what()));
            for (Shared::Worker& w : ended)
                w.thread.join(); // their bodies have returned
            return false;
        }
    }
    for (Shared::Worker& w : ended)
        w.thread.join();
    return true;
}

bool OwnThreads::onOwnThread() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->onOwnThreadLocked();
}

void OwnThreads::joinEnded()
{
    std::list<Shared::Worker> ended;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        ended = takeEnded(m_shared->workers);
    }
    for (Shared::Worker& w : ended)
        w.thread.join();
}

void OwnThreads::end(const std::function<void()>& stopRuns)
{
    m_line.release();
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->ending = true;
    }
    if (stopRuns)
        stopRuns();
    std::list<Shared::Worker> workers;
    bool own = false;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        own = m_shared->onOwnThreadLocked();
        if (own)
            workers.swap(m_shared->workers);
    }
    if (own) {
        // No thread of the module can wait for another of them: the one waited for may be in
        // the host answer that ends the module. They end by themselves.
        for (Shared::Worker& w : workers)
            w.thread.detach();
        return;
    }
    std::lock_guard<std::mutex> join(m_shared->joinMutex);
    {
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        workers.swap(m_shared->workers);
        const std::int64_t deadline = g_processEndDeadline.load();
        if (deadline != 0) {
            const auto allReturned = [&workers] {
                return std::all_of(workers.begin(), workers.end(),
                    [](const Shared::Worker& w) { return w.done->load(); });
            };
            // A thread that its stopped run lets return at once is still waited for once the
            // bound has passed (a module that ends late in the exit, after another end used the
            // bound up): let go, it would touch the module after it is freed.
            const auto until = std::max(
                std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadline)),
                std::chrono::steady_clock::now() + std::chrono::milliseconds(stoppedRunWaitMs));
            m_shared->bodyReturned.wait_until(lock, until, allReturned);
            for (Shared::Worker& w : workers) {
                if (!w.done->load()) {
                    w.thread.detach();
                    TLOG_WARN("a thread still in its run is let go at the process's exit");
                }
            }
        }
    }
    for (Shared::Worker& w : workers) {
        if (w.thread.joinable())
            w.thread.join();
    }
}

void OwnThreads::processEnds()
{
    const auto at = std::chrono::steady_clock::now() + std::chrono::milliseconds(processEndWaitMs);
    std::int64_t none = 0;
    g_processEndDeadline.compare_exchange_strong(
        none, std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count());
}

bool OwnThreads::gone() const
{
    return m_line.gone();
}

ModuleLine::Handle OwnThreads::line() const
{
    return m_line.handle();
}

std::size_t OwnThreads::count() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->workers.size();
}

bool OwnThreads::isCalling(const std::thread& thread)
{
    return thread.joinable() && thread.get_id() == std::this_thread::get_id();
}

void OwnThreads::joinOrLetGo(std::thread& thread)
{
    if (!thread.joinable())
        return;
    if (isCalling(thread))
        thread.detach();
    else
        thread.join();
}
