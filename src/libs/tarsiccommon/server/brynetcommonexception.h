#pragma once

#include "tarsiccommon_global.h"

#include <stdexcept>
#include <string>

// The failure of a listen socket: "listen error of:" followed by the system error number.
class TARSICCOMMON_EXPORT BrynetCommonException : public std::runtime_error {
public:
    explicit BrynetCommonException(const std::string& what)
        : std::runtime_error(what)
    {
    }
};
