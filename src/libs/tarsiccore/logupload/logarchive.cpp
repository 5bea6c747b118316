/*
 * Packs files into a zip that appears under its final name only once it is complete. The entries
 * go into a side file through QuaZip, and finish closes the zip, asks the caller whether to keep
 * it and then commits the side file over the target. The order is open, add for each file, finish;
 * pack runs all of it for a folder. A failure in open or add sets m_failed, after which add
 * refuses further files and finish discards the work.
 */
#include "logupload/logarchive.h"

#include "filehelper/filehelper.h"
#include "spdlogger/spdlogger.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <vector>

namespace {

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// m_side is built from the member, since the parameter has already been moved from. This relies on
// m_archive being declared before m_side, because members are initialised in declaration order.
LogArchive::LogArchive(std::string archive)
    : m_archive(std::move(archive))
    , m_side(m_archive)
{
}

LogArchive::~LogArchive()
{
    discard();
}

// The zip is closed first so that QuaZip no longer holds the side file when it is dropped.
// Resetting m_zip lets this run again, as it does when finish fails and the destructor follows.
void LogArchive::discard()
{
    if (m_zip) {
        m_zip->close();
        m_zip.reset();
    }
    m_side.discard();
}

bool LogArchive::open(std::string& error)
{
    // Checked before any work, since a file cannot be renamed over a folder and the commit would
    // fail only after everything had been packed.
    if (QFileInfo(q(m_archive)).isDir()) {
        error = "a folder stands where the archive belongs: " + m_archive;
        TLOG_ERROR("LogArchive::open {}", error);
        m_failed = true;
        return false;
    }
    // The side file is made (and its name held) here; QuaZip writes it by name.
    if (!m_side.create() || !m_side.close()) {
        error = "the archive cannot be created: " + m_archive;
        TLOG_ERROR("LogArchive::open {}", error);
        m_side.discard();
        m_failed = true;
        return false;
    }
    m_zip = std::make_unique<QuaZip>(q(m_side.path()));
    if (!m_zip->open(QuaZip::mdCreate)) {
        error = "the archive cannot be created: " + m_archive;
        TLOG_ERROR("LogArchive::open {}", error);
        m_zip.reset();
        m_failed = true;
        return false;
    }
    return true;
}

bool LogArchive::add(const std::string& file, const std::string& entryName, std::string& error)
{
    if (!m_zip || m_failed) {
        error = "the archive is not open: " + m_archive;
        return false;
    }
    QFile in(q(file));
    QuaZipFile out(m_zip.get());
    // The source is opened first, so an unreadable file starts no entry in the zip. The second
    // argument of QuaZipNewInfo takes the entry's time from the file.
    bool ok = in.open(QIODevice::ReadOnly)
        && out.open(QIODevice::WriteOnly, QuaZipNewInfo(q(entryName), q(file)));
    if (ok) {
        std::vector<char> buffer(256 * 1024);
        for (;;) {
            // A negative count is a read error and zero is the end. A file of 600 KiB is read as
            // 256, 256 and 88 KiB, then 0.
            const qint64 n = in.read(buffer.data(), static_cast<qint64>(buffer.size()));
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            if (out.write(buffer.data(), n) != n) {
                ok = false;
                break;
            }
        }
        out.close();
        // Asked after the close, because closing an entry flushes its last compressed data and can
        // itself fail.
        ok = ok && out.getZipError() == ZIP_OK;
    }
    if (!ok) {
        error = "the archive could not be written: " + m_archive;
        TLOG_ERROR("LogArchive::add {}, entry = {}", error, entryName);
        m_failed = true;
    }
    return ok;
}

TarsicError LogArchive::finish(
    const std::function<bool()>& keep, std::int64_t& size, std::string& error)
{
    size = 0;
    if (!m_zip || m_failed) {
        // The text set by a failed add is kept, as it names the earlier cause.
        if (error.empty())
            error = "the archive could not be written: " + m_archive;
        discard();
        return ERR_COMPRESS_LOG_FAILED;
    }
    m_zip->close();
    // Closing writes the zip's central directory, without which the archive is unreadable, so its
    // result is read before the object is released.
    const bool closed = m_zip->getZipError() == ZIP_OK;
    m_zip.reset();
    if (!closed) {
        error = "the archive could not be completed: " + m_archive;
        TLOG_ERROR("LogArchive::finish {}", error);
        discard();
        return ERR_COMPRESS_LOG_FAILED;
    }
    // An empty keep counts as yes. The question comes after the zip is complete and before the
    // commit, so a late stop still leaves an older archive untouched.
    if (keep && !keep()) {
        discard();
        TLOG_INFO("LogArchive::finish stopped, nothing kept of {}", m_archive);
        return ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED;
    }
    // Renamed over an older archive: until this step the older one stays whole, after it the
    // new one stands there.
    if (!m_side.commit()) {
        error = "the archive cannot be put in place: " + m_archive;
        TLOG_ERROR("LogArchive::finish {}", error);
        discard();
        return ERR_COMPRESS_LOG_FAILED;
    }
    size = FileHelper::getFileSize(m_archive);
    return ERR_SUCCESS;
}

TarsicError LogArchive::pack(const std::string& folder, const std::string& archive,
    const std::function<bool()>& keep, std::int64_t& size, std::string& error)
{
    size = 0;
    LogArchive writer(archive);
    if (!writer.open(error))
        return ERR_COMPRESS_LOG_FAILED;
    const QDir root(q(folder));
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    std::vector<std::pair<std::string, std::string>> files;
    while (it.hasNext()) {
        const QString path = it.next();
        if (SideFile::isSideName(it.fileName().toStdString()))
            continue; // a file being written, or left by a run that was killed
        // Entry names are relative to the folder: for /logs, the file /logs/a/b.log is stored as
        // a/b.log.
        files.emplace_back(path.toStdString(), root.relativeFilePath(path).toStdString());
    }
    for (const auto& file : files)
        if (!writer.add(file.first, file.second, error))
            break;
    // Also reached after a failed add: finish sees m_failed, discards the side file and returns
    // the error.
    return writer.finish(keep, size, error);
}
