#include "spdlogger.h"

#include "consolesink.h"
#include "lineformatter.h"
#include "logmask/logtext.h"
#include "qtmessagelog.h"
#include "refusedlogfile.h"

#include <spdlog/details/registry.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

namespace {

// Written once by init, whole, and copied by every log call. It lives to the end of the process:
// the SDK's threads (and Qt's messages) may still log while a host process exits, after the
// statics are destroyed; what waits in the file sink's buffer is written at exit instead.
std::shared_ptr<spdlog::logger>& published()
{
    static auto* const logger = new std::shared_ptr<spdlog::logger>;
    return *logger;
}

void flushNow()
{
    try {
        if (auto logger = SpdLogger::getSpdLog())
            logger->flush();
    } catch (...) {
    }
}

// Lines below warning wait in the sinks' buffers; a second is the most they wait while the
// host runs on. The thread is the logger's own: it ends at exit (or when the library is
// unloaded), joined before the last flush, so it never runs into the statics' end; and it is
// ended before a fork and started again after it in the parent, so that a fork never meets a
// flush half done (the child would find a sink's lock taken for ever) and a process whose only
// other thread is this one forks as a single thread. A forked child has no flusher.
struct Flusher {
    std::mutex control; // start, stop and fork, one at a time
    std::mutex waking;
    std::condition_variable wake;
    bool ending = false;
    bool wanted = false;
    std::thread thread;
};

Flusher& flusher()
{
    static auto* const state = new Flusher; // used while statics go
    return *state;
}

void runFlusher(Flusher& state)
{
    std::unique_lock<std::mutex> waiting(state.waking);
    while (!state.wake.wait_for(waiting, std::chrono::seconds(1), [&] { return state.ending; })) {
        waiting.unlock();
        flushNow();
        waiting.lock();
    }
}

// Under state.control.
void endFlusherThread(Flusher& state)
{
    if (!state.thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(state.waking);
        state.ending = true;
    }
    state.wake.notify_all();
    state.thread.join();
    state.ending = false;
}

// Under state.control.
void startFlusherThread(Flusher& state)
{
    if (state.wanted && !state.thread.joinable())
        state.thread = std::thread([&state] { runFlusher(state); });
}

void stopFlusher()
{
    Flusher& state = flusher();
    {
        std::lock_guard<std::mutex> lock(state.control);
        state.wanted = false;
        endFlusherThread(state);
    }
    flushNow();
}

void startFlusher()
{
    ::pthread_atfork(
        [] {
            Flusher& state = flusher();
            state.control.lock();
            endFlusherThread(state);
        },
        [] {
            Flusher& state = flusher();
            startFlusherThread(state);
            state.control.unlock();
        },
        [] {
            Flusher& state = flusher();
            state.wanted = false;
            state.control.unlock();
        });
    Flusher& state = flusher();
    std::lock_guard<std::mutex> lock(state.control);
    state.wanted = true;
    startFlusherThread(state);
}

} // namespace

void SpdLogger::printWithoutLog(const char* what, const std::string& text)
{
    std::string line = what;
    line += LogText::maskedNetwork(text);
    line += '\n';
    console_sink::writeWhole(STDERR_FILENO, line.data(), line.size());
}

void SpdLogger::reportLogError(const std::string& what)
{
    // A failing disk fails every line with the same text, often two texts in turn (the write
    // and the rotation): each text is said once a second, with the count of the repeats not
    // shown; another text is said at once.
    struct Said {
        std::string text;
        std::chrono::steady_clock::time_point at;
        unsigned repeats = 0;
    };
    struct Recent {
        std::mutex mutex;
        std::vector<Said> said; // the last few texts, oldest first
    };
    constexpr std::size_t kKept = 8;
    static Recent* const recent = new Recent; // threads that log at exit still find it
    const auto now = std::chrono::steady_clock::now();
    unsigned repeats = 0;
    {
        std::lock_guard<std::mutex> lock(recent->mutex);
        auto& said = recent->said;
        auto it
            = std::find_if(said.begin(), said.end(), [&](const Said& s) { return s.text == what; });
        if (it != said.end() && now - it->at < std::chrono::seconds(1)) {
            ++it->repeats;
            return;
        }
        if (it != said.end()) {
            repeats = it->repeats;
            said.erase(it);
        } else if (said.size() == kKept) {
            said.erase(said.begin());
        }
        said.push_back({what, now, 0});
    }
    const std::string head = repeats == 0
        ? std::string("Log error: ")
        : "Log error (" + std::to_string(repeats) + " more not shown): ";
    printWithoutLog(head.c_str(), what);
}

// The file is the user's alone (mode 0600) and is not opened through a link or when it is
// another user's: then the logger goes on without it.
bool SpdLogger::init(const std::string& fileName, int maxSizeMiB, int maxFiles, LogLevel level,
    LogRotateCallback rotateCallback, bool console)
{
    try {
        std::vector<spdlog::sink_ptr> sinks;
        if (console)
            sinks.push_back(std::make_shared<console_sink>());
        // Widened before multiplying: 2048 MiB and more would overflow an int.
        const std::uint64_t maxSize
            = maxSizeMiB > 0 ? static_cast<std::uint64_t>(maxSizeMiB) * 1048576u : 0;
        const std::uint64_t fileCount = maxFiles > 0 ? static_cast<std::uint64_t>(maxFiles) : 0;
        try {
            sinks.push_back(std::make_shared<rotating_file_sink>(
                fileName, maxSize, fileCount, std::move(rotateCallback)));
        } catch (const refused_log_file& e) {
            // Someone else's file or a link under the log's name: log without the file.
            printWithoutLog("Log file not used: ", e.what());
        }
        // Whole before any thread can reach it: its line writer, its level and its error
        // handler (spdlog's own would print a sink's failure, the log's path in it, raw).
        auto logger = std::make_shared<spdlog::logger>(loggerName, sinks.begin(), sinks.end());
        logger->set_formatter(std::make_unique<LineFormatter>(lineEnd));
        logger->set_error_handler(&SpdLogger::reportLogError);
        logger->flush_on(spdlog::level::warn);
        const int value = static_cast<int>(level);
        if (value >= 0 && value <= 6)
            logger->set_level(static_cast<spdlog::level::level_enum>(value));
        // Throws while another logger holds the name: the one in use stays.
        spdlog::details::registry::instance().register_logger(logger);
        std::atomic_store(&published(), logger);
        static const bool flushes = [] {
            startFlusher();
            return std::atexit(&stopFlusher) == 0;
        }();
        (void)flushes;
        QtMessageLog::install();
        return true;
    } catch (const std::exception& e) {
        printWithoutLog("Log initialization failed: ", e.what());
    } catch (...) {
        printWithoutLog("Log initialization failed: ", "unknown error");
    }
    return false;
}

std::shared_ptr<spdlog::logger> SpdLogger::getSpdLog()
{
    return std::atomic_load(&published());
}

void SpdLogger::setLogLevel(LogLevel level)
{
    const int value = static_cast<int>(level);
    if (value < 0 || value > 6)
        return;
    if (auto logger = getSpdLog())
        logger->set_level(static_cast<spdlog::level::level_enum>(value));
}
