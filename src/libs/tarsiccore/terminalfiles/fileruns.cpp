/*
 * Runs file transfers on threads of their own and sees that a run's outcome goes through one
 * FinalAnswer. A Handle registers each run in the shared set, then starts a thread that passes the
 * body a Session for fetching, uploading and entering the module. The body's result is the answer,
 * unless answerLater has handed that duty to a callback. Ending the module marks the shared part
 * as ended and stops the registered runs, which then answer the stop code unless their result was
 * already a success.
 */
#include "terminalfiles/fileruns.h"

#include "errortext/errortext.h"
#include "ftp/ftpclient.h"
#include "ownthreads/finalanswer.h"
#include "ownthreads/moduleline.h"
#include "ownthreads/ownthreads.h"
#include "spdlogger/spdlogger.h"
#include "terminalfiles/terminalfiles.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr unsigned short kStopCode = ERR_CURL_ABORTED_BY_CALLBACK;

FileRuns::Result stopResult()
{
    return {kStopCode, descriptionWithError(kStopCode)};
}

} // namespace

// Shared by the run's thread, the set of live runs and whoever ends the module, hence the atomic
// flag.
struct FileRuns::Session::State {
    FtpClient client;
    std::atomic<bool> stopped {false};
    std::shared_ptr<FinalAnswer> final;
    // Once answerLater has set this, the result the body returns is not given.
    bool handedOn = false; // the run's thread only
    ModuleLine::Handle line;
    // An answer made inside a step (a request answered at once) waits until the step is over.
    std::atomic<std::thread::id> stepThread {};
    std::optional<FileRuns::Result> heldAnswer; // the step's thread only

    void stop()
    {
        // The flag goes first: a transfer broken off by the client then finds it set, and the run
        // answers the stop instead of the transfer's own error.
        stopped = true;
        client.stopForGood();
    }
};

struct FileRuns::Handle::Shared {
    // Guards ended and runs.
    mutable std::mutex mutex;
    bool ended = false;
    std::set<std::shared_ptr<Session::State>> runs;
    // Last: its end runs first when the shared part goes.
    OwnThreads threads;

    // Harmless for a run that was never inserted, which happens when start comes after the end.
    void remove(const std::shared_ptr<Session::State>& run)
    {
        std::lock_guard<std::mutex> lock(mutex);
        runs.erase(run);
    }
};

FileRuns::Session::Session(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

unsigned short FileRuns::Session::fetch(const ns::FtpParam& terminal, const std::string& remotePath,
    const std::string& localPath, std::string& text)
{
    // The copy in the lambda keeps the state alive for as long as the stop check is held.
    const std::shared_ptr<State> state = m_state;
    return TerminalFiles::fetchWith(
        state->client, [state] { return state->stopped.load(); }, terminal, remotePath, localPath,
        text);
}

unsigned short FileRuns::Session::upload(const ns::FtpParam& terminal, const std::string& localPath,
    const std::string& remotePath, std::string& text)
{
    const std::shared_ptr<State> state = m_state;
    return TerminalFiles::uploadWith(
        state->client, [state] { return state->stopped.load(); }, terminal, localPath, remotePath,
        text);
}

bool FileRuns::Session::stopped() const
{
    return m_state->stopped;
}

// Runs the step inside the module's line and returns false, without running it, if the run is
// already stopped. An answer the step caused on this thread is given only after the line is left,
// so the caller's callback does not run inside it.
bool FileRuns::Session::whileModuleLives(const std::function<void()>& step)
{
    if (m_state->stopped)
        return false;
    State& state = *m_state;
    const bool entered = state.line.enter([&] {
        state.stepThread = std::this_thread::get_id();
        step();
        state.stepThread = std::thread::id();
        return ModuleLine::After {};
    });
    state.stepThread = std::thread::id();
    if (state.heldAnswer) {
        // Taken out and cleared before it is given, so nothing is left held while the callback
        // runs.
        const FileRuns::Result held = std::move(*state.heldAnswer);
        state.heldAnswer.reset();
        state.final->give(held.first, held.second);
    }
    return entered;
}

ResultCallback FileRuns::Session::answerLater()
{
    m_state->handedOn = true;
    // Weak, so that a callback kept for long does not keep the run's FTP client with it. The
    // answer itself is held strongly and can be given after the run is gone.
    std::weak_ptr<State> weak = m_state;
    return [final = m_state->final, weak](unsigned short code, const char* text) {
        const std::shared_ptr<State> state = weak.lock();
        // Only an answer on the step's own thread is held back; one from another thread goes out
        // at once, even while the step runs. A second answer within the same step would replace
        // the held one.
        if (state && state->stepThread.load() == std::this_thread::get_id()) {
            state->heldAnswer = FileRuns::Result {code, text ? text : ""};
            return;
        }
        final->give(code, text ? text : "");
    };
}

FileRuns::Handle::Handle(std::shared_ptr<Shared> shared)
    : m_shared(std::move(shared))
{
}

void FileRuns::Handle::start(const char* name, ResultCallback answer, Body body) const
{
    const std::string what = name ? name : "a file run";
    auto run = std::make_shared<Session::State>();
    const Result stop = stopResult();
    // The one answer, with the stop code unless the run gives its own.
    auto final = std::make_shared<FinalAnswer>(
        [answer = std::move(answer)](unsigned short code, const std::string& text) {
            if (answer)
                answer(code, text.c_str());
        },
        stop.first, stop.second);
    run->final = final;
    run->line = m_shared->threads.line();
    {
        // Once ended is set, the end has already copied the set, so a run added now would miss its
        // stop.
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        if (!m_shared->ended)
            m_shared->runs.insert(run);
    }
    // The thread belongs to the shared part, so a strong pointer in it would let the run keep its
    // own owner alive.
    std::weak_ptr<Shared> weak = m_shared;
    const bool started = m_shared->threads.start(
        what.c_str(), [weak, run, body = std::move(body), what]() mutable {
            // Stays as it is when the stop came before the body could start.
            Result result = stopResult();
            if (!run->stopped)
                FinalAnswer::guarded(
                    what.c_str(),
                    [&] {
                        Session session(run);
                        result = body(session);
                    },
                    [&](const std::string& text) {
                        result = {ERR_COMMON, text};
                    });
            // A run the end reached answers the stop, unless it had done its work.
            if (run->stopped && result.first != 0)
                result = stopResult();
            // Done before the answer, so that a callback asking running() no longer finds this run
            // counted.
            if (const std::shared_ptr<Shared> shared = weak.lock())
                shared->remove(run);
            // Moved out of the state, so that after answerLater only the callbacks handed out
            // still hold the answer once this thread is done.
            std::shared_ptr<FinalAnswer> final = std::move(run->final);
            if (!run->handedOn)
                final->give(result.first, result.second);
        });
    if (!started) {
        TLOG_WARN("{} not started: the module is ending", what);
        m_shared->remove(run);
        // The thread never ran, so the answer is given here, with the stop code set above.
        run->final = nullptr;
        final->giveFailure();
    }
}

FileRuns::FileRuns()
    : m_handle(std::make_shared<Handle::Shared>())
{
}

FileRuns::~FileRuns()
{
    end();
}

FileRuns::Handle FileRuns::handle() const
{
    return m_handle;
}

void FileRuns::end()
{
    Handle::Shared& shared = *m_handle.m_shared;
    shared.threads.end([&shared] {
        // Copied under the lock and stopped outside it, because a run that finishes takes the same
        // mutex in remove. The copies also keep each state alive until its stop has returned.
        std::vector<std::shared_ptr<Session::State>> runs;
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            shared.ended = true;
            runs.assign(shared.runs.begin(), shared.runs.end());
        }
        for (const auto& run : runs)
            run->stop();
    });
}

// Counts runs whose thread has not finished its body; one that only waits for a callback from
// answerLater is no longer included.
std::size_t FileRuns::running() const
{
    std::lock_guard<std::mutex> lock(m_handle.m_shared->mutex);
    return m_handle.m_shared->runs.size();
}
