#pragma once

// Table-driven checks for protocol records. A test lists, per record, the keys that a
// default-constructed record writes, the keys whose absence must fail and the keys whose
// absence must leave the member alone, and runs every row through checkRecord:
//
//     const testsupport::RecordCase cases[] = {
//         testsupport::recordCase<ns::APN>("APN", {"apn", "mcc"}, {"apn"}, {"mcc"}),
//         ...
//     };
//     TEST(ApnRecords, Table) { for (const auto& c : cases) testsupport::checkRecord(c); }
//
// What checkRecord asserts, from the document W that T{} writes (or a sample the row gives):
// - the keys of W are exactly `written`;
// - reading W back and writing again gives W (the record keeps what it writes);
// - for each required key: W without it, and W with it set to a value of the wrong kind,
//   make the reader throw a nlohmann::json::exception;
// - for each optional key: reading W with that key changed, then W without the key into the
//   same record, leaves the changed value in place.
// Records whose reader and writer use different keys, or that need a special sample, give
// the sample explicitly with withSample().

#include "recordio.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <set>
#include <string>
#include <utility>

namespace testsupport {

struct RecordCase {
    std::string name;
    std::set<std::string> written;
    std::set<std::string> required;
    std::set<std::string> optional;
    nlohmann::json sample; // null: what a default record writes
    std::function<nlohmann::json()> writeDefault;
    // Reads `source` into a record that first read `before` (null: a fresh record), then
    // writes that record out.
    std::function<nlohmann::json(const nlohmann::json& before, const nlohmann::json& source)>
        readThenWrite;

    RecordCase withSample(nlohmann::json s) const
    {
        RecordCase copy = *this;
        copy.sample = std::move(s);
        return copy;
    }

    // The row's sample, or what a default record writes when it gives none.
    nlohmann::json sampleOrDefault() const { return sample.is_null() ? writeDefault() : sample; }
};

// A row that shows a record through `view` (a function from the record to JSON) instead of its
// writer; recordCase views a record through its writer, readerCase (recordonesided.h) through a
// function of the test for records that have only a reader.
template <class T, class View>
RecordCase viewedCase(std::string name, View view, std::set<std::string> written,
    std::set<std::string> required, std::set<std::string> optional)
{
    RecordCase c;
    c.name = std::move(name);
    c.written = std::move(written);
    c.required = std::move(required);
    c.optional = std::move(optional);
    c.writeDefault = [view] { return nlohmann::json(view(T {})); };
    c.readThenWrite = [view](const nlohmann::json& before, const nlohmann::json& source) {
        T record {};
        if (!before.is_null())
            from_json(before, record);
        from_json(source, record);
        return nlohmann::json(view(record));
    };
    return c;
}

template <class T>
RecordCase recordCase(std::string name, std::set<std::string> written,
    std::set<std::string> required, std::set<std::string> optional)
{
    return viewedCase<T>(
        std::move(name), [](const T& record) { return testsupport::written(record); },
        std::move(written), std::move(required), std::move(optional));
}

// A value of another kind than `value`, which a reader of that member must refuse.
inline nlohmann::json wrongKindFor(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::string:
        return 17;
    case nlohmann::json::value_t::boolean:
        return "x";
    case nlohmann::json::value_t::array:
        return "x";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        return "x";
    case nlohmann::json::value_t::object:
        return nlohmann::json::array({1});
    default:
        return nlohmann::json::array({1});
    }
}

// A value of the same kind as `value` that differs from it.
inline nlohmann::json changedValue(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::string:
        return value.get<std::string>() + "~changed";
    case nlohmann::json::value_t::boolean:
        return !value.get<bool>();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        return value.get<std::int64_t>() + 7;
    case nlohmann::json::value_t::number_float:
        return value.get<double>() + 7.0;
    case nlohmann::json::value_t::array:
        return value.empty() ? value : nlohmann::json::array({value.front()});
    default:
        return value;
    }
}

inline void checkRecord(const RecordCase& c)
{
    SCOPED_TRACE(c.name);
    const nlohmann::json written = c.writeDefault();
    EXPECT_EQ(keySet(written), c.written) << "keys written by a default " << c.name;

    const nlohmann::json sample = c.sample.is_null() ? written : c.sample;
    EXPECT_NO_THROW({
        const nlohmann::json again = c.readThenWrite(nullptr, sample);
        if (c.sample.is_null()) {
            EXPECT_EQ(again, written) << c.name << " does not read back what it writes";
        }
    });

    for (const std::string& key : c.required) {
        SCOPED_TRACE("required key " + key);
        ASSERT_TRUE(sample.contains(key)) << "sample of " << c.name << " lacks " << key;
        nlohmann::json without = sample;
        without.erase(key);
        EXPECT_THROW(c.readThenWrite(nullptr, without), nlohmann::json::exception);
        if (!sample[key].is_object()) {
            nlohmann::json wrong = sample;
            wrong[key] = wrongKindFor(sample[key]);
            EXPECT_THROW(c.readThenWrite(nullptr, wrong), nlohmann::json::exception);
        }
    }

    for (const std::string& key : c.optional) {
        SCOPED_TRACE("optional key " + key);
        ASSERT_TRUE(sample.contains(key)) << "sample of " << c.name << " lacks " << key;
        nlohmann::json changed = sample;
        changed[key] = changedValue(sample[key]);
        nlohmann::json without = sample;
        without.erase(key);
        nlohmann::json out;
        ASSERT_NO_THROW(out = c.readThenWrite(changed, without));
        if (out.is_object() && out.contains(key)) {
            EXPECT_EQ(out[key], changed[key]) << "absent optional key changed the member";
        }
    }
}

} // namespace testsupport
