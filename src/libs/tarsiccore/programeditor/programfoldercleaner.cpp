#include "programeditor/programfoldercleaner.h"

#include "ownthreads/testhooks.h"
#include "spdlogger/spdlogger.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names in the folder behind fd (without "." and ".."); fd stays open.
std::vector<std::string> entryNames(int fd, const std::string& folder)
{
    std::vector<std::string> names;
    // The listing gets a handle of its own, so that closing it leaves fd open.
    const int listFd = ::dup(fd);
    DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        TLOG_WARN("EditProgram::deleteProgram {} not listed: {}", folder, std::strerror(errno));
        if (listFd >= 0)
            ::close(listFd);
        return names;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                TLOG_WARN("EditProgram::deleteProgram {} listed in part: {}", folder,
                    std::strerror(errno));
            break;
        }
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

} // namespace

void ProgramFolderCleaner::clear(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // No folder (never written), or a link or file under its name: nothing to remove.
        if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
            TLOG_WARN("EditProgram::deleteProgram {} not opened: {}", folder, std::strerror(errno));
        return;
    }
    for (const std::string& name : entryNames(fd, folder)) {
        testhook::folderEntry(name.c_str());
        struct stat info { };
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            TLOG_WARN("EditProgram::deleteProgram {}/{} not read: {}", folder, name,
                std::strerror(errno));
            continue;
        }
        if (!S_ISREG(info.st_mode))
            continue;
        if (::unlinkat(fd, name.c_str(), 0) != 0)
            TLOG_WARN("EditProgram::deleteProgram {}/{} not removed: {}", folder, name,
                std::strerror(errno));
    }
    ::close(fd);
}
