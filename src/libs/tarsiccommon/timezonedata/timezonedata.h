#pragma once

#include "tarsiccommon_global.h"

#include <string>

// The fixed list of time zones offered for the terminals' clock settings: one compact JSON
// object from IANA identifier to a label "<place> (UTC±hh:mm)", in a fixed order. The offsets
// are part of the labels, not computed from the zone rules. Complete once the library is
// loaded, never changed, safe to read from any thread.
TARSICCOMMON_EXPORT extern const std::string& g_timeZoneList;

// The same text; no arguments, never fails, allocates nothing.
TARSICCOMMON_EXPORT const std::string& timeZoneListData();
