#pragma once

// What an archive holds as QuaZip reads it back, for tests of the archives the SDK writes.
// Header only: the test programs that use it link QuaZip, this support library does not.

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <map>
#include <string>

namespace testsupport {

// The archive's files (folder entries left out) as name -> content; empty when it cannot be
// opened.
inline std::map<std::string, std::string> archiveEntries(const std::string& path)
{
    std::map<std::string, std::string> entries;
    QuaZip zip(QString::fromStdString(path));
    if (!zip.open(QuaZip::mdUnzip))
        return entries;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        if (name.endsWith('/'))
            continue;
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray data = file.readAll();
        entries[name.toStdString()] = std::string(data.constData(), data.size());
        file.close();
    }
    zip.close();
    return entries;
}

} // namespace testsupport
