#pragma once

#include "tarsiccommon_global.h"

#include <cstdint>
#include <map>
#include <string>

// Result code of every SDK callback. 0 is success; 2020 + n is a failed libcurl transfer with
// result code n; 65284 and up are SDK and connection states; 65535 a timed-out wait. Only the
// codes below have names, every other code is used by its number.
enum TarsicError : std::uint16_t {
    ERR_COMMON = 1,
    ERR_UDP_ADDRINUSE = 65302,
    ERR_PATH_NOT_EXIST = 65314,
    ERR_FILE_TUPAK_FAILED = 65315,
    ERR_DESCRIPTION_JSON_NULL = 65316,
    ERR_UPDATEPACKAGE_TRANSPORT = 65344,
    ERR_TCP_UNCONNECTED = 65349,
    ERR_ALREADY_LOGIN = 65353,
    ERR_UNGETFIRMWARE_VERSIONISNULL = 65361,
    ERR_FTP_SEND_ERROR = 65363,
    ERR_GET_ONLINE_PACKAGE_FAILED = 65370,
};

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
