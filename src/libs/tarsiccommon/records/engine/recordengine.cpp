#include "records/engine/recordengine.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// Each thrower asks the library for the conversion or look-up that fails on the given value,
// so the exception carries the library's own id and wording. The fallback after each probe is
// never reached with a conforming library; it keeps the functions from returning.

namespace ns::rec {

namespace {

[[noreturn]] void unexpected(const json& v)
{
    throw json::other_error::create(501, "record engine probe did not fail", &v);
}

} // namespace

void throwNotString(const json& v)
{
    (void)v.get<std::string>();
    unexpected(v);
}

void throwNotBoolean(const json& v)
{
    (void)v.get<bool>();
    unexpected(v);
}

void throwNotNumber(const json& v)
{
    // The library's own 64-bit integer conversion takes no booleans.
    (void)v.get<json::number_integer_t>();
    unexpected(v);
}

void throwNotArray(const json& v)
{
    (void)v.get<std::vector<int>>();
    unexpected(v);
}

void throwNotObject(const json& v)
{
    (void)v.get<std::map<std::string, int>>();
    unexpected(v);
}

void throwIndexOnNonObject(const json& j, std::string_view key)
{
    if (!j.is_object())
        (void)std::as_const(j)[std::string(key)];
    unexpected(j);
}

void throwAt(const json& j, std::string_view key)
{
    (void)j.at(std::string(key));
    unexpected(j);
}

void throwIndexOutOfRange(const json& array, std::size_t index)
{
    (void)array.at(index);
    unexpected(array);
}

} // namespace ns::rec
