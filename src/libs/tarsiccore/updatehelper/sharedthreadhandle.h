#pragma once

#include "ownthreads/ownthreads.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Joins a thread of the module, or lets it go when it is the calling thread: the module can be
// destroyed from a host callback that runs on one of its own threads, which then ends by itself
// without touching the module again.
inline void joinOrLetGo(std::thread& thread)
{
    OwnThreads::joinOrLetGo(thread);
}

// Takes out of runs (under the caller's lock) those whose thread has nothing left to do, for
// the caller to join once it has let go of the lock; the calling thread's own run stays.
template <class Run>
std::vector<std::shared_ptr<Run>> takeEnded(std::vector<std::shared_ptr<Run>>& runs,
    const std::atomic<bool> Run::*done, const std::thread Run::*thread)
{
    std::vector<std::shared_ptr<Run>> ended;
    for (auto it = runs.begin(); it != runs.end();) {
        const Run& run = **it;
        if (!(run.*done) || OwnThreads::isCalling(run.*thread)) {
            ++it;
            continue;
        }
        ended.push_back(std::move(*it));
        it = runs.erase(it);
    }
    return ended;
}

// A thread handle that the thread's starter sets while another thread may take it (to join it)
// or let it go.
class SharedThreadHandle {
public:
    void set(std::thread thread)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_thread = std::move(thread);
    }
    std::thread take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::move(m_thread);
    }
    // Lets the thread go when it is the calling one (see joinOrLetGo); true when it was.
    bool letGoIfCalling()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!OwnThreads::isCalling(m_thread))
            return false;
        m_thread.detach();
        return true;
    }

private:
    std::mutex m_mutex;
    std::thread m_thread;
};
