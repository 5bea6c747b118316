#pragma once

// A small file system of the test's own, for a disk that is full: a tmpfs of a few KiB mounted
// over a folder in a mount namespace of the calling process alone. Use it in a child process
// (runChild), since the namespace is the process's for the rest of its life; the parent and
// other tests keep seeing the folder as it was.
//
//   testsupport::runInChild([&] {
//       testsupport::SmallTmpfs disk(folder, 64 * 1024);
//       ASSERT_TRUE(disk.ok()) << disk.why();
//       ASSERT_TRUE(disk.fill());
//       ... a write into folder now fails with ENOSPC
//   });

#include <sys/mount.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

class SmallTmpfs {
public:
    SmallTmpfs(const std::string& folder, std::size_t bytes)
        : m_folder(folder)
    {
        if (::unshare(CLONE_NEWNS) != 0) {
            m_why = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
            return;
        }
        // Mounts made here must not reach the namespace the process came from.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            m_why = std::string("making / private: ") + std::strerror(errno);
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            m_why = std::string("mounting tmpfs: ") + std::strerror(errno);
            return;
        }
        m_ok = true;
    }

    bool ok() const { return m_ok; }
    const std::string& why() const { return m_why; }

    // Writes a file ("filler" in the folder) until the file system has no block left.
    bool fill()
    {
        const std::string path = m_folder + "/filler";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::vector<char> block(4096, 'f');
        bool full = false;
        for (;;) {
            const ssize_t n = ::write(fd, block.data(), block.size());
            if (n < 0) {
                full = errno == ENOSPC;
                break;
            }
        }
        ::close(fd);
        return full;
    }

private:
    std::string m_folder;
    bool m_ok = false;
    std::string m_why;
};

} // namespace testsupport
