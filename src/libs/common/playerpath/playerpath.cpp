#include "playerpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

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

// What the folder's access ACL lets write to it. The kernel keeps it as
// "system.posix_acl_access": a version word (2), then entries of a 16-bit tag, 16-bit
// permissions and a 32-bit id, little-endian; a named entry's write, and the owning group's,
// count only when the mask entry lets them. With an ACL the mode's group bits show the mask,
// not what the owning group may do.
struct AclWrites {
    bool present = false; // without one, the mode tells it all
    bool named = false; // a named user other than this one, or a named group; or unreadable
    bool group = false; // the owning group
};

AclWrites readAcl(const std::string& path)
{
    constexpr std::uint16_t namedUser = 0x02, groupObject = 0x04, namedGroup = 0x08,
                            maskEntry = 0x10;
    constexpr std::uint16_t write = 0x02;
    std::vector<unsigned char> acl(4 + 8 * 32);
    ssize_t size = ::getxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size());
    if (size < 0 && errno == ERANGE) {
        size = ::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0);
        if (size > 0) {
            acl.resize(static_cast<std::size_t>(size));
            size = ::getxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size());
        }
    }
    AclWrites writes;
    if (size < 0) {
        // An ACL that cannot be read counts as one that lets others write.
        writes.present = writes.named = errno != ENODATA && errno != ENOTSUP && errno != ENOSYS;
        return writes;
    }
    writes.present = true;
    const auto word = [&acl](std::size_t at, int bytes) {
        std::uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | acl[at + static_cast<std::size_t>(i)];
        return value;
    };
    const auto length = static_cast<std::size_t>(size);
    if (length < 4 || (length - 4) % 8 != 0 || word(0, 4) != 2) {
        writes.named = writes.group = true;
        return writes;
    }
    std::uint32_t mask = 07;
    for (std::size_t at = 4; at < length; at += 8)
        if (word(at, 2) == maskEntry)
            mask = word(at + 2, 2);
    for (std::size_t at = 4; at < length; at += 8) {
        const std::uint32_t tag = word(at, 2);
        if ((word(at + 2, 2) & mask & write) == 0)
            continue;
        if ((tag == namedUser && word(at + 4, 4) != ::geteuid()) || tag == namedGroup)
            writes.named = true;
        else if (tag == groupObject)
            writes.group = true;
    }
    return writes;
}

// Whether an account other than this user has the group: as its primary group (a passwd entry)
// or as a member (the group's entry). A group that no other account has is this user's alone.
bool groupShared(gid_t gid)
{
    const uid_t self = ::geteuid();
    std::vector<char> buffer(16384);
    passwd own {};
    passwd* found = nullptr;
    std::string ownName;
    if (::getpwuid_r(self, &own, buffer.data(), buffer.size(), &found) == 0 && found)
        ownName = own.pw_name;
    group entry {};
    group* groupFound = nullptr;
    int error = 0;
    while ((error = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &groupFound)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (error != 0)
        return true;
    if (groupFound)
        for (char** member = entry.gr_mem; *member; ++member)
            if (ownName != *member)
                return true;
    // The account list is read by one walk at a time: the walk's place is the process's own.
    static std::mutex walk;
    const std::lock_guard<std::mutex> lock(walk);
    ::setpwent();
    bool shared = false;
    passwd account {};
    passwd* next = nullptr;
    while (!shared) {
        error = ::getpwent_r(&account, buffer.data(), buffer.size(), &next);
        if (error == ERANGE) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !next)
            break;
        shared = account.pw_gid == gid && account.pw_uid != self;
    }
    ::endpwent();
    return shared;
}

// Why an account other than this user may write to the folder (st its stat, path its name),
// or nullptr: everyone may; an ACL lets a named user or group write to it; its group may, and
// the group is another than this user's, or one that other accounts share.
const char* othersMayWrite(const std::string& path, const struct stat& st)
{
    if ((st.st_mode & (S_IWOTH | S_IWGRP)) == 0)
        return nullptr; // the group's bits bound every named entry of an ACL too
    if ((st.st_mode & S_IWOTH) != 0)
        return "its group or others may write to it";
    const AclWrites acl = readAcl(path);
    if (acl.named)
        return "an ACL lets another user or group write to it";
    if (acl.present && !acl.group)
        return nullptr;
    if (st.st_gid != ::getegid())
        return "its group or others may write to it";
    if (groupShared(st.st_gid))
        return "its group, which other accounts share, may write to it";
    return nullptr;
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
    // A group that is the user's alone (a umask of 002 with a group per user) lets nobody else
    // in; any other group, everyone, or a user or group an ACL names may rename what is in a
    // parent that is not sticky.
    if ((above.st_mode & S_ISVTX) == 0)
        if (const char* why = othersMayWrite(parent, above))
            return refuse(parent, std::string(why) + " and it is not sticky");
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
