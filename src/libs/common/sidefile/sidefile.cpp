#include "sidefile/sidefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* sideSuffix = ".part";
constexpr std::size_t suffixLength = 5; // ".part"
constexpr std::size_t uniqueLength = 6; // the XXXXXX that mkostemps fills
// A long final name keeps only its start in the side name, so that the side name stays below
// the file system's limit of 255 bytes.
constexpr std::size_t maxBaseLength = 200;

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

} // namespace

SideFile::SideFile(std::string target)
    : m_target(std::move(target))
{
}

SideFile::~SideFile()
{
    discard();
}

bool SideFile::create()
{
    discard();
    const std::size_t slash = m_target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : m_target.substr(0, slash);
    const std::string base = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    const std::string pattern
        = folder + "/." + shortened(base) + "." + std::string(uniqueLength, 'X') + sideSuffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // Exclusive creation with mode 0600; a name already there (a link among them) is skipped.
    const int fd = ::mkostemps(name.data(), static_cast<int>(suffixLength), O_CLOEXEC);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_path.assign(name.data());
    return true;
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

bool SideFile::close()
{
    bool ok = true;
    if (m_stream) {
        ok = std::fflush(m_stream) == 0 && !std::ferror(m_stream) && ok;
        ok = std::fclose(m_stream) == 0 && ok;
        m_stream = nullptr;
    }
    if (m_fd >= 0) {
        ok = ::close(m_fd) == 0 && ok;
        m_fd = -1;
    }
    return ok;
}

bool SideFile::commit()
{
    if (m_path.empty())
        return false;
    if (!close() || ::rename(m_path.c_str(), m_target.c_str()) != 0) {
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

bool SideFile::isSideName(const std::string& fileName)
{
    const std::size_t least = 2 + 1 + uniqueLength + suffixLength; // ".N." + XXXXXX + ".part"
    if (fileName.size() < least || fileName[0] != '.')
        return false;
    if (fileName.compare(fileName.size() - suffixLength, suffixLength, sideSuffix) != 0)
        return false;
    return fileName[fileName.size() - suffixLength - uniqueLength - 1] == '.';
}
