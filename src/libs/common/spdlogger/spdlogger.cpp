#include "spdlogger.h"

#include "consolesink.h"
#include "lineformatter.h"
#include "refusedlogfile.h"
#include "utf8text/utf8text.h"

#include <spdlog/details/registry.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

// Written by init, copied by every log call; the atomic access keeps a late second init
// from racing with threads that log.
std::shared_ptr<spdlog::logger> s_logger;

} // namespace

void SpdLogger::printWithoutLog(const char* what, const std::string& text)
{
    std::string line = what;
    Utf8Text::appendEscaped(line, text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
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
        auto logger = std::make_shared<spdlog::logger>(loggerName, sinks.begin(), sinks.end());
        std::atomic_store(&s_logger, logger);
        logger->set_formatter(std::make_unique<LineFormatter>(lineEnd));
        logger->flush_on(spdlog::level::warn);
        spdlog::details::registry::instance().register_logger(logger);
        setLogLevel(level);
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
    return std::atomic_load(&s_logger);
}

void SpdLogger::setLogLevel(LogLevel level)
{
    const int value = static_cast<int>(level);
    if (value < 0 || value > 6)
        return;
    if (auto logger = getSpdLog())
        logger->set_level(static_cast<spdlog::level::level_enum>(value));
}
