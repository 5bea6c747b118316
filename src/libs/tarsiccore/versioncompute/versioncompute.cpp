/*
 * Turns version texts into lists of integers and compares the first three positions, the leftmost
 * difference deciding.
 */
#include "versioncompute.h"

#include <cstdlib>

namespace {

bool isSeparator(char c)
{
    return c == '.' || c == 'C' || c == 'T' || c == 'M' || c == 'N';
}

int numberAt(const std::vector<int>& numbers, size_t index)
{
    return index < numbers.size() ? numbers[index] : 0;
}

} // namespace

std::vector<int> VersionCompute::splitVersion(std::string version)
{
    std::vector<int> result;
    result.reserve(20);
    std::string piece;
    for (char c : version) {
        if (isSeparator(c)) {
            result.push_back(std::atoi(piece.c_str()));
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The text after the last separator has nothing to close it, so it is added here; this also
    // makes "" give {0}.
    result.push_back(std::atoi(piece.c_str()));
    return result;
}

int VersionCompute::versionCompare(std::string current, std::string reference)
{
    // Must come before the split: as {0}, an empty current version would lose to "9.9.9" instead
    // of winning.
    if (current.empty())
        return 1;
    // The "QX-" series prefix is always at the front of the text when present.
    if (current.find("QX-") != std::string::npos)
        current.erase(0, 3);
    const std::vector<int> lhs = splitVersion(current);
    const std::vector<int> rhs = splitVersion(reference);
    for (size_t i = 0; i < 3; ++i) {
        const int a = numberAt(lhs, i);
        const int b = numberAt(rhs, i);
        if (a != b)
            return a > b ? 1 : -1;
    }
    return 0;
}
