#pragma once

#include "tarsiccommon_global.h"

#include <cstdint>
#include <map>
#include <string>

// Result code of every SDK callback, one enumerator per line of errorcodes.def.
enum TarsicError : std::uint16_t {
#define TARSIC_CODE(name, value, text) name = value,
#define TARSIC_CODE_UNTEXTED(name, value) name = value,
#include "errortext/errorcodes.def"
#undef TARSIC_CODE
#undef TARSIC_CODE_UNTEXTED
};

// A libcurl transfer that ended with libcurl code n (not 0) is reported as kCurlCodeBase + n.
constexpr std::uint16_t kCurlCodeBase = 2020;
constexpr TarsicError curlResultCode(int curlCode)
{
    return static_cast<TarsicError>(kCurlCodeBase + curlCode);
}

// The one table of texts, complete once the library is loaded and never changed.
TARSICCOMMON_EXPORT extern const std::map<TarsicError, std::string>& g_mapErrs;

// The text of a code; the one shared empty text for a code the table lacks. The reference stays
// valid for the life of the library. Safe from any thread.
TARSICCOMMON_EXPORT const std::string& descriptionWithError(TarsicError code);

// The same for a code held as a plain number (2020 + a libcurl code, a terminal's reply code).
inline const std::string& descriptionWithError(unsigned short code)
{
    return descriptionWithError(static_cast<TarsicError>(code));
}
