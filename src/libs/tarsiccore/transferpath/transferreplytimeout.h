#pragma once

#include "tarsiccore_global.h"

#include <chrono>

// How long a program transfer or a font installation waits for each reply of the terminal: one
// setting for both, since a font installation runs as part of what a program transfer sends.
class TARSIC_EXPORT TransferReplyTimeout {
public:
    static constexpr const char* key = "transferReplyTimeoutMs";
    static constexpr long long defaultMs = 30000;

    // The setting as a bound (Settings::boundMs): the default when it is not a positive number,
    // at most the cap.
    static std::chrono::milliseconds value();
};
