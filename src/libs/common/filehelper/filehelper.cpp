#include "filehelper.h"

#include "logmask/logtext.h"

#include "sidefile/sidefile.h"
#include "spdlogger/spdlogger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QTextStream>

#include <quazip/JlCompress.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <exception>
#include <filesystem>
#include <system_error>

namespace {

QString qs(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

QStringList listEntries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// Strictly below the root.
bool isInside(const QString& cleanPath, const QString& cleanRoot)
{
    return cleanPath.startsWith(cleanRoot.endsWith('/') ? cleanRoot : cleanRoot + '/');
}

bool isWithin(const QString& cleanPath, const QString& cleanRoot)
{
    return cleanPath == cleanRoot || isInside(cleanPath, cleanRoot);
}

// Resolves an absolute path as the system would walk it: each link met on the way is
// followed (also one whose target does not exist yet), ".." goes up from where the walk has
// got to, and parts that do not exist are taken as they are. So a link already standing in
// the target folder, or a chain of them, cannot carry a write or a link's target outside.
// "" when links nest too deep to follow.
QString resolvedPath(const QString& path, int depth = 0)
{
    if (depth > 40)
        return QString();
    QString current = QStringLiteral("/");
    for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            current = QFileInfo(current).path();
            continue;
        }
        const QString next = current.endsWith('/') ? current + part : current + '/' + part;
        std::error_code error;
        const std::filesystem::path link = std::filesystem::read_symlink(
            std::filesystem::u8path(next.toUtf8().toStdString()), error);
        if (error) {
            current = next;
            continue;
        }
        const QString target = QString::fromUtf8(link.u8string().c_str());
        current = resolvedPath(target.startsWith('/') ? target : current + '/' + target, depth + 1);
        if (current.isEmpty())
            return QString();
    }
    return current;
}

// Writes the archive's entries below root; see FileHelper::unzipFile. Every entry either
// stands whole under its name or is counted as failed: a file is written aside and renamed onto
// its name, and a refused, unreadable or unwritable entry is remembered in failure().
class SafeExtractor {
public:
    SafeExtractor(QuaZip& zip, const QString& root, const std::string& archive)
        : m_zip(zip)
        , m_root(QDir::cleanPath(QDir(root).absolutePath()))
        , m_archive(archive)
    {
    }

    QStringList run()
    {
        QStringList extracted;
        QDir().mkpath(m_root);
        m_realRoot = QFileInfo(m_root).canonicalFilePath();
        for (bool more = m_zip.goToFirstFile(); more; more = m_zip.goToNextFile()) {
            QuaZipFileInfo64 info;
            if (!m_zip.getCurrentFileInfo(&info)) {
                refuse(m_zip.getCurrentFileName(), "cannot be read");
                continue;
            }
            const bool folder = info.name.endsWith('/');
            const QString target = place(info.name, folder);
            if (target.isEmpty()) {
                refuse(info.name, "outside the target folder");
                continue;
            }
            if (info.isSymbolicLink()) {
                if (!extractLink(info.name, target))
                    continue;
            } else if (folder) {
                // Made only where every existing part of the way, links followed, stays inside.
                if (!insideRealRoot(target)) {
                    refuse(info.name, "is a folder behind a link out of the target folder");
                    continue;
                }
                if (!makeFolderInside(target)) {
                    refuse(info.name, "is a folder that cannot be made");
                    continue;
                }
            } else if (!extractFile(info.name, target)) {
                continue;
            }
            extracted << (folder ? target + '/' : target);
        }
        // The walk ends after the last entry with UNZ_OK, or early at a damaged one.
        if (m_zip.getZipError() != UNZ_OK && m_zip.getEntriesCount() > 0)
            refuse(QString(), "the archive's list of entries is damaged");
        removeLinksLeadingOut(extracted);
        return extracted;
    }

    // The first entry that failed, as logged; "" when every entry was extracted.
    const std::string& failure() const { return m_failure; }

private:
    // The entry's place below the root, or "" when it would land elsewhere. A folder entry may
    // name the root itself.
    QString place(const QString& name, bool folder) const
    {
        if (name.isEmpty() || name.startsWith('/'))
            return QString();
        const QString clean = QDir::cleanPath(m_root + '/' + name);
        if (!(folder ? isWithin(clean, m_root) : isInside(clean, m_root)))
            return QString();
        return clean;
    }

    bool insideRealRoot(const QString& path) const
    {
        const QString resolved = resolvedPath(path);
        return !m_realRoot.isEmpty() && !resolved.isEmpty() && isWithin(resolved, m_realRoot);
    }

    // The folder is checked before it is made, so that no folder is made through a link that
    // leads out, and again after.
    bool makeFolderInside(const QString& folder) const
    {
        return insideRealRoot(folder) && QDir().mkpath(folder) && insideRealRoot(folder);
    }

    bool extractFile(const QString& name, const QString& target)
    {
        const QFileInfo targetInfo(target);
        if (targetInfo.isSymLink() || !makeFolderInside(targetInfo.path())) {
            refuse(name, "leads through a link out of the target folder");
            return false;
        }
        QuaZipFile in(&m_zip);
        if (!in.open(QIODevice::ReadOnly)) {
            refuse(name, "cannot be read");
            return false;
        }
        SideFile out(utf8(target));
        // An extracted file gets the mode any new file gets here, not a private one.
        if (!out.create(0666)) {
            in.close();
            refuse(name, "cannot be written (" + out.error() + ")");
            return false;
        }
        m_buffer.resize(64 * 1024);
        bool read = true;
        bool written = true;
        for (;;) {
            const qint64 n = in.read(m_buffer.data(), static_cast<qint64>(m_buffer.size()));
            if (n <= 0) {
                read = n == 0;
                break;
            }
            if (!out.write(m_buffer.data(), static_cast<std::size_t>(n))) {
                written = false;
                break;
            }
        }
        in.close();
        if (!written) {
            refuse(name, "cannot be written (" + out.error() + ")");
            return false;
        }
        // The entry's checksum is compared at the close.
        if (!read || in.getZipError() != UNZ_OK) {
            refuse(name, "is damaged");
            return false;
        }
        if (!out.commit()) {
            refuse(name, "cannot be written (" + out.error() + ")");
            return false;
        }
        return true;
    }

    // A link is made only when its target stays inside the folder.
    bool extractLink(const QString& name, const QString& target)
    {
        QuaZipFile in(&m_zip);
        if (!in.open(QIODevice::ReadOnly)) {
            refuse(name, "cannot be read");
            return false;
        }
        const QString linkTarget = QString::fromUtf8(in.readAll());
        in.close();
        const QString linkFolder = QFileInfo(target).path();
        // The target counts from where the link really stands: its folder may lie behind
        // links extracted before.
        if (linkTarget.isEmpty() || linkTarget.startsWith('/')
            || !isInside(QDir::cleanPath(linkFolder + '/' + linkTarget), m_root)
            || QFileInfo(target).exists() || QFileInfo(target).isSymLink()
            || !makeFolderInside(linkFolder) || !leadsInside(linkFolder + '/' + linkTarget)
            || !QFile::link(linkTarget, target)) {
            refuse(name, "is a link leading out of the target folder");
            return false;
        }
        m_links << target;
        return true;
    }

    bool leadsInside(const QString& path) const
    {
        const QString resolved = resolvedPath(path);
        return !m_realRoot.isEmpty() && !resolved.isEmpty() && isInside(resolved, m_realRoot);
    }

    // A link checked while a folder on its way did not exist yet can lead out once a later
    // entry puts a link there: every link made is checked again at the end.
    void removeLinksLeadingOut(QStringList& extracted)
    {
        for (const QString& link : m_links) {
            if (leadsInside(link))
                continue;
            TLOG_ERROR("FileHelper::unzipFile removed link {}: it leads out of the target folder, "
                       "file name = {}",
                utf8(link), m_archive);
            if (m_failure.empty())
                m_failure = "removed link " + utf8(link) + ": it leads out of the target folder";
            QFile::remove(link);
            extracted.removeAll(link);
        }
    }

    void refuse(const QString& name, const std::string& why)
    {
        TLOG_ERROR("FileHelper::unzipFile refused entry {}: {}, file name = {}", utf8(name), why,
            m_archive);
        if (m_failure.empty())
            m_failure = "refused entry " + utf8(name) + ": " + why;
    }

    QuaZip& m_zip;
    QString m_root;
    QString m_realRoot;
    std::string m_archive;
    QStringList m_links;
    std::string m_failure;
    std::vector<char> m_buffer;
};

} // namespace

bool FileHelper::compressFile(const std::string& folder, const std::string& zipFile)
{
    try {
        return JlCompress::compressDir(qs(zipFile), qs(folder), true);
    } catch (...) {
        return false;
    }
}

bool FileHelper::deleteAllFiles(const std::string& folder)
{
    const QString dir = qs(folder);
    bool all = true;
    for (const QString& name : listEntries(dir))
        all = QFile::remove(dir + name) && all;
    return all;
}

bool FileHelper::deleteFile(const std::string& path)
{
    const QFileInfo info(qs(path));
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(qs(path));
}

bool FileHelper::dirExist(const std::string& path)
{
    return QFileInfo(qs(path)).isDir();
}

bool FileHelper::fileExist(const std::string& path)
{
    return QFileInfo::exists(qs(path));
}

void FileHelper::fileRename(const std::string& oldPath, const std::string& newPath)
{
    QFile::rename(qs(oldPath), qs(newPath));
}

std::vector<std::string> FileHelper::getFilesBySuffix(
    const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> result;
    const QDir dir(qs(folder));
    const QString wanted = qs(suffix);
    for (const QString& name : listEntries(dir.path())) {
        const int dot = name.lastIndexOf('.');
        if (dot >= 0 && name.mid(dot + 1) == wanted)
            result.push_back(utf8(dir.absoluteFilePath(name)));
    }
    return result;
}

std::string FileHelper::getFileMD5Code(const std::string& path)
{
    QFile file(qs(path));
    if (!file.open(QIODevice::ReadOnly)) {
        // The path goes to the log only: Qt's output is read unescaped.
        TLOG_ERROR("FileHelper::getFileMD5Code get file md5 failed, path = {}", path);
        return std::string();
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&file);
    return hash.result().toHex().toStdString();
}

QString FileHelper::getFileMD5(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

std::string FileHelper::getFileNameFromPath(const std::string& path)
{
    const auto sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string FileHelper::getFileParentPath(const std::string& path)
{
    const auto sep = path.rfind('/');
    return (sep == std::string::npos ? path : path.substr(0, sep)) + "/";
}

int64_t FileHelper::getFileSize(const std::string& path)
{
    const QFileInfo info(qs(path));
    return info.isFile() ? info.size() : 0;
}

std::string FileHelper::getNewPathRenameSuffix(
    const std::string& path, const std::string& oldText, const std::string& newText)
{
    if (oldText.empty())
        return path;
    std::string result = path;
    for (size_t pos = result.find(oldText); pos != std::string::npos;
         pos = result.find(oldText, pos + newText.size()))
        result.replace(pos, oldText.size(), newText);
    return result;
}

bool FileHelper::mkPath(const std::string& path)
{
    try {
        const QString dir = qs(path);
        if (!QFileInfo(dir).isDir())
            QDir().mkpath(dir);
        return QFileInfo(dir).isDir();
    } catch (...) {
        return false;
    }
}

std::string FileHelper::readFile(const std::string& path)
{
    QFile file(qs(path));
    if (!file.exists()) {
        TLOG_ERROR("FileHelper::readFile, file path isn't exist, path = {}", path);
        return std::string();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        TLOG_ERROR("FileHelper::readFile, can't open file, path = {}", path);
        return std::string();
    }
    const QByteArray data = file.readAll();
    std::string text;
    text.reserve(static_cast<size_t>(data.size()));
    for (int i = 0; i < data.size(); ++i) {
        if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
            continue;
        text.push_back(data[i]);
    }
    return text;
}

std::string FileHelper::readZipFile(const std::string& archive, const std::string& entry)
{
    std::string result = "error";
    try {
        // QuaZip opens an archive under any name: no renaming to a ".zip" name is needed,
        // so the archive never disappears from its own name meanwhile.
        TLOG_INFO("FileHelper::readZipFile QuaZip zipR: {}", archive);
        QuaZip zip(qs(archive));
        if (!zip.open(QuaZip::mdUnzip)) {
            TLOG_INFO("FileHelper::readZipFile zip file open failed, zip path: {}", archive);
            return result;
        }
        TLOG_INFO("FileHelper::readZipFile zipR.setCurrentFile file path: {}", entry);
        if (zip.setCurrentFile(qs(entry))) {
            QuaZipFile file(&zip);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray data = file.readAll();
                file.close();
                if (file.getZipError() == UNZ_OK)
                    result = data.toStdString();
            }
        }
        zip.close();
    } catch (...) {
        result = "error";
    }
    return result;
}

std::string FileHelper::spliteChildLogName(const std::string& remotePath)
{
    if (remotePath.size() <= terminalLogRootLength)
        return std::string();
    return remotePath.substr(terminalLogRootLength);
}

bool FileHelper::unzipFile(const std::string& archive, const std::string& folder,
    std::string& firstPath, std::string& errorText)
{
    try {
        if (!QFileInfo::exists(qs(archive)))
            return false;
        QStringList extracted;
        std::string failure;
        {
            QuaZip zip(qs(archive));
            if (zip.open(QuaZip::mdUnzip)) {
                SafeExtractor extractor(zip, qs(folder), archive);
                extracted = extractor.run();
                failure = extractor.failure();
                zip.close();
            }
        }
        mkPath(folder);
        // A partial extraction is a failed one, whatever else came out whole.
        if (!failure.empty()) {
            errorText = failure;
            return false;
        }
        if (extracted.isEmpty()) {
            errorText = "slist is empty";
            return false;
        }
        firstPath = utf8(extracted.first());
        return true;
    } catch (const std::exception& e) {
        TLOG_ERROR("FileHelper::unzipFile error : {}, file name = {}",
            LogText::thrown(*e.what() ? e.what() : "Unknown exception"), archive);
    } catch (...) {
        TLOG_ERROR(
            "FileHelper::unzipFile error : {}, file name = {}", "Unknown exception", archive);
    }
    return false;
}

bool FileHelper::writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream stream(&file);
    stream.setCodec(QTextCodec::codecForLocale());
    stream << text;
    stream.flush();
    return true;
}
