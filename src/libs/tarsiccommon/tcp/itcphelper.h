#pragma once

#include "requester/itarsicrequester.h"
#include "tarsiccommon_global.h"

// The transport side of the requester interface; it adds no operation of its own.
class TARSICCOMMON_EXPORT ITcpHelper : public ITarsicRequester {
public:
    ITcpHelper() = default;
    ITcpHelper(const ITcpHelper&) = default;
    ITcpHelper(ITcpHelper&&) = default;
    ITcpHelper& operator=(const ITcpHelper&) = default;
    ITcpHelper& operator=(ITcpHelper&&) = default;
    ~ITcpHelper() override = default;
};
