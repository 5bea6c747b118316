#include "ownfilesender/ownfilesender.h"

#include "playerpath/playerpath.h"
#include "spdlogger/spdlogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// An open descriptor, closed at the end of its scope.
struct Descriptor {
    explicit Descriptor(int open)
        : fd(open)
    {
    }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    const int fd;
};

// Whether the name in the folder is still the file that fd holds.
bool sameFile(int folder, const std::string& name, int fd)
{
    struct stat opened { };
    struct stat named { };
    return ::fstat(fd, &opened) == 0
        && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

bool OwnFileSender::sendEach(const std::string& folder, const std::string& suffix,
    const Wanted& wanted, const Send& send, const std::atomic<bool>* stop, std::string* refusal)
{
    // Another user's folder (or one they may change) may hold their files, or links to files of
    // ours that are not meant to leave: such a folder is not read at all.
    const Descriptor dir(PlayerPath::openPrivateDir(folder, refusal));
    if (dir.fd < 0)
        return false;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : PlayerPath::getFileName(dir.fd, suffix)) {
        if (stop && *stop)
            break;
        if (wanted && !wanted(name))
            continue;
        const std::string path = prefix + name;
        const auto sendAndRemove = [&](int fd, const std::string& sentPath) {
            if (!send(fd, sentPath))
                return false;
            if (!sameFile(dir.fd, name, fd) || ::unlinkat(dir.fd, name.c_str(), 0) != 0)
                TLOG_ERROR("OwnFileSender sent file not removed: {}", sentPath);
            return true;
        };
        sendOne(dir.fd, name, path, sendAndRemove);
    }
    return true;
}

bool OwnFileSender::sendOne(
    int folder, const std::string& name, const std::string& path, const Send& send)
{
    const Descriptor file(PlayerPath::openOwnFileAt(folder, name));
    // A file with another name elsewhere (a hard link) is not one the SDK wrote there: its
    // content may be any file of this user's.
    struct stat st { };
    if (file.fd >= 0 && (::fstat(file.fd, &st) != 0 || st.st_nlink != 1)) {
        TLOG_ERROR("OwnFileSender not sent, {}: it has other names", path);
        return false;
    }
    if (file.fd < 0) {
        const int error = errno;
        TLOG_ERROR("OwnFileSender not sent, {}: {}", path,
            error == ELOOP       ? std::string("it is a link")
                : error == EPERM ? std::string("it is no plain file of this user")
                                 : std::string(std::strerror(error)));
        return false;
    }
    return send(file.fd, path);
}
