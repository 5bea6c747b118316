#include "sidefile/sidefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <random>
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
    const std::string start = folder + "/." + shortened(base) + ".";
    for (int tries = 0; tries < maxTries; ++tries) {
        const std::string side = start + uniqueTag() + sideSuffix;
        // Exclusive creation: a name already there (a link among them) is skipped.
        const int fd
            = ::open(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            m_fd = fd;
            m_path = side;
            return true;
        }
        if (errno != EEXIST)
            return fail("creating the side file", errno);
    }
    return fail("creating the side file", EEXIST);
}

std::FILE* SideFile::stream()
{
    if (!m_stream && m_fd >= 0) {
        m_stream = ::fdopen(m_fd, "wb");
        if (m_stream)
            m_fd = -1; // the stream owns it now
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
    if (m_fd >= 0) {
        if (::close(m_fd) != 0 && ok)
            ok = fail("closing", errno);
        m_fd = -1;
    }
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
    return true;
}

void SideFile::discard()
{
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_path.empty()) {
        ::unlink(m_path.c_str());
        m_path.clear();
    }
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
