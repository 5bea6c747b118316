#include "sidefile/sidefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr const char* sideSuffix = ".part";
constexpr std::size_t suffixLength = 5; // ".part"
constexpr std::size_t uniqueLength = 6; // the XXXXXX of the side name
// A long final name keeps only its start in the side name, so that the side name stays below
// the file system's limit of 255 bytes.
constexpr std::size_t maxBaseLength = 200;
// Names taken by other runs are skipped; this many taken in a row means something else is wrong.
constexpr int maxTries = 100;

std::string shortened(std::string base)
{
    if (base.size() <= maxBaseLength)
        return base;
    std::size_t cut = maxBaseLength;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
        --cut; // not inside a UTF-8 character
    base.resize(cut);
    return base;
}

// Drawn afresh for every name, so that a forked child does not repeat its parent's names.
std::string uniqueTag()
{
    static constexpr char letters[]
        = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    constexpr std::uint64_t count = sizeof(letters) - 1;
    std::random_device device;
    std::uint64_t bits = (std::uint64_t(device()) << 32) | device();
    std::string tag(uniqueLength, '0');
    for (char& c : tag) {
        c = letters[bits % count];
        bits /= count;
    }
    return tag;
}

int lockRetrying(int fd, int operation)
{
    int result = 0;
    while ((result = ::flock(fd, operation)) != 0 && errno == EINTR) { }
    return result;
}

// Whether name is a side name that create makes for a target whose side names begin with start
// (".NAME."): start, six letters or digits and ".part", nothing else.
bool isSideNameOf(const std::string& name, const std::string& start)
{
    if (name.size() != start.size() + uniqueLength + suffixLength
        || name.compare(0, start.size(), start) != 0 || !SideFile::isSideName(name))
        return false;
    for (std::size_t i = start.size(); i < start.size() + uniqueLength; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// Removes the side files in folder that a run made for the same target and that no live run
// holds: a run holds the lock of its side file from its creation on, and the lock goes with
// the process, however it ends. Only plain files of this user, not through a link. The
// caller holds the folder's lock, so no run is between making its side file and locking it.
void removeDeadSideFiles(int folder, const std::string& start, const std::string& own)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    std::vector<std::string> dead;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == own || !isSideNameOf(name, start))
            continue;
        struct stat named { };
        if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
            continue;
        int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) // a side file made without read access for its owner
            fd = ::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened { };
        // Nobody holds the lock: the run that made the file has ended without removing it.
        if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev
            && opened.st_ino == named.st_ino && lockRetrying(fd, LOCK_EX | LOCK_NB) == 0)
            dead.push_back(name);
        ::close(fd);
    }
    ::closedir(dir);
    for (const std::string& name : dead)
        ::unlinkat(folder, name.c_str(), 0);
}

} // namespace

SideFile::SideFile(std::string target)
    : m_target(std::move(target))
{
}

SideFile::~SideFile()
{
    discard();
}

bool SideFile::create(mode_t mode)
{
    discard();
    m_error.clear();
    const std::size_t slash = m_target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : m_target.substr(0, slash);
    const std::string base = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    const std::string start = "." + shortened(base) + ".";
    // Held while the side file is made and locked, and while dead runs' side files are looked
    // for, so that no clean-up takes a side file in the moment before its run locks it. Where
    // the folder cannot be locked, nothing is cleaned up.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool folderLocked = folderFd >= 0 && lockRetrying(folderFd, LOCK_EX) == 0;
    bool made = false;
    int error = EEXIST;
    for (int tries = 0; tries < maxTries && !made; ++tries) {
        const std::string side = folder + "/" + start + uniqueTag() + sideSuffix;
        // Exclusive creation: a name already there (a link among them) is skipped.
        const int fd
            = ::open(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            m_fd = fd;
            m_path = side;
            made = true;
        } else if (errno != EEXIST) {
            error = errno;
            break;
        }
    }
    // A fresh file, so the lock is free; a file system without locks leaves it unlocked,
    // where no clean-up can take it either.
    const bool locked = made && lockRetrying(m_fd, LOCK_EX | LOCK_NB) == 0;
    if (locked && folderLocked)
        removeDeadSideFiles(folderFd, start, m_path.substr(m_path.rfind('/') + 1));
    if (folderFd >= 0)
        ::close(folderFd);
    return made ? true : fail("creating the side file", error);
}

std::FILE* SideFile::stream()
{
    if (!m_stream && m_fd >= 0 && !m_closed) {
        // A descriptor of its own: m_fd keeps the lock until the file has its name or is gone.
        const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        if (fd >= 0 && !(m_stream = ::fdopen(fd, "wb")))
            ::close(fd);
    }
    return m_stream;
}

bool SideFile::write(const char* data, std::size_t size)
{
    std::FILE* out = stream();
    if (!out)
        return m_error.empty() ? fail("writing", EBADF) : false;
    if (size > 0 && std::fwrite(data, 1, size, out) != size)
        return fail("writing", errno);
    return true;
}

bool SideFile::close()
{
    bool ok = true;
    if (m_stream) {
        // A flush is the stream's last write; a failed close may have lost data still on its
        // way (a network or quota file system).
        if (std::fflush(m_stream) != 0 || std::ferror(m_stream))
            ok = fail("writing", errno);
        if (std::fclose(m_stream) != 0 && ok)
            ok = fail("closing", errno);
        m_stream = nullptr;
    }
    m_closed = m_fd >= 0;
    return ok;
}

bool SideFile::commit()
{
    if (m_path.empty())
        return m_error.empty() ? fail("closing", EBADF) : false;
    if (!close() || ::rename(m_path.c_str(), m_target.c_str()) != 0) {
        if (m_error.empty())
            fail("renaming onto its name", errno);
        const int error = errno;
        discard();
        errno = error;
        return false;
    }
    m_path.clear();
    release();
    return true;
}

bool SideFile::holdReplaced()
{
    if (m_path.empty() || m_stream)
        return fail("holding the side file", EBADF);
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail("holding the side file", errno);
    struct stat now { };
    struct stat held { };
    if (m_fd >= 0 && ::fstat(fd, &now) == 0 && ::fstat(m_fd, &held) == 0
        && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
        ::close(fd); // written in place, not replaced: already held
        return true;
    }
    if (lockRetrying(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return fail("holding the side file", error);
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_closed = true;
    return true;
}

void SideFile::discard()
{
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
    if (!m_path.empty()) {
        ::unlink(m_path.c_str());
        m_path.clear();
    }
    release();
}

void SideFile::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_closed = false;
}

bool SideFile::fail(const char* what, int error)
{
    if (error == 0)
        error = EIO; // a stream that failed earlier without a word
    if (m_error.empty())
        m_error = std::string(what) + ": " + std::system_category().message(error);
    errno = error;
    return false;
}

bool SideFile::isSideName(const std::string& fileName)
{
    const std::size_t least = 2 + 1 + uniqueLength + suffixLength; // ".N." + XXXXXX + ".part"
    if (fileName.size() < least || fileName[0] != '.')
        return false;
    if (fileName.compare(fileName.size() - suffixLength, suffixLength, sideSuffix) != 0)
        return false;
    return fileName[fileName.size() - suffixLength - uniqueLength - 1] == '.';
}
