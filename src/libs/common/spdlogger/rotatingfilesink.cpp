#include "rotatingfilesink.h"

#include "playerpath/playerpath.h"
#include "spdlogger/refusedlogfile.h"
#include "spdlogger/spdlogger.h"

#include <spdlog/common.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Splits "dir/name.ext" into ("dir/name", ".ext"). A leading dot (hidden file), a trailing
// dot or a dot in a folder name is not an extension.
std::pair<std::string, std::string> splitByExtension(const std::string& name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot == name.size() - 1)
        return {name, std::string()};
    const auto sep = name.find_last_of("/\\");
    if (sep != std::string::npos && sep >= dot - 1)
        return {name, std::string()};
    return {name.substr(0, dot), name.substr(dot)};
}

bool isFile(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Over the target in one step: a rename that fails leaves the older file there.
bool renameFile(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

rotating_file_sink::rotating_file_sink(std::string baseFileName, std::uint64_t maxSize,
    std::uint64_t maxFiles, LogRotateCallback rotateCallback)
    : m_baseFileName(std::move(baseFileName))
    , m_maxSize(maxSize)
    , m_maxFiles(maxFiles)
    , m_rotateAt(maxSize)
    , m_rotateCallback(std::move(rotateCallback))
{
    open(false);
    struct stat st { };
    if (::fstat(m_fd, &st) != 0) {
        const int error = errno;
        close();
        spdlog::throw_spdlog_ex("Failed getting file size from fd", error);
    }
    m_currentSize = static_cast<std::uint64_t>(st.st_size);
}

rotating_file_sink::~rotating_file_sink()
{
    // The last lines may not land (a full disk); nobody is left to catch an exception.
    const std::string failure = close();
    if (!failure.empty())
        SpdLogger::printWithoutLog("Log error: ", failure);
}

std::string rotating_file_sink::calcFileName(const std::string& baseFileName, std::uint64_t index)
{
    if (index == 0)
        return baseFileName;
    const auto parts = splitByExtension(baseFileName);
    return parts.first + "." + std::to_string(index) + parts.second;
}

std::uint64_t rotating_file_sink::currentSize()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return m_currentSize;
}

void rotating_file_sink::open(bool truncate)
{
    m_fileName = m_baseFileName;
    // The log is the user's alone (0600), and a link planted under its name is not followed:
    // another user must not read it or choose the file it is appended to.
    const int flags = O_WRONLY | (truncate ? O_TRUNC : O_APPEND);
    int lastErrno = 0;
    for (int tries = 0; tries < m_openTries; ++tries) {
        m_fd = PlayerPath::openPrivateFile(m_baseFileName, flags);
        const int openErrno = errno;
        if (m_fd >= 0)
            return;
        if (openErrno == ELOOP || openErrno == EPERM)
            throw refused_log_file("Refused log file " + m_baseFileName
                + (openErrno == ELOOP ? ": it is a link" : ": it is no plain file of this user"));
        lastErrno = openErrno;
        std::this_thread::sleep_for(std::chrono::milliseconds(m_openInterval));
    }
    spdlog::throw_spdlog_ex("Failed opening file " + m_baseFileName + " for writing", lastErrno);
}

std::string rotating_file_sink::close()
{
    if (m_fd < 0)
        return std::string();
    std::string failure = writePending();
    m_pending.clear(); // what did not land now is lost, and said so
    // A network or quota file system may report a write that failed only here.
    if (::close(m_fd) != 0 && failure.empty())
        failure = spdlog::spdlog_ex("Failed closing file " + m_fileName, errno).what();
    m_fd = -1;
    return failure;
}

std::string rotating_file_sink::writePending()
{
    std::size_t done = 0;
    int error = 0;
    while (done < m_pending.size() && m_fd >= 0) {
        const ssize_t n = ::write(m_fd, m_pending.data() + done, m_pending.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            m_currentSize += static_cast<std::uint64_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            error = n < 0 ? errno : EIO;
            break;
        }
    }
    m_pending.erase(0, done);
    if (m_pending.empty())
        return std::string();
    return spdlog::spdlog_ex("Failed writing to file " + m_fileName, error ? error : EBADF).what();
}

void rotating_file_sink::sink_it_(const spdlog::details::log_msg& msg)
{
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    if (m_fd < 0) // a rotation could not open the new file: try again
        open(false);
    const std::size_t size = formatted.size();
    std::string failure;
    if (m_currentSize + m_pending.size() + size > m_rotateAt) {
        // What waits belongs to the current file. An empty file is not rotated: a single
        // message longer than the limit would otherwise push a real file out of the set for an
        // empty one.
        failure = writePending();
        if (failure.empty() && m_currentSize > 0)
            failure = rotate();
    }
    if (!m_pending.empty() && m_pending.size() + size > kBufferSize) {
        const std::string written = writePending();
        if (failure.empty())
            failure = written;
    }
    if (m_pending.empty() || m_pending.size() + size <= kBufferSize) {
        m_pending.append(formatted.data(), size);
    } else if (failure.empty()) {
        failure = "Dropped a line for " + m_fileName + ": earlier lines wait to be written";
    }
    // A line longer than the buffer goes out at once.
    if (m_pending.size() >= kBufferSize) {
        const std::string written = writePending();
        if (failure.empty())
            failure = written;
    }
    // Reported once the message is in the live file (or waits for it), so that the failure
    // loses no line.
    if (!failure.empty())
        spdlog::throw_spdlog_ex(failure);
}

void rotating_file_sink::flush_()
{
    const std::string failure = writePending();
    if (!failure.empty())
        spdlog::throw_spdlog_ex(failure);
}

std::string rotating_file_sink::rotate()
{
    // Nothing waits (the caller wrote it), so a failure here is the close's own.
    const std::string closeFailure = close();
    for (std::uint64_t i = m_maxFiles; i > 0; --i) {
        const std::string source = calcFileName(m_baseFileName, i - 1);
        if (!isFile(source))
            continue;
        const std::string target = calcFileName(m_baseFileName, i);
        if (!renameFile(source, target)) {
            // Another process (a viewer, a virus scanner) may hold the target for a moment.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!renameFile(source, target)) {
                const int lastErrno = errno;
                // The live file still holds its lines: go on appending to it, and try again
                // once it has grown by another limit's worth (not at every line, each of which
                // would wait and fail again while the cause stays).
                open(false);
                m_currentSize = openedSize();
                m_rotateAt = m_currentSize + std::min(m_maxSize, UINT64_MAX - m_currentSize);
                return spdlog::spdlog_ex(
                    "rotating_file_sink: failed renaming " + source + " to " + target, lastErrno)
                    .what();
            }
        }
        if (i == m_maxFiles && m_rotateCallback) {
            // A failing callback must not leave the sink without an open file.
            try {
                m_rotateCallback(target);
            } catch (...) {
            }
        }
    }
    open(true);
    m_currentSize = 0;
    m_rotateAt = m_maxSize;
    return closeFailure;
}

std::uint64_t rotating_file_sink::openedSize() const
{
    struct stat st { };
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}
