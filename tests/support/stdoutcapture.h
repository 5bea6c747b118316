#pragma once

// Standard output of the test program (or standard error, or another descriptor), caught into a
// file between start() and stop(): what the SDK's log copies there (and anything else written
// meanwhile). GoogleTest prints to standard output as well, so check what was caught after
// stop(). Header only.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

class StdoutCapture {
public:
    explicit StdoutCapture(std::string file, int fd = STDOUT_FILENO)
        : m_file(std::move(file))
        , m_fd(fd)
    {
    }
    ~StdoutCapture() { stop(); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    bool start()
    {
        std::fflush(nullptr);
        const int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        m_saved = ::dup(m_fd);
        const bool ok = m_saved >= 0 && ::dup2(fd, m_fd) >= 0;
        ::close(fd);
        return ok;
    }

    // Everything caught (flushed first); the descriptor goes where it went before.
    std::string stop()
    {
        if (m_saved >= 0) {
            std::fflush(nullptr);
            ::dup2(m_saved, m_fd);
            ::close(m_saved);
            m_saved = -1;
        }
        std::ifstream in(m_file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string m_file;
    int m_fd;
    int m_saved = -1;
};

} // namespace testsupport
