#pragma once

// Small records nested in many others: the caller's source, the NTP settings of a time task,
// a file location and a list of identifiers.

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// The caller's source and platform kind. The core keeps one and copies it into every
// keyed-command request. Both keys are read only when present.
struct Source {
    std::int32_t type = 0; // kind of initialisation call (EnumType)
    std::int32_t platform = 0; // platform kind (EnumPlatFormType)
};
NS_DECLARE_JSON(Source);

// The NTP form of a time task's "data".
struct NtpData {
    bool enable = false;
    std::string server;
};
NS_DECLARE_JSON(NtpData);

// One file location.
struct HostData {
    std::string url;
};
NS_DECLARE_JSON(HostData);

// A list of identifiers; the reader appends the texts of the key's elements.
struct IdentifierList {
    std::vector<std::string> identifierList;
};
NS_DECLARE_JSON(IdentifierList);

} // namespace ns
