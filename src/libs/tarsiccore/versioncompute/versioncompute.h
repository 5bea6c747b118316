#pragma once

#include "tarsiccore_global.h"

#include <string>
#include <vector>

// Compares terminal version texts such as "1.4.1", "QX-1.4.2" or "1.3.0T5" by their
// first three numbers.
class TARSIC_EXPORT VersionCompute {
public:
    // 1 when current is newer than reference, -1 when older, 0 when the first three
    // numbers agree. An empty current version counts as newer; missing numbers count as 0.
    static int versionCompare(std::string current, std::string reference);

    // The numbers between the separators ".", "C", "T", "M" and "N", each read as atoi
    // reads it; always one more element than there are separators.
    static std::vector<int> splitVersion(std::string version);
};
