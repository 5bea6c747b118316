#include "qtmessagelog.h"

#include "logmask/logmask.h"
#include "spdlogger/consolesink.h"
#include "spdlogger/spdlogger.h"
#include "utf8text/utf8text.h"

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

// The handler in place before this one; set once, read by every message. A message that
// arrives between the installation and the store waits for it (a host's handler would miss it).
std::atomic<QtMessageHandler> s_next {nullptr};
std::atomic<bool> s_installed {false};

spdlog::level::level_enum levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return spdlog::level::debug;
    case QtInfoMsg:
        return spdlog::level::info;
    case QtWarningMsg:
        return spdlog::level::warn;
    case QtCriticalMsg:
        return spdlog::level::err;
    case QtFatalMsg:
        return spdlog::level::critical;
    }
    return spdlog::level::warn;
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Qt calls handlers from any thread and from code that cannot take an exception.
    while (!s_installed.load(std::memory_order_acquire))
        std::this_thread::yield();
    try {
        const std::string text = QtMessageLog::shown(message);
        // Qt's debug and information lines (the libraries' twins of their log lines among them)
        // would double the log; its warnings are worth keeping.
        auto logger = type == QtDebugMsg || type == QtInfoMsg ? nullptr : SpdLogger::getSpdLog();
        if (logger) {
            const char* category = context.category ? context.category : "default";
            // The text is escaped already: the line writer leaves it as it is.
            logger->log(levelOf(type), "[Qt:{}] {}", category, text);
        }
        if (const QtMessageHandler next = s_next.load()) {
            next(type, context, QString::fromUtf8(text.data(), static_cast<int>(text.size())));
        } else {
            const std::string line = text + '\n';
            console_sink::writeWhole(STDERR_FILENO, line.data(), line.size());
        }
    } catch (...) {
    }
}

} // namespace

std::string QtMessageLog::shown(const QString& message)
{
    const QByteArray utf8 = message.toUtf8();
    std::string masked(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    if (LogMask::mayHoldSecret(masked))
        masked = LogMask::maskSecrets(masked);
    std::string out;
    out.reserve(masked.size());
    Utf8Text::appendEscaped(out, masked);
    return out;
}

void QtMessageLog::install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        s_next.store(qInstallMessageHandler(&handle));
        s_installed.store(true, std::memory_order_release);
    });
}
