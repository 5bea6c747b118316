/*
 * Builds a media file's stored name from its digest and suffix, caching digests and sizes by path.
 * An entry is never refreshed, so a file changed during the object's life keeps its first values.
 */
#include "programeditor/medianamer.h"

MediaNamer::MediaNamer(TarsicCommon& common)
    : m_common(common)
{
}

const std::string& MediaNamer::md5(const std::string& path)
{
    auto it = m_digests.find(path);
    if (it == m_digests.end())
        it = m_digests.emplace(path, m_common.getFileMD5(path)).first;
    return it->second;
}

std::string MediaNamer::mediaName(const std::string& path)
{
    return md5(path) + "." + m_common.spliteStringGetSuffix(m_common.spliteString(path));
}

long MediaNamer::size(const std::string& path)
{
    auto it = m_sizes.find(path);
    if (it == m_sizes.end())
        it = m_sizes.emplace(path, m_common.getSignalFileSize(path)).first;
    return it->second;
}
