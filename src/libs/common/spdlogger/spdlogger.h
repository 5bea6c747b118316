#pragma once

#include "spdlogger/rotatingfilesink.h"
#include "zlcommon_global.h"

#include <spdlog/logger.h>

#include <memory>
#include <string>

// Numbers equal spdlog's level numbers.
enum class LogLevel : int {
    Trace = 0,
    Debug = 1,
    Info = 2,
    Warn = 3,
    Error = 4,
    Critical = 5,
    Off = 6
};

// The process-wide logger "spdlog" that every library of the SDK writes to: a size-rotated
// file plus an optional copy on standard output.
class ZLCOMMON_EXPORT SpdLogger {
public:
    // Builds and registers the logger. maxSizeMiB is the size of one file, maxFiles the
    // number of rotated files kept beside the base file. False (and a line on standard
    // error) when the file cannot be opened or a logger is already registered. The first
    // logger built also takes Qt's message output (QtMessageLog).
    static bool init(const std::string& fileName, int maxSizeMiB, int maxFiles, LogLevel level,
        LogRotateCallback rotateCallback, bool console);

    // The logger, or an empty pointer before the first init.
    static std::shared_ptr<spdlog::logger> getSpdLog();

    // A line on standard error where the log cannot say it (no log yet, a sink that fails):
    // what, then the text (a file name, an exception's text) masked and escaped as a peer's
    // text in the log is (LogText::maskedNetwork), so it stays one line; one write.
    static void printWithoutLog(const char* what, const std::string& text);

    // The logger's error handler: spdlog's report of a sink that failed (a full disk, a
    // rotation that could not rename), through printWithoutLog, at most one a second.
    static void reportLogError(const std::string& what);

    // Levels 0..6; anything else leaves the level as it is.
    static void setLogLevel(LogLevel level);

    static constexpr const char* loggerName = "spdlog";
    static constexpr const char* pattern = "[%Y-%m-%d %H:%M:%S.%f] %l %v";
    static constexpr const char* lineEnd = "\r\n";
};

// Log through the process-wide logger with "[file:function:line] " in front of the text.
// Nothing happens before the logger is built, and a log call never throws.
#define TLOG_AT(lvl, fmt, ...)                                                                     \
    do {                                                                                           \
        try {                                                                                      \
            if (auto tlogLogger_ = SpdLogger::getSpdLog())                                         \
                tlogLogger_->log(                                                                  \
                    lvl, "[{}:{}:{}] " fmt, __FILE__, __func__, __LINE__, ##__VA_ARGS__);          \
        } catch (...) {                                                                            \
        }                                                                                          \
    } while (0)

#define TLOG_TRACE(fmt, ...) TLOG_AT(spdlog::level::trace, fmt, ##__VA_ARGS__)
#define TLOG_DEBUG(fmt, ...) TLOG_AT(spdlog::level::debug, fmt, ##__VA_ARGS__)
#define TLOG_INFO(fmt, ...) TLOG_AT(spdlog::level::info, fmt, ##__VA_ARGS__)
#define TLOG_WARN(fmt, ...) TLOG_AT(spdlog::level::warn, fmt, ##__VA_ARGS__)
#define TLOG_ERROR(fmt, ...) TLOG_AT(spdlog::level::err, fmt, ##__VA_ARGS__)
#define TLOG_CRITICAL(fmt, ...) TLOG_AT(spdlog::level::critical, fmt, ##__VA_ARGS__)
