#include "consolesink.h"

#include "lineformatter.h"

#include <spdlog/pattern_formatter.h>

#include <cerrno>
#include <climits>
#include <mutex>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace {

// What one write of waiting records may hold: a pipe writes that much at once.
constexpr std::size_t kChunk = PIPE_BUF;

} // namespace

console_sink::console_sink()
    : m_mutex(spdlog::details::console_mutex::mutex())
    , m_formatter(std::make_unique<LineFormatter>())
    , m_terminal(::isatty(STDOUT_FILENO) == 1)
{
    m_pending.reserve(kChunk);
}

console_sink::~console_sink()
{
    std::lock_guard<spdlog::details::console_mutex::mutex_t> lock(m_mutex);
    writePending();
}

bool console_sink::writeWhole(int fd, const char* data, std::size_t size)
{
    // A reader that went away (a closed pipe) must not end the host through SIGPIPE's default:
    // the signal is held for this thread while it writes, and one this write raised is taken
    // back; the write fails with EPIPE and the text is dropped.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    const bool held = ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous) == 0;
    sigset_t pending;
    sigemptyset(&pending);
    const bool pendingBefore
        = held && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;

    bool whole = true;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor a host made non-blocking: wait a moment for room, not for ever.
            pollfd p {fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0) {
                whole = false;
                break;
            }
        } else {
            if (n < 0 && errno == EPIPE && held && !pendingBefore) {
                const timespec none {0, 0};
                while (::sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) { }
            }
            whole = false;
            break;
        }
    }
    if (held)
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return whole;
}

void console_sink::log(const spdlog::details::log_msg& msg)
{
    spdlog::memory_buf_t formatted;
    std::lock_guard<spdlog::details::console_mutex::mutex_t> lock(m_mutex);
    m_formatter->format(msg, formatted);
    if (!m_pending.empty() && m_pending.size() + formatted.size() > kChunk)
        writePending();
    if (m_terminal || formatted.size() > kChunk) {
        writeWhole(STDOUT_FILENO, formatted.data(), formatted.size());
        return;
    }
    m_pending.append(formatted.data(), formatted.size());
}

void console_sink::flush()
{
    std::lock_guard<spdlog::details::console_mutex::mutex_t> lock(m_mutex);
    writePending();
}

void console_sink::writePending()
{
    if (m_pending.empty())
        return;
    writeWhole(STDOUT_FILENO, m_pending.data(), m_pending.size());
    m_pending.clear();
}

void console_sink::set_pattern(const std::string& pattern)
{
    set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern));
}

void console_sink::set_formatter(std::unique_ptr<spdlog::formatter> formatter)
{
    std::lock_guard<spdlog::details::console_mutex::mutex_t> lock(m_mutex);
    m_formatter = std::move(formatter);
}
