/*
 * Starts threads for callers, keeps them in a list guarded by one mutex, and joins them on
 * destruction at the latest, except a worker that runs joinAll itself. Each start first clears out
 * workers whose done flag is set, so finished threads do not pile up between calls.
 */
#include "workerthreads/workerthreads.h"

#include "spdlogger/spdlogger.h"

WorkerThreads::~WorkerThreads()
{
    joinAll();
}

bool WorkerThreads::start(const char* name, std::function<void()> body)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto run = [name, done, body = std::move(body)]() {
        try {
            body();
        } catch (const std::exception& e) {
            TLOG_ERROR("{} worker ended with an exception: {}", name, e.what());
        } catch (...) {
            TLOG_ERROR("{} worker ended with an unknown exception", name);
        }
        // Set last, after the body and its logging, so joinEndedLocked, which joins with the mutex
        // held, waits only for the thread to wind down.
        done->store(true);
    };
    std::lock_guard<std::mutex> lock(m_mutex);
    joinEndedLocked();
    try {
        m_workers.push_back(Worker {std::thread(std::move(run)), done});
    } catch (const std::exception& e) {
        TLOG_ERROR("{} cannot start a worker: {}", name, e.what());
        return false;
    }
    return true;
}

void WorkerThreads::joinEndedLocked()
{
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

void WorkerThreads::joinAll()
{
    // Taken out of the member so the joins run unlocked: a worker still running may call start()
    // or count() without a deadlock. A worker added meanwhile lands in m_workers and is not joined
    // here.
    std::list<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        workers.swap(m_workers);
    }
    for (Worker& worker : workers) {
        // A thread that joins itself gets a std::system_error, so it is detached.
        if (worker.thread.get_id() == std::this_thread::get_id()) {
            TLOG_WARN("WorkerThreads::joinAll called from an owned thread, it ends on its own");
            worker.thread.detach();
            continue;
        }
        worker.thread.join();
    }
}

std::size_t WorkerThreads::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_workers.size();
}
