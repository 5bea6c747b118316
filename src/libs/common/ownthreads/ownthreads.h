#pragma once

#include "ownthreads/moduleline.h"
#include "zlcommon_global.h"

#include <functional>
#include <memory>
#include <thread>

// The threads one module starts (workers, progress reports, watchers, callback threads) and
// the end of the module's life, the same for every module:
//
// - start() runs a body on a new thread of the module (an exception of the body is logged,
//   never let out); threads that have ended are joined at the next start() or joinEnded().
// - line() is the "gone" handle those threads reach the module through (see ModuleLine).
// - end(stopRuns), called by the module's destructor: marks the module gone (waiting for a step
//   under way on another thread), stops its runs, then joins its threads. Called on one of
//   them (a host answer that destroys the module), it joins none: every thread is let go and
//   ends by itself, touching only what its run holds, never the module.
//
// A concurrent end() waits for the one that joins. start() after end() is refused.
//
// At the process's exit (processEnds(), called as the SDK's statics go) end() waits for a thread
// only until processEndWaitMs after that call, then lets it go as above: a thread the host holds
// inside an answer may never come back (a Java virtual machine that is ending blocks every thread
// entering it, and System.exit inside an answer waits on that thread for the exit to finish), and
// the host's exit must not wait for it.
class ZLCOMMON_EXPORT OwnThreads {
public:
    OwnThreads();
    // end() without runs to stop.
    ~OwnThreads();
    OwnThreads(const OwnThreads&) = delete;
    OwnThreads& operator=(const OwnThreads&) = delete;

    // False when no thread could be made (logged) or the module is ending; the body then does
    // not run.
    bool start(const char* name, std::function<void()> body);
    // True on a thread start() made, until its body has returned.
    bool onOwnThread() const;
    // Joins the threads whose bodies have returned, never the calling thread.
    void joinEnded();
    void end(const std::function<void()>& stopRuns = {});

    bool gone() const;
    ModuleLine::Handle line() const;
    // Threads started and not yet joined or let go.
    std::size_t count() const;

    // The same rule for a lone thread a module keeps by hand: joined, or let go when it is the
    // calling thread (it ends by itself and touches only what it holds).
    static bool isCalling(const std::thread& thread);
    static void joinOrLetGo(std::thread& thread);

    // The process exits: from now on every end() waits at most until processEndWaitMs from the
    // first call. Once per process; later calls change nothing.
    static void processEnds();
    static constexpr int processEndWaitMs = 2000;

    struct Shared;

private:
    ModuleLine m_line;
    std::shared_ptr<Shared> m_shared;
};
