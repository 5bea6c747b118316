#pragma once

// Companion of recordcheck.h and recordfailures.h for records whose absent required keys read
// as null (the "absentAsNull" records): there an absent key fails exactly as the key holding
// null does, with the conversion's own error (302 "type must be K, but is null" for a text,
// flag, number or list, 305 "cannot use operator[] ... with null" for a nested record that
// has a required key), and a nested record whose keys are all optional comes out in its start
// state instead of failing.
//
//     const testsupport::NullCase cases[] = {
//         testsupport::nullCase<ns::Ethernets>("Ethernets", {...written}, {...required},
//             {...optional}),
//         testsupport::nullCase<ns::DataResponse0x99>("DataResponse0x99", {...}, {}, {...},
//             {"source"}),   // required, but absent reads as the start state
//     };
//     TEST(X, Table) { testsupport::checkNullTable(cases); }
//
// checkNullCase runs checkRecord (written keys, read-back, optional keys) and then asserts:
// - each required key: absent and null fail with the same text, the text named above (or, for
//   the start-state keys, do not fail and leave that member as a fresh record writes it);
//   a value of another kind fails with 302 naming both kinds (305 for a nested record);
// - a source that is no object fails with 305 naming its kind when the record has a required
//   key, and changes nothing when every key is optional;
// - no key, given any of a set of malformed values, raises anything but a JSON exception;
// - the writer turns a null target into an object, keeps other keys, refuses an array (305).

#include "recordfailures.h"
#include "recordroundtrip.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <set>
#include <string>
#include <utility>

namespace testsupport {

struct NullCase {
    RecordCase record; // its `required` excludes startWhenAbsent
    std::set<std::string> startWhenAbsent;
    std::function<void()> checkWriter;
};

// A row whose sample is sampleFrom(what a default record writes, patch), so that every scalar
// differs from its start value.
template <class T>
NullCase nullCase(std::string name, std::set<std::string> written, std::set<std::string> required,
    std::set<std::string> optional, std::set<std::string> startWhenAbsent = {},
    const nlohmann::json& patch = nullptr)
{
    NullCase c;
    const std::string label = name;
    c.record = sampledCase<T>(
        std::move(name), std::move(written), std::move(required), std::move(optional), patch);
    c.startWhenAbsent = std::move(startWhenAbsent);
    c.checkWriter = [label] { checkWriterTargets<T>(label.c_str()); };
    return c;
}

inline void checkNullFamily(const NullCase& row)
{
    const RecordCase& c = row.record;
    SCOPED_TRACE(c.name);
    const nlohmann::json fresh = c.writeDefault();
    const nlohmann::json sample = c.sampleOrDefault();
    const auto read = [&](const nlohmann::json& source) {
        return jsonFailure([&] { c.readThenWrite(nullptr, source); });
    };

    std::set<std::string> required = c.required;
    required.insert(row.startWhenAbsent.begin(), row.startWhenAbsent.end());
    for (const std::string& key : required) {
        SCOPED_TRACE("required key " + key);
        ASSERT_TRUE(sample.contains(key)) << "sample of " << c.name << " lacks " << key;
        const nlohmann::json& value = sample[key];
        const bool startState = row.startWhenAbsent.count(key) != 0;

        nlohmann::json without = sample;
        without.erase(key);
        nlohmann::json nulled = sample;
        nulled[key] = nullptr;
        const std::string absent = read(without);
        EXPECT_EQ(absent, read(nulled)) << "an absent key reads as null";

        if (startState) {
            EXPECT_EQ(absent, "");
            nlohmann::json out;
            ASSERT_NO_THROW(out = c.readThenWrite(sample, without));
            if (out.contains(key) && fresh.contains(key)) {
                EXPECT_EQ(out[key], fresh[key]) << "the member starts afresh";
            }
        } else if (value.is_object()) {
            EXPECT_EQ(absent, indexOnNonObjectText(nlohmann::json()));
        } else {
            EXPECT_EQ(absent, wrongKindText(value, nlohmann::json()));
        }

        nlohmann::json wrong = sample;
        if (value.is_object()) {
            wrong[key] = "x";
            EXPECT_EQ(read(wrong), startState ? "" : indexOnNonObjectText(wrong[key]));
        } else if (!value.is_null()) {
            wrong[key] = wrongKindFor(value);
            EXPECT_EQ(read(wrong), wrongKindText(value, wrong[key]));
        }
    }

    checkNonObjectSources(c, sample, !required.empty());
    // Beyond the common malformed values: a broken JSON text and a list of flags.
    checkMalformedValues(c, sample, {"{", nlohmann::json::parse("[true]")});
}

inline void checkNullCase(const NullCase& row)
{
    checkRecord(row.record);
    checkNullFamily(row);
    if (row.checkWriter)
        row.checkWriter();
}

// Every row: checkNullCase, then the row's sample read and written back unchanged.
template <class Rows> void checkNullTable(const Rows& rows)
{
    for (const NullCase& row : rows) {
        checkNullCase(row);
        checkRoundTrip(row.record);
    }
}

} // namespace testsupport
