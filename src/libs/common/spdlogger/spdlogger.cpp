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
// host runs on. A fork never meets a flush half done: the child would find a sink's lock taken
// for ever.
void startFlusher()
{
    static auto* const flushing = new std::mutex; // the thread runs on while statics go
    static thread_local bool flusher = false;
    ::pthread_atfork(
        [] {
            if (!flusher)
                flushing->lock();
        },
        [] {
            if (!flusher)
                flushing->unlock();
        },
        [] {
            if (!flusher)
                flushing->unlock();
        });
    std::thread([] {
        flusher = true;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            std::lock_guard<std::mutex> lock(*flushing);
            flushNow();
        }
    }).detach();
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
            return std::atexit(&flushNow) == 0;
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
