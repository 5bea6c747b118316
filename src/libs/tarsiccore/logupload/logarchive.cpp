#include "logupload/logarchive.h"

#include "filehelper/filehelper.h"
#include "spdlogger/spdlogger.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

TarsicError LogArchive::pack(const std::string& folder, const std::string& archive,
    const std::function<bool()>& keep, std::int64_t& size, std::string& error)
{
    size = 0;
    const std::string side = sidePath(archive);
    const QString sideName = QString::fromStdString(side);
    const QString finalName = QString::fromStdString(archive);
    if (QFileInfo(sideName).isDir() || QFileInfo(finalName).isDir()) {
        error = "a folder stands where the archive belongs: " + archive;
        TLOG_ERROR("LogArchive::pack {}", error);
        return ERR_COMPRESS_LOG_FAILED;
    }
    QFile::remove(sideName);
    if (!FileHelper::compressFile(folder, side)) {
        QFile::remove(sideName);
        error = "the archive could not be written: " + archive;
        TLOG_ERROR("LogArchive::pack {}", error);
        return ERR_COMPRESS_LOG_FAILED;
    }
    if (keep && !keep()) {
        QFile::remove(sideName);
        TLOG_INFO("LogArchive::pack stopped, nothing kept of {}", archive);
        return ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED;
    }
    // QFile::rename does not replace: an older archive goes only now that the new one is whole.
    if (QFileInfo::exists(finalName) && !QFile::remove(finalName)) {
        QFile::remove(sideName);
        error = "the old archive cannot be replaced: " + archive;
        TLOG_ERROR("LogArchive::pack {}", error);
        return ERR_COMPRESS_LOG_FAILED;
    }
    if (!QFile::rename(sideName, finalName)) {
        QFile::remove(sideName);
        error = "the archive cannot be put in place: " + archive;
        TLOG_ERROR("LogArchive::pack {}", error);
        return ERR_COMPRESS_LOG_FAILED;
    }
    size = FileHelper::getFileSize(archive);
    return ERR_SUCCESS;
}
