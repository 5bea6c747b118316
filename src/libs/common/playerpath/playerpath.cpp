#include "playerpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

QString qs(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// fd when it is open on a plain file of this user (st then describes it), else closed and -1
// with EPERM.
int ownPlainFile(int fd, struct stat& st)
{
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

} // namespace

bool PlayerPath::createDir(const std::string& folder)
{
    return createDir(qs(folder));
}

bool PlayerPath::createDir(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    return QDir().mkpath(folder);
}

bool PlayerPath::createPrivateDir(const std::string& folder, std::string* refusal)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto refuse = [&](const std::string& name, const std::string& why) {
        if (refusal)
            *refusal = name + ": " + why;
        return false;
    };
    if (path.empty())
        return refuse(folder, "no folder named");
    // Each missing folder on the way is made for this user alone: a root the SDK makes under a
    // wide umask must not let another user put a folder of their own into it.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (part.back() == '/')
            continue; // "//" in the name
        if (::mkdir(part.c_str(), 0700) == 0)
            ::chmod(part.c_str(), 0700); // the umask may have taken bits
        else if (errno != EEXIST)
            return refuse(part, std::strerror(errno));
    }
    // A folder whose parent another user may change can be renamed away and replaced by one of
    // theirs between this check and the open by name that follows it. The parent is checked
    // before anything is made in it; the folders above it are the host's to keep.
    const std::size_t last = path.rfind('/');
    const std::string parent
        = last == std::string::npos ? std::string(".") : path.substr(0, last == 0 ? 1 : last);
    struct stat above { };
    if (::stat(parent.c_str(), &above) != 0)
        return refuse(parent, std::strerror(errno));
    if (above.st_uid != ::geteuid() && above.st_uid != 0)
        return refuse(parent, "it belongs to another user");
    // A group that is the user's own (a umask of 002 with a group per user) lets nobody else
    // in; any other group or everyone may rename what is in a parent that is not sticky.
    const bool othersMayWrite = (above.st_mode & S_IWOTH) != 0
        || ((above.st_mode & S_IWGRP) != 0 && above.st_gid != ::getegid());
    if (othersMayWrite && (above.st_mode & S_ISVTX) == 0)
        return refuse(parent, "its group or others may write to it and it is not sticky");
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse(path, std::strerror(errno));
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0)
        return refuse(path, std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        return refuse(path, "it is a link");
    if (!S_ISDIR(st.st_mode))
        return refuse(path, "it is no folder");
    if (st.st_uid != ::geteuid())
        return refuse(path, "it belongs to another user");
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return refuse(path, "its group or others may write to it");
    if ((st.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0)
        return refuse(path, std::strerror(errno));
    return true;
}

int PlayerPath::openPrivateFile(const std::string& path, int flags)
{
    struct stat st { };
    const int fd
        = ownPlainFile(::open(path.c_str(), flags | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600), st);
    if (fd < 0)
        return -1;
    if ((st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool PlayerPath::deleteFile(const std::string& path)
{
    return QFile::remove(qs(path));
}

int PlayerPath::openPrivateDir(const std::string& folder, std::string* refusal)
{
    if (!createPrivateDir(folder, refusal))
        return -1;
    const auto refuse = [&](const std::string& why) {
        if (refusal)
            *refusal = folder + ": " + why;
        return -1;
    };
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return refuse(errno == ELOOP || errno == ENOTDIR ? "it is a link or no folder"
                                                         : std::strerror(errno));
    // The name may have been changed between the check and the open.
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(fd);
        return refuse("it changed after its check");
    }
    return fd;
}

int PlayerPath::openOwnFileAt(int folder, const std::string& name)
{
    struct stat st { };
    return ownPlainFile(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY),
        st);
}

std::vector<std::string> PlayerPath::getFileName(int folder, const std::string& suffix)
{
    std::string wanted = suffix;
    for (char& c : wanted)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<std::string> names;
    // The listing reads through a descriptor of its own: closedir closes it.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() < wanted.size() || name == "." || name == "..")
            continue;
        std::string end = name.substr(name.size() - wanted.size());
        for (char& c : end)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        struct stat st { };
        if (end != wanted || ::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0
            || S_ISDIR(st.st_mode))
            continue;
        names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string PlayerPath::toLocal8Bit(const std::string& text)
{
    const QByteArray bytes = qs(text).toLocal8Bit();
    return std::string(bytes.constData()); // stops at the first NUL
}
