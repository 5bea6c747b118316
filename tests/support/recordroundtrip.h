#pragma once

// Round trips and small helpers for record tables (recordcheck.h, recordfailures.h); the
// reading and writing helpers (writtenText, readText, ...) are in recordio.h.
//
// checkRoundTrip reads a row's sample into a fresh record and writes it again: for a record
// whose reader and writer share their keys the result is the sample itself. Rows built with
// sampledCase carry a sample whose every scalar differs from the start values, so a member that
// is read from one key and written to another, or not read at all, shows up here.
//
// checkTable runs, for every row, checkRecord, checkRoundTrip and (for records whose absent
// required keys fail with 403) checkFailureTexts.

#include "recordcheck.h"
#include "recordfailures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>

namespace testsupport {

inline void checkRoundTrip(const RecordCase& c, const nlohmann::json& expected = nullptr)
{
    SCOPED_TRACE(c.name);
    const nlohmann::json sample = c.sampleOrDefault();
    nlohmann::json out;
    ASSERT_NO_THROW(out = c.readThenWrite(nullptr, sample));
    EXPECT_EQ(out, expected.is_null() ? sample : expected) << "read back from " << sample.dump();
}

enum class Absent { fails, readsNull };

template <class Rows> void checkTable(const Rows& rows, Absent absent = Absent::fails)
{
    for (const RecordCase& c : rows) {
        checkRecord(c);
        checkRoundTrip(c);
        if (absent == Absent::fails)
            checkFailureTexts(c);
    }
}

// What a start-state T writes, every scalar changed (sampleFrom): a list element for patches.
template <class T> nlohmann::json sampleOf(const nlohmann::json& patch = nullptr)
{
    return sampleFrom(written(T {}), patch);
}

} // namespace testsupport
