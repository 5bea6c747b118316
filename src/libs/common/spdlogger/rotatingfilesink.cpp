#include "rotatingfilesink.h"

#include "playerpath/playerpath.h"
#include "spdlogger/refusedlogfile.h"

#include <spdlog/common.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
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

bool renameFile(const std::string& from, const std::string& to)
{
    std::remove(to.c_str());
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
    if (!m_file)
        spdlog::throw_spdlog_ex("Cannot use size() on closed file " + m_fileName);
    struct stat st { };
    if (::fstat(::fileno(m_file), &st) != 0)
        spdlog::throw_spdlog_ex("Failed getting file size from fd", errno);
    m_currentSize = static_cast<std::uint64_t>(st.st_size);
}

rotating_file_sink::~rotating_file_sink()
{
    close();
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
    close();
    m_fileName = m_baseFileName;
    // The log is the user's alone (0600), and a link planted under its name is not followed:
    // another user must not read it or choose the file it is appended to.
    const int flags = O_WRONLY | (truncate ? O_TRUNC : O_APPEND);
    int lastErrno = 0;
    for (int tries = 0; tries < m_openTries; ++tries) {
        const int fd = PlayerPath::openPrivateFile(m_baseFileName, flags);
        const int openErrno = errno;
        if (fd < 0 && (openErrno == ELOOP || openErrno == EPERM))
            throw refused_log_file("Refused log file " + m_baseFileName
                + (openErrno == ELOOP ? ": it is a link" : ": it is no plain file of this user"));
        m_file = fd < 0 ? nullptr : ::fdopen(fd, truncate ? "wb" : "ab");
        if (m_file) {
            // Lines below warn collect here until the next flush; a larger buffer than the
            // stream's 4 KiB default means fewer, larger writes.
            std::setvbuf(m_file, nullptr, _IOFBF, kBufferSize);
            return;
        }
        lastErrno = errno;
        if (fd >= 0)
            ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(m_openInterval));
    }
    spdlog::throw_spdlog_ex("Failed opening file " + m_baseFileName + " for writing", lastErrno);
}

void rotating_file_sink::close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

void rotating_file_sink::sink_it_(const spdlog::details::log_msg& msg)
{
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    std::uint64_t newSize = m_currentSize + formatted.size();
    std::string rotationFailure;
    // An empty file is not rotated: a single message longer than the limit would otherwise
    // push a real file out of the set for an empty one.
    if (newSize > m_rotateAt && m_currentSize > 0) {
        rotationFailure = rotate();
        newSize = m_currentSize + formatted.size();
    }
    m_currentSize = newSize;
    if (!m_file)
        spdlog::throw_spdlog_ex("Failed writing to file " + m_fileName + ": file is closed");
    if (std::fwrite(formatted.data(), 1, formatted.size(), m_file) != formatted.size())
        spdlog::throw_spdlog_ex("Failed writing to file " + m_fileName, errno);
    // Reported once the message is in the live file, so that the failure loses no line.
    if (!rotationFailure.empty())
        spdlog::throw_spdlog_ex(rotationFailure);
}

void rotating_file_sink::flush_()
{
    if (m_file && std::fflush(m_file) != 0)
        spdlog::throw_spdlog_ex("Failed flush to file " + m_fileName, errno);
}

std::string rotating_file_sink::rotate()
{
    close();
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
    return std::string();
}

std::uint64_t rotating_file_sink::openedSize() const
{
    struct stat st { };
    if (!m_file || ::fstat(::fileno(m_file), &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}
