#pragma once

// Stricter companions of recordcheck.h for records whose absent required keys fail with
// out_of_range 403 (the "absentFails" records):
//
//     for (const auto& c : cases) {
//         testsupport::checkRecord(c);
//         testsupport::checkFailureTexts(c);
//     }
//
// checkFailureTexts asserts, from the row's sample (or what a default record writes):
// - a required key that is absent fails with "[json.exception.out_of_range.403] key 'K' not
//   found";
// - a required key holding a value of another kind fails with type_error 302 naming the kind
//   expected and the kind met (nested records are left to their own rows);
// - a source that is no object fails with 305 when the record has a required key, and leaves the
//   record as it was when every key is optional;
// - the writer turns a null target into an object, keeps other keys of an object target, and
//   refuses an array target with 305, leaving it as it was;
// - no key, given any of a set of malformed values, makes the reader raise anything but a JSON
//   exception.
//
// sampleFrom() builds a sample whose every scalar differs from the default record's, so that the
// optional-key check of checkRecord can tell "unchanged" from "reset".

#include "recordcheck.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace testsupport {

// The JSON library's name for the kind of a value, as its messages print it.
inline std::string kindName(const nlohmann::json& value)
{
    return value.is_number() ? "number" : value.type_name();
}

inline std::string missingKeyText(const std::string& key)
{
    return "[json.exception.out_of_range.403] key '" + key + "' not found";
}

inline std::string wrongKindText(const nlohmann::json& expected, const nlohmann::json& met)
{
    return "[json.exception.type_error.302] type must be " + kindName(expected) + ", but is "
        + kindName(met);
}

inline std::string indexOnNonObjectText(const nlohmann::json& met)
{
    return "[json.exception.type_error.305] cannot use operator[] with a string argument with "
        + std::string(met.type_name());
}

// Every scalar of value changed to another of its kind (strings get a suffix, numbers become
// 7, or 8 when they were 7, booleans flip, null becomes a number), objects recursively; arrays
// are kept. patch is merged in afterwards (nlohmann merge_patch), to add list elements.
inline nlohmann::json sampleFrom(const nlohmann::json& value, const nlohmann::json& patch = nullptr)
{
    nlohmann::json out;
    switch (value.type()) {
    case nlohmann::json::value_t::object:
        out = nlohmann::json::object();
        for (const auto& item : value.items())
            out[item.key()] = sampleFrom(item.value());
        break;
    case nlohmann::json::value_t::string:
        out = value.get<std::string>() + "-s";
        break;
    case nlohmann::json::value_t::boolean:
        out = !value.get<bool>();
        break;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        out = value == 7 ? 8 : 7;
        break;
    case nlohmann::json::value_t::null:
        out = 5;
        break;
    default:
        out = value;
        break;
    }
    if (!patch.is_null())
        out.merge_patch(patch);
    return out;
}

// A row whose sample is sampleFrom(what a default record writes, patch).
inline RecordCase sampled(RecordCase c, const nlohmann::json& patch = nullptr)
{
    return c.withSample(sampleFrom(c.writeDefault(), patch));
}

template <class T>
RecordCase sampledCase(std::string name, std::set<std::string> written,
    std::set<std::string> required, std::set<std::string> optional,
    const nlohmann::json& patch = nullptr)
{
    return sampled(recordCase<T>(std::move(name), std::move(written), std::move(required),
                       std::move(optional)),
        patch);
}

// A source that is no object: with a required key the reader fails with 305 naming the source's
// kind, with every key optional it leaves the record as it was.
inline void checkNonObjectSources(
    const RecordCase& c, const nlohmann::json& sample, bool hasRequired)
{
    for (const nlohmann::json& other :
        {nlohmann::json::array({1}), nlohmann::json(), nlohmann::json(3), nlohmann::json("x")}) {
        SCOPED_TRACE("source " + other.dump());
        if (!hasRequired) {
            nlohmann::json out;
            EXPECT_NO_THROW(out = c.readThenWrite(sample, other));
            EXPECT_EQ(out, c.readThenWrite(nullptr, sample)) << "record changed";
        } else {
            EXPECT_EQ(
                jsonFailure([&] { c.readThenWrite(nullptr, other); }), indexOnNonObjectText(other));
        }
    }
}

// Malformed values (a common set, and `more`) under every key of the sample never make the
// reader raise anything but a JSON exception.
inline void checkMalformedValues(
    const RecordCase& c, const nlohmann::json& sample, const std::vector<nlohmann::json>& more = {})
{
    std::vector<nlohmann::json> malformed = {
        nullptr,
        nlohmann::json::array(),
        nlohmann::json::object(),
        "x",
        "",
        -1,
        1.5,
        true,
        nlohmann::json::parse("[[1]]"),
        nlohmann::json::parse(R"([{"a":null}])"),
        nlohmann::json::parse("18446744073709551615"),
        1e300,
    };
    malformed.insert(malformed.end(), more.begin(), more.end());
    for (const auto& item : sample.items()) {
        for (const nlohmann::json& bad : malformed) {
            nlohmann::json input = sample;
            input[item.key()] = bad;
            jsonFailure([&] { c.readThenWrite(nullptr, input); });
        }
    }
}

inline void checkFailureTexts(const RecordCase& c)
{
    SCOPED_TRACE(c.name);
    const nlohmann::json sample = c.sampleOrDefault();

    for (const std::string& key : c.required) {
        SCOPED_TRACE("required key " + key);
        ASSERT_TRUE(sample.contains(key));
        nlohmann::json without = sample;
        without.erase(key);
        EXPECT_EQ(jsonFailure([&] { c.readThenWrite(nullptr, without); }), missingKeyText(key));
        const nlohmann::json& value = sample[key];
        if (!value.is_object() && !value.is_null()) {
            nlohmann::json wrong = sample;
            wrong[key] = wrongKindFor(value);
            EXPECT_EQ(jsonFailure([&] { c.readThenWrite(nullptr, wrong); }),
                wrongKindText(value, wrong[key]));
        }
    }

    checkNonObjectSources(c, sample, !c.required.empty());
    checkMalformedValues(c, sample);
}

// What the writer of T does with the target it is given.
template <class T> void checkWriterTargets(const char* name)
{
    SCOPED_TRACE(name);
    const nlohmann::json fresh = written(T {});
    EXPECT_TRUE(fresh.is_object());

    nlohmann::json withOther = {{"~other", 1}};
    to_json(withOther, T {});
    EXPECT_EQ(withOther["~other"], 1);
    withOther.erase("~other");
    EXPECT_EQ(withOther, fresh);

    nlohmann::json array = nlohmann::json::array({1});
    EXPECT_EQ(jsonFailure([&] { to_json(array, T {}); }), indexOnNonObjectText(array));
    EXPECT_EQ(array, nlohmann::json::array({1}));
}

} // namespace testsupport
