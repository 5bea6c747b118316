#pragma once

// Small JSON helpers shared by the record readers and the feature modules, and the reader and
// writer of a request's serial number.

#include "tarsiccommon_global.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// An object or a number as compact JSON text (keys sorted, non-ASCII left as UTF-8; a string
// inside that is not valid UTF-8 raises type_error 316), a string as its own text. Null, a
// boolean or an array raises type_error 302 "type must be string, but is ...".
TARSICCOMMON_EXPORT std::string getStringFromKey(const nlohmann::json& value);

// The texts of a value: each element of an array, each member value of an object (in key
// order), a string, number or boolean itself once, nothing for null; every text is made by
// getStringFromKey, so one null, array or boolean among them fails the whole call.
TARSICCOMMON_EXPORT std::vector<std::string> getStringsFromKey(const nlohmann::json& value);

// The same for the value of key in object; empty when object is no object or lacks the key.
TARSICCOMMON_EXPORT std::vector<std::string> getStringsFromKey(
    const nlohmann::json& object, const std::string& key);

// Position of the last entry of names equal to text; 0 when none is (or names is empty).
TARSICCOMMON_EXPORT std::int32_t getIndexOfName(
    const std::vector<std::string>& names, const std::string& text);

// The serial number of a request: "sn" read as a required text (403 when absent, 302 when not
// a string, 305 when j is no object), and written into j beside its other keys.
TARSICCOMMON_EXPORT void from_json(const nlohmann::json& j, std::string& sn);
TARSICCOMMON_EXPORT void to_json(nlohmann::json& j, const std::string& sn);

} // namespace ns
