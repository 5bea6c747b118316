#pragma once

// A file in a private temporary folder that a fuzz target rewrites with each input, for the
// readers that take a path. The folder goes when the process ends normally.

#include <QDir>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include <unistd.h>

class FuzzFolder {
public:
    explicit FuzzFolder(const std::string& name)
        : m_path(QDir::tempPath().toStdString() + "/tarsic-fuzz-" + name + "-"
            + std::to_string(::getpid()))
    {
        QDir().mkpath(QString::fromStdString(m_path));
    }
    ~FuzzFolder() { QDir(QString::fromStdString(m_path)).removeRecursively(); }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    const std::string& path() const { return m_path; }

    // Writes the bytes to the file name in the folder and gives its path.
    std::string write(const std::string& name, const std::uint8_t* data, std::size_t size) const
    {
        const std::string file = m_path + "/" + name;
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), std::streamsize(size));
        return file;
    }

private:
    std::string m_path;
};
