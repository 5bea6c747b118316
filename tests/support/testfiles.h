#pragma once

// Files for transfer tests: random content of a given size and its MD5 digest. Header only
// (the digest uses Qt, which the test programs of the SDK's libraries link).

#include <QCryptographicHash>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace testsupport {

// "unreadable" when the file cannot be opened.
inline std::string md5OfFile(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return "unreadable";
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result().toHex().toStdString();
}

// Pseudo-random bytes from seed, so that two files of the same seed are equal.
inline void writeRandomFile(const std::string& path, std::size_t bytes, unsigned seed)
{
    std::mt19937_64 gen(seed);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<std::uint64_t> block(1 << 16);
    std::size_t left = bytes;
    while (left > 0) {
        for (auto& v : block)
            v = gen();
        const std::size_t n = std::min(left, block.size() * sizeof(std::uint64_t));
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        left -= n;
    }
}

inline std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testsupport
