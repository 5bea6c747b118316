#include "sidefile/sidefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <utility>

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
        // Nobody holds the lock: the run that made the file has ended without removing it. It
        // is removed while this lock is held, and only while its name still names the file
        // checked (nothing takes a side name while the folder is held, see commit).
        if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev
            && opened.st_ino == named.st_ino && lockRetrying(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat still { };
            if (::fstatat(folder, name.c_str(), &still, AT_SYMLINK_NOFOLLOW) == 0
                && still.st_dev == opened.st_dev && still.st_ino == opened.st_ino)
                ::unlinkat(folder, name.c_str(), 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// The side files of this process's live runs, and the descriptors handed to them. A side file
// committed over another run's side file (a download into it) takes the name while its own
// lock covers it, and gives that descriptor, lock and all, to the run whose name it took: the
// file is never unlocked on its way from one run to the other. Never destroyed: a run may end
// while the process exits.
struct LiveRuns {
    std::mutex mutex;
    std::set<std::string> paths;
    std::map<std::string, int> handed;
};

LiveRuns& liveRuns()
{
    static LiveRuns* const runs = new LiveRuns;
    return *runs;
}

// The descriptor handed to the run of path, or -1; the caller owns it.
int takeHanded(const std::string& path)
{
    LiveRuns& runs = liveRuns();
    std::lock_guard<std::mutex> lock(runs.mutex);
    const auto it = runs.handed.find(path);
    if (it == runs.handed.end())
        return -1;
    const int fd = it->second;
    runs.handed.erase(it);
    return fd;
}

// A lock on a folder while it is held, so that no run makes, names or removes a side file in
// it meanwhile; none where the folder cannot be locked.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        m_locked = m_fd >= 0 && lockRetrying(m_fd, LOCK_EX) == 0;
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    int fd() const { return m_fd; }
    bool locked() const { return m_locked; }

private:
    int m_fd;
    bool m_locked = false;
};

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string baseOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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
    const std::string folder = folderOf(m_target);
    const std::string start = "." + shortened(baseOf(m_target)) + ".";
    // Held while the side file is made and locked, and while dead runs' side files are looked
    // for, so that no clean-up takes a side file in the moment before its run locks it. Where
    // the folder cannot be locked, nothing is cleaned up.
    const FolderLock folderLock(folder);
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
    if (made) {
        LiveRuns& runs = liveRuns();
        std::lock_guard<std::mutex> lock(runs.mutex);
        runs.paths.insert(m_path);
    }
    if (locked && folderLock.locked())
        removeDeadSideFiles(folderLock.fd(), start, baseOf(m_path));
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
    if (!close() || !rename()) {
        if (m_error.empty())
            fail("renaming onto its name", errno);
        const int error = errno;
        discard();
        errno = error;
        return false;
    }
    forget();
    m_path.clear();
    release();
    return true;
}

bool SideFile::rename()
{
    if (!isSideName(baseOf(m_target)))
        return ::rename(m_path.c_str(), m_target.c_str()) == 0;
    // The target is the side file of another run: no clean-up looks between the rename and
    // the hand-over, and this file's lock goes to that run with the file.
    const FolderLock folder(folderOf(m_target));
    LiveRuns& runs = liveRuns();
    std::lock_guard<std::mutex> lock(runs.mutex);
    if (::rename(m_path.c_str(), m_target.c_str()) != 0)
        return false;
    if (m_fd >= 0 && runs.paths.count(m_target)) {
        int& slot = runs.handed.emplace(m_target, -1).first->second;
        if (slot >= 0)
            ::close(slot);
        slot = m_fd;
        m_fd = -1;
    }
    return true;
}

void SideFile::forget()
{
    if (m_path.empty())
        return;
    int handed = -1;
    {
        LiveRuns& runs = liveRuns();
        std::lock_guard<std::mutex> lock(runs.mutex);
        runs.paths.erase(m_path);
        const auto it = runs.handed.find(m_path);
        if (it != runs.handed.end()) {
            handed = it->second;
            runs.handed.erase(it);
        }
    }
    if (handed >= 0)
        ::close(handed);
}

bool SideFile::holdReplaced()
{
    if (m_path.empty() || m_stream)
        return fail("holding the side file", EBADF);
    // Handed over by the run that renamed its file here: its lock has held the file since.
    const int handed = takeHanded(m_path);
    if (handed >= 0) {
        struct stat named { };
        struct stat held { };
        if (::stat(m_path.c_str(), &named) == 0 && ::fstat(handed, &held) == 0
            && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = handed;
            m_closed = true;
            return true;
        }
        ::close(handed); // replaced again since: looked at below
    }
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
        forget();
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
