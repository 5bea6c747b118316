#pragma once

// Files for tests: random content of a given size and its MD5 digest, whole-file reads, folder
// listings. Header only (the digest uses Qt and the side files' names zlcommon, which the test
// programs of the SDK's libraries link).

#include <QCryptographicHash>
#include <QFile>
#include <QString>

#include "sidefile/sidefile.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace testsupport {

// "unreadable" when the file cannot be opened.
inline std::string md5OfFile(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return "unreadable";
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result().toHex().toStdString();
}

// Pseudo-random bytes from seed, so that two files of the same seed are equal.
inline void writeRandomFile(const std::string& path, std::size_t bytes, unsigned seed)
{
    std::mt19937_64 gen(seed);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<std::uint64_t> block(1 << 16);
    std::size_t left = bytes;
    while (left > 0) {
        for (auto& v : block)
            v = gen();
        const std::size_t n = std::min(left, block.size() * sizeof(std::uint64_t));
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        left -= n;
    }
}

inline std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How often what occurs in text (occurrences may overlap).
inline std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The names in a folder ("." and ".." left out), sorted; empty when it cannot be read.
inline std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The side files (SideFile's ".NAME.XXXXXX.part") anywhere below a folder: a write that has
// ended, whole or not, leaves none.
inline std::vector<std::string> sideFilesBelow(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (SideFile::isSideName(it->path().filename().string()))
            found.push_back(it->path().string());
    return found;
}

// Whether this process may give a file to that user and group (-1: unchanged). Root in a user
// namespace of its own (unshare --map-root-user) may not: they are not mapped there.
inline bool mayGiveFilesTo(uid_t user, gid_t group)
{
    if (::geteuid() != 0)
        return false;
    char probe[] = "/tmp/chown-probe-XXXXXX";
    const int fd = ::mkstemp(probe);
    if (fd < 0)
        return false;
    const bool given = ::fchown(fd, user, group) == 0;
    ::close(fd);
    ::unlink(probe);
    return given;
}

// The user "nobody" when this process may give files to it, else nullptr.
inline const passwd* chownableOtherUser()
{
    const passwd* nobody = ::getpwnam("nobody");
    return nobody && mayGiveFilesTo(nobody->pw_uid, nobody->pw_gid) ? nobody : nullptr;
}

// The group "nogroup" when this process may give files to it, else nullptr.
inline const group* chownableOtherGroup()
{
    const group* other = ::getgrnam("nogroup");
    return other && mayGiveFilesTo(static_cast<uid_t>(-1), other->gr_gid) ? other : nullptr;
}

} // namespace testsupport
