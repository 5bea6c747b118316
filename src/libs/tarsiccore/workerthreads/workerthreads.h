#pragma once

#include "tarsiccore_global.h"

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

// The threads one module starts for its transfers, owned by it: start() runs a body on a new
// thread (an exception of the body is logged, never let out), threads that have ended are
// joined at the next start(), and joinAll() (also the destructor) joins the rest. The owner
// makes its bodies end first (stop flags); joinAll() only waits.
class TARSIC_EXPORT WorkerThreads {
public:
    WorkerThreads() = default;
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // False when no thread could be made (logged); the body then does not run.
    bool start(const char* name, std::function<void()> body);
    // Waits for every thread. A thread that calls it (a host callback tearing the owner down)
    // is left to end on its own, as no thread can wait for itself.
    void joinAll();
    // Threads started and not yet joined.
    std::size_t count() const;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void joinEndedLocked();

    mutable std::mutex m_mutex;
    std::list<Worker> m_workers;
};
