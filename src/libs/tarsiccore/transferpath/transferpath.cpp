/*
 * Checks folder and file names by cutting them at each "/" and judging the pieces. remoteFolder
 * drops empty and "." pieces and refuses other bad ones, while relativeName drops nothing and has
 * plainName judge each piece.
 */
#include "transferpath/transferpath.h"

namespace {

bool hasControlOrBackslash(const std::string& text)
{
    // Read as unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and count as control
    // characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f || c == '\\')
            return true;
    return false;
}

} // namespace

std::optional<std::string> TransferPath::remoteFolder(const std::string& folder)
{
    if (hasControlOrBackslash(folder))
        return std::nullopt;
    std::string joined;
    std::size_t start = 0;
    while (start <= folder.size()) {
        std::size_t slash = folder.find('/', start);
        if (slash == std::string::npos)
            slash = folder.size();
        const std::string segment = folder.substr(start, slash - start);
        start = slash + 1;
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..")
            return std::nullopt;
        if (!joined.empty())
            joined += '/';
        joined += segment;
    }
    if (joined.empty())
        return std::nullopt;
    return joined;
}

bool TransferPath::plainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && !hasControlOrBackslash(name);
}

bool TransferPath::relativeName(const std::string& name)
{
    if (name.empty())
        return false;
    std::size_t start = 0;
    // The <= gives a trailing "/" a last, empty piece: for "a/" start reaches 2, the size, and
    // plainName refuses "".
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string::npos)
            slash = name.size();
        if (!plainName(name.substr(start, slash - start)))
            return false;
        start = slash + 1;
    }
    return true;
}
