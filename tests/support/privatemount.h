#pragma once

// A file system of the test's own, for the faults a host meets on its disk: a small tmpfs that
// can be filled (a full disk) and a read-only view of a folder. The mounts are seen only by the
// calling process and the processes it forks afterwards (a mount namespace of its own), so call
// these in a forked child (testsupport::runChild): the namespace stays the process's for good.
// Mounting needs the right to (root, as the suite runs); each function answers false, errno
// kept, when refused.
//
//   runChild([&] {
//       if (!testsupport::enterPrivateMounts() || !testsupport::mountSmallDisk(dir, 1 << 20))
//           std::_Exit(testsupport::mountsRefused);
//       ...
//   });

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace testsupport {

// The exit code of a child that could not make its mounts; its parent skips the test.
constexpr int mountsRefused = 77;

// A mount namespace of the process's own, with every mount private: nothing mounted later
// reaches the rest of the system.
inline bool enterPrivateMounts()
{
    return ::unshare(CLONE_NEWNS) == 0
        && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A tmpfs of that many bytes over folder (which must exist).
inline bool mountSmallDisk(const std::string& folder, std::size_t bytes)
{
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    return ::mount("tarsictest", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str())
        == 0;
}

// From now on folder (and what lies under it) reads as it is and refuses every write (EROFS).
// Files opened for writing before keep their descriptors' access.
inline bool makeReadOnly(const std::string& folder)
{
    return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0
        && ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr)
        == 0;
}

// Writes file until its file system has no byte left; true once a write met ENOSPC.
inline bool fillDisk(const std::string& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool full = false;
    // Large pieces first, then single bytes for the last partial block.
    for (std::size_t piece : {std::size_t {1} << 16, std::size_t {4096}, std::size_t {1}}) {
        const std::vector<char> zeros(piece, 0);
        for (;;) {
            const ssize_t n = ::write(fd, zeros.data(), zeros.size());
            if (n > 0)
                continue;
            full = n < 0 && errno == ENOSPC;
            break;
        }
        if (!full)
            break;
    }
    ::close(fd);
    return full;
}

// Gives every page of a file (a mapped shared-memory file such as SQLite's "-shm") its block
// now, by writing back what it holds: on a full tmpfs, touching a mapped page that has no
// block yet raises SIGBUS instead of failing a write. Call it while nothing else uses the file.
inline bool allocateWholeFile(const std::string& file)
{
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::vector<char> block(4096);
    off_t at = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::pread(fd, block.data(), block.size(), at);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (::pwrite(fd, block.data(), static_cast<std::size_t>(n), at) != n) {
            ok = false;
            break;
        }
        at += n;
    }
    ::close(fd);
    return ok;
}

} // namespace testsupport
