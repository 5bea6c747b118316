#include "playerpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString qs(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

} // namespace

bool PlayerPath::createDir(const std::string& folder)
{
    return createDir(qs(folder));
}

bool PlayerPath::createDir(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    return QDir().mkpath(folder);
}

bool PlayerPath::deleteFile(const std::string& path)
{
    return QFile::remove(qs(path));
}

std::vector<std::string> PlayerPath::getFileName(const std::string& folder)
{
    std::vector<std::string> names;
    const QDir dir(qs(folder));
    const QStringList entries = dir.entryList(
        QStringList {QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : entries) {
        QFile file(qs(folder) + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        names.push_back(name.toUtf8().toStdString());
    }
    return names;
}

std::string PlayerPath::toLocal8Bit(const std::string& text)
{
    const QByteArray bytes = qs(text).toLocal8Bit();
    return std::string(bytes.constData()); // stops at the first NUL
}
