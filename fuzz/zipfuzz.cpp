// The zip reader: the input is an archive as a terminal's log or program package arrives. One
// entry is read by name and the whole archive is extracted into a folder of its own; nothing may
// land beside that folder.

#include "filehelper/filehelper.h"
#include "fuzzfile.h"

#include <QDir>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzFolder folder("zip");
    const std::string archive = folder.write("archive.zip", data, size);
    (void)FileHelper::readZipFile(archive, "log.txt");

    // out/inner is the target; out must hold nothing else afterwards, the folder nothing but
    // the archive and out.
    const QString outer = QString::fromStdString(folder.path() + "/out");
    const QString inner = outer + "/inner";
    QDir(outer).removeRecursively();
    std::string firstPath;
    std::string errorText;
    (void)FileHelper::unzipFile(archive, inner.toStdString(), firstPath, errorText);
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList beside = QDir(QString::fromStdString(folder.path())).entryList(filter);
    const QStringList inOuter = QDir(outer).entryList(filter);
    if (beside.size() > 2 || inOuter.size() > 1 || (inOuter.size() == 1 && inOuter[0] != "inner"))
        std::abort();
    return 0;
}
