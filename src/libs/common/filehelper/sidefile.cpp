/*
 * Writes a file under a random side name next to its final name, then moves it there with one
 * rename. Calls run in the order open(), write() as often as needed, commit(). m_fd is -1 while
 * nothing is open, and m_sidePath is non-empty while a side file is left to remove. A failing step
 * goes through fail(), which keeps the reason and discards the side file.
 */
#include "sidefile.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Long enough that another run's side file is not met twice in a row.
std::string randomTag()
{
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937_64 generator {std::random_device {}()};
    // sizeof counts the closing zero byte: 37 - 2 = 35, the index of 'z'.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(digits) - 2);
    std::string tag(8, '0');
    for (char& c : tag)
        c = digits[pick(generator)];
    return tag;
}

// Keeps the side name within the system's bound for one name (255 bytes) whatever the final
// name's length.
constexpr std::size_t kNameBytesKept = 200;

} // namespace

SideFile::SideFile(std::string finalPath)
    : m_finalPath(std::move(finalPath))
{
}

SideFile::~SideFile()
{
    discard();
}

bool SideFile::open()
{
    discard();
    m_error.clear();
    const auto slash = m_finalPath.rfind('/');
    const std::string folder
        = slash == std::string::npos ? std::string() : m_finalPath.substr(0, slash + 1);
    const std::string name
        = (slash == std::string::npos ? m_finalPath : m_finalPath.substr(slash + 1))
              .substr(0, kNameBytesKept);
    for (int tries = 0; tries < 100; ++tries) {
        // For /a/b.txt this gives /a/.b.txt.<tag>.part; staying in the same folder lets commit()
        // rename within one file system.
        const std::string side = folder + "." + name + "." + randomTag() + ".part";
        const int fd
            = ::open(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_sidePath = side;
            return true;
        }
        // Only a taken name is worth another tag; a missing folder, say, would fail every time.
        if (errno != EEXIST)
            return fail("creating the side file", errno);
    }
    return fail("creating the side file", EEXIST);
}

bool SideFile::write(const char* data, std::size_t size)
{
    if (m_fd < 0)
        return m_error.empty() ? fail("writing", EBADF) : false;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno, so it is reported as a full disk instead of looping
        // forever.
        if (n <= 0)
            return fail("writing", n < 0 ? errno : ENOSPC);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SideFile::commit()
{
    if (m_fd < 0)
        return m_error.empty() ? fail("closing", EBADF) : false;
    const int fd = m_fd;
    // Cleared before the close, so that discard() cannot close the same descriptor number again.
    m_fd = -1;
    // A failed close may have lost data still on its way (a network or quota file system).
    if (::close(fd) != 0)
        return fail("closing", errno);
    if (::rename(m_sidePath.c_str(), m_finalPath.c_str()) != 0)
        return fail("renaming onto its name", errno);
    m_sidePath.clear();
    return true;
}

void SideFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_sidePath.empty()) {
        ::unlink(m_sidePath.c_str());
        m_sidePath.clear();
    }
}

bool SideFile::fail(const char* what, int error)
{
    m_error = std::string(what) + ": " + std::system_category().message(error);
    discard();
    return false;
}
