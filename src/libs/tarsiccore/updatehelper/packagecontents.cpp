/*
 * Caches digests by path and archive entries by digest, with both maps and the counters under one
 * mutex. entry() asks digest() first, so a package with new contents gets a new key and is not
 * answered with old text. Archives are read and hashed without the lock, so two threads may do the
 * same work at once; the later result overwrites the earlier.
 */
#include "updatehelper/packagecontents.h"

#include "filehelper/filehelper.h"

#include <sys/stat.h>

namespace {

bool statFile(const std::string& path, std::int64_t& size, std::int64_t& modified)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size = static_cast<std::int64_t>(info.st_size);
    // Counted in nanoseconds so that two writes within one second can differ: 5 s and 20 ns give
    // 5000000020.
    modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000LL
        + static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return true;
}

} // namespace

std::string PackageContents::digest(const std::string& path)
{
    std::int64_t size = 0;
    std::int64_t modified = 0;
    if (path.empty() || !statFile(path, size, modified))
        return std::string();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_digests.find(path);
        if (found != m_digests.end() && found->second.size == size
            && found->second.modified == modified)
            return found->second.md5;
    }
    // Hashed outside the lock: a large package must not hold up other callers.
    const std::string md5 = FileHelper::getFileMD5Code(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_digestsComputed;
    // The size and time were taken before the hashing: if the file's stamp changes meanwhile, the
    // stored one no longer matches and the next call hashes again.
    if (!md5.empty())
        m_digests[path] = Digest {size, modified, md5};
    return md5;
}

PackageContents::Entry PackageContents::entry(
    const std::string& archive, const std::string& entryName)
{
    if (!FileHelper::fileExist(archive))
        return {READ_NO_FILE, std::string()};
    const std::string md5 = digest(archive);
    const std::string key = md5 + "\n" + entryName;
    // Without a digest, archives would share one key per entry name, so the cache is passed over
    // here and again when storing.
    if (!md5.empty()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_entries.find(key);
        if (found != m_entries.end())
            return {READ_OK, found->second};
    }
    std::string text = FileHelper::readZipFile(archive, entryName);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_archiveReads;
    }
    if (text == "error")
        return {READ_BAD_ARCHIVE, std::string()};
    if (text.empty())
        return {READ_EMPTY_ENTRY, std::string()};
    if (!md5.empty()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries[key] = text;
    }
    return {READ_OK, std::move(text)};
}

std::size_t PackageContents::archiveReads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_archiveReads;
}

std::size_t PackageContents::digestsComputed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_digestsComputed;
}
