#include "ownthreads/ownthreads.h"

#include "logmask/logtext.h"
#include "spdlogger/spdlogger.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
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
        }
        done->store(true);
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
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        workers.swap(m_shared->workers);
    }
    for (Shared::Worker& w : workers)
        w.thread.join();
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
