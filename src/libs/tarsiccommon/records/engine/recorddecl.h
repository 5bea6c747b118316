#pragma once

// What a record header needs: the JSON type and the macros that declare a record's exported
// reader and writers beside its struct, inside namespace ns:
//     struct Source { ... };
//     NS_DECLARE_JSON(Source);     // ns::from_json, ns::to_json and ns::appendJson
//     NS_DECLARE_READER(Other);    // only ns::from_json
//     NS_DECLARE_WRITER(Third);    // only ns::to_json and ns::appendJson
// ns::appendJson(out, value) appends the compact text of value's to_json tree to out without
// building the tree (recordtext.h). The definitions come from the field lists in the topic's
// .cpp (recordengine.h).

#include "tarsiccommon_global.h"

#include <nlohmann/json.hpp>

#include <string>

#define NS_DECLARE_READER(Type)                                                                    \
    TARSICCOMMON_EXPORT void from_json(const nlohmann::json& j, Type& value)

#define NS_DECLARE_WRITER(Type)                                                                    \
    TARSICCOMMON_EXPORT void to_json(nlohmann::json& j, const Type& value);                        \
    TARSICCOMMON_EXPORT void appendJson(std::string& out, const Type& value)

#define NS_DECLARE_JSON(Type)                                                                      \
    NS_DECLARE_READER(Type);                                                                       \
    NS_DECLARE_WRITER(Type)
