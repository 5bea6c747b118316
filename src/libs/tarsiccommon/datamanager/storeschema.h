#pragma once

#include "datamanager/tarsicfieldname.h"
#include "tarsiccommon_global.h"

#include <array>
#include <string>

// The fixed names of the local store: its five tables and the column of every field. These
// are the only identifiers the SQL layer writes into a statement; it refuses any other.
namespace storeschema {

inline constexpr const char* commonconfig = "commonconfig";
inline constexpr const char* terminalinfo = "terminalinfo";
inline constexpr const char* programinfo = "programinfo";
inline constexpr const char* mediainfo = "mediainfo";
inline constexpr const char* registrationLoginForm = "RegistrationLoginForm";

// The key column of the keyed tables (the column of TarsicFieldName::sn).
inline constexpr const char* keyColumn = "sn";

// The column of mediainfo that says which file a digest was made from (no field of its own):
// "SIZE:MODIFIED:MD5", the file's size in bytes, its modification time in nanoseconds since
// the epoch and the digest made of it.
inline constexpr const char* mediaFileColumn = "MEDIA_FILE";

inline constexpr int fieldCount = 58;

// Column names by field value, 0..57.
TARSICCOMMON_EXPORT const std::array<std::string, fieldCount>& columnNames();

// The column of a field; the empty text for a value outside 0..57.
TARSICCOMMON_EXPORT const std::string& columnName(TarsicFieldName field);

// Exact (case-sensitive) membership in the fixed lists (the columns of the fields and
// mediaFileColumn).
TARSICCOMMON_EXPORT bool isStoreTable(const std::string& name);
TARSICCOMMON_EXPORT bool isStoreColumn(const std::string& name);

} // namespace storeschema
