#pragma once

// What a record header needs: the JSON type and the macros that declare a record's exported
// reader and writer beside its struct, inside namespace ns:
//     struct Source { ... };
//     NS_DECLARE_JSON(Source);     // ns::from_json and ns::to_json
//     NS_DECLARE_READER(Other);    // only ns::from_json
//     NS_DECLARE_WRITER(Third);    // only ns::to_json
// The definitions come from the field lists in the topic's .cpp (recordengine.h).

#include "tarsiccommon_global.h"

#include <nlohmann/json.hpp>

#define NS_DECLARE_READER(Type)                                                                    \
    TARSICCOMMON_EXPORT void from_json(const nlohmann::json& j, Type& value)

#define NS_DECLARE_WRITER(Type)                                                                    \
    TARSICCOMMON_EXPORT void to_json(nlohmann::json& j, const Type& value)

#define NS_DECLARE_JSON(Type)                                                                      \
    NS_DECLARE_READER(Type);                                                                       \
    NS_DECLARE_WRITER(Type)
