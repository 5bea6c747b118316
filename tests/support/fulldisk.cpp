/*
 * Mounts a size-limited tmpfs in a mount namespace of its own, where a test can fill it, turn
 * folders read-only or give a file its blocks ahead of time. The constructor enters the namespace,
 * cuts mount propagation and only then mounts; a step that fails leaves its reason and m_mounted
 * false. runOnFullDisk does this in a child process, so the caller's own mounts stay untouched,
 * and reads the outcome from the exit code: kUnavailable means a skip, any other nonzero code or a
 * signal a failure.
 */
#include "fulldisk.h"

#include "childrun.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <utility>
#include <vector>

namespace testsupport {

namespace {

// The child's exit code for "no tmpfs here": not a failure, a skip.
constexpr int kUnavailable = 77;

bool writeText(const char* path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    // Closing flushes the buffer, so a write that the kernel refuses shows in the stream's state
    // before it is returned.
    out.close();
    return bool(out);
}

// Root may make a mount namespace as it is; another user first maps itself to root in a user
// namespace of its own.
bool enterMountNamespace(std::string& reason)
{
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) == 0)
            return true;
        reason = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
        return false;
    }
    // Both ids are read before unshare(): in the new user namespace they show as the overflow id
    // until the maps are written.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        reason = std::string("unshare(CLONE_NEWUSER | CLONE_NEWNS): ") + std::strerror(errno);
        return false;
    }
    // The order matters: without privileges outside, the kernel refuses a gid_map until setgroups
    // is denied. A map of "0 1000 1" makes outer user 1000 root inside, for that one id.
    if (!writeText("/proc/self/setgroups", "deny")
        || !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n")
        || !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
        reason = "cannot map this user in a user namespace";
        return false;
    }
    return true;
}

} // namespace

FullDisk::FullDisk(std::uint64_t bytes, const std::string& folder)
{
    if (folder.empty()) {
        char pattern[] = "/tmp/tarsic-fulldisk-XXXXXX";
        if (!::mkdtemp(pattern)) {
            m_reason = std::string("mkdtemp: ") + std::strerror(errno);
            return;
        }
        m_path = pattern;
        // Only a folder made here is removed by the destructor; one that the caller named stays.
        m_madeFolder = true;
    } else {
        m_path = folder;
    }
    if (!enterMountNamespace(m_reason))
        return;
    // Nothing mounted here may reach the machine's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        m_reason = std::string("making the mounts private: ") + std::strerror(errno);
        return;
    }
    // tmpfs rounds the size up to whole pages and takes 0 as no limit, so bytes must be above 0
    // for a disk that can fill.
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tarsic-fulldisk", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str())
        != 0) {
        m_reason = std::string("mount -t tmpfs: ") + std::strerror(errno);
        return;
    }
    m_mounted = true;
}

FullDisk::~FullDisk()
{
    // The newest view comes off first, as it may lie on top of an older one or inside the tmpfs.
    // The folder goes last, because a mount point cannot be removed. MNT_DETACH works even while
    // files are still open.
    for (auto view = m_readOnlyViews.rbegin(); view != m_readOnlyViews.rend(); ++view)
        ::umount2(view->c_str(), MNT_DETACH);
    if (m_mounted)
        ::umount2(m_path.c_str(), MNT_DETACH);
    if (m_madeFolder)
        ::rmdir(m_path.c_str());
}

bool FullDisk::fill(const std::string& fillerName)
{
    const std::string filler = file(fillerName);
    // O_APPEND lets a repeated fill() go on at the end of an existing filler instead of rewriting
    // blocks it already has.
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::vector<char> block(4096, 'f');
    bool full = false;
    for (;;) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A short write does not end the loop; the next attempt then fails, and only ENOSPC counts
        // as full.
        if (n <= 0) {
            full = n < 0 && errno == ENOSPC;
            break;
        }
    }
    // A short last write leaves a few bytes in the filler's last page; tmpfs counts pages, so
    // the disk is now full to the page.
    ::close(fd);
    return full;
}

std::uint64_t FullDisk::freeBytes() const
{
    struct statvfs st { };
    // Zero also stands for a failed statvfs(), not just for a disk without room.
    if (::statvfs(m_path.c_str(), &st) != 0)
        return 0;
    return std::uint64_t(st.f_bavail) * st.f_frsize;
}

bool FullDisk::makeReadOnly(const std::string& folder)
{
    const std::string target = folder.empty() ? m_path : folder;
    struct statvfs st { };
    if (!m_mounted || ::statvfs(target.c_str(), &st) != 0)
        return false;
    // Binding the folder onto itself makes it a mount of its own, whose read-only flag leaves the
    // rest of the filesystem alone. The flag takes a second call, since the one that creates a
    // bind mount ignores it.
    if (::mount(target.c_str(), target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
        return false;
    // Noted before the remount, so the destructor takes the bind mount off even if the remount
    // fails.
    m_readOnlyViews.push_back(target);
    // The remount keeps the flags the folder's mount has: in a user namespace, dropping one
    // inherited from outside is refused.
    unsigned long flags = MS_BIND | MS_REMOUNT | MS_RDONLY;
    const std::pair<unsigned long, unsigned long> kept[]
        = {{ST_NOSUID, MS_NOSUID}, {ST_NODEV, MS_NODEV}, {ST_NOEXEC, MS_NOEXEC},
            {ST_NOATIME, MS_NOATIME}, {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME}};
    for (const auto& [has, keep] : kept)
        if (st.f_flag & has)
            flags |= keep;
    return ::mount(nullptr, target.c_str(), nullptr, flags, nullptr) == 0;
}

bool FullDisk::allocateWholeFile(const std::string& file)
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
        // Writing the same bytes to the same offset keeps content and length, while a hole, which
        // reads as zeros, gets real pages. A file of 10000 bytes takes rounds at 0, 4096 and 8192,
        // the last of 1808 bytes.
        if (::pwrite(fd, block.data(), static_cast<std::size_t>(n), at) != n) {
            ok = false;
            break;
        }
        at += n;
    }
    ::close(fd);
    return ok;
}

FullDiskRun runOnFullDisk(std::uint64_t bytes, const std::function<void(FullDisk&)>& body)
{
    return runOnFullDisk(bytes, std::string(), body);
}

FullDiskRun runOnFullDisk(
    std::uint64_t bytes, const std::string& folder, const std::function<void(FullDisk&)>& body)
{
    FullDiskRun run;
    const ChildResult child = runChild([&] {
        bool available = true;
        {
            FullDisk disk(bytes, folder);
            if (disk.ok()) {
                body(disk);
            } else {
                std::fprintf(stderr, "no full disk here: %s\n", disk.reason().c_str());
                available = false;
            }
        }
        // std::_Exit() runs no destructors, so it waits until the block above has ended and
        // FullDisk has removed the folder it made.
        if (!available) {
            std::fflush(stderr);
            std::_Exit(kUnavailable);
        }
    });
    if (child.exited && child.exitCode == kUnavailable) {
        run.skipped = true;
        run.reason = "no tmpfs in a mount namespace of this test's own (see the output above)";
        return run;
    }
    // run.result starts as success, so a child that ended with 0 needs nothing set.
    if (child.exited && child.exitCode == 0)
        return run;
    run.result = child.signalled
        ? ::testing::AssertionFailure() << "child died by signal " << child.signal
        : ::testing::AssertionFailure() << "child exited with " << child.exitCode;
    return run;
}

} // namespace testsupport
