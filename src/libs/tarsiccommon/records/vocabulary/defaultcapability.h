#pragma once

#include "tarsiccommon_global.h"

#include <nlohmann/json_fwd.hpp>

#include <initializer_list>
#include <string_view>

// The default capability document: what a terminal is taken to support when its capability
// reply leaves a flag out. It is one constant JSON text, parsed once while the library loads;
// the value never changes afterwards, so any thread may read it without a lock.
//
// Shape: {"version": "", "config_info": {<top-level flags>, <sections of flags>}}; every leaf
// below "config_info" is a boolean. "Input" and "Output" stand inside "VideoSource".

namespace ns {

// The parsed document. Never fails; every call returns the same object.
TARSICCOMMON_EXPORT const nlohmann::json& getDefaultConfigInfo();
// The same document under the name the capability readers use.
TARSICCOMMON_EXPORT const nlohmann::json& defaultCapabilityDocument();

// The object at "config_info" -> path[0] -> path[1] ... of the document ({} gives
// "config_info" itself). When a step is missing or leads to something that is not an object,
// the result is an empty object, so that no key finds a default there.
TARSICCOMMON_EXPORT const nlohmann::json& defaultCapabilitySection(
    std::initializer_list<std::string_view> path);

// The document's default for `key` in the section at `path` (as above), or nullptr when the
// section or the key is not in the document; a member without a default keeps its value.
TARSICCOMMON_EXPORT const nlohmann::json* defaultCapabilityValue(
    std::initializer_list<std::string_view> path, std::string_view key);

} // namespace ns
