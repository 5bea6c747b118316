#pragma once

// The entries of a zip archive as QuaZip reads them back, for the log tests (apart from the
// shared log test support, which the benchmarks use without QuaZip).

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <map>
#include <string>

namespace logtest {

// The archive's entries (files only) as name -> content.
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

} // namespace logtest
