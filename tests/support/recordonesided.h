#pragma once

// Table rows for records that have only a reader or only a writer, in the style of
// recordnullcheck.h.
//
// A reader-only record has no writer to show what it read, so its row gives a view: a function
// that turns the record into JSON under the keys it is read from. With it the row runs the same
// checks as a nullCase row (start state, required keys absent / null / of another kind,
// optional keys left alone, sources that are no object, malformed values):
//
//     testsupport::readerCase<ns::FontPath>("FontPath",
//         [](const ns::FontPath& r) { return json {{"fontPath", r.fontPath}}; },
//         {"fontPath"}, {"fontPath"}, {});
//
// A writer-only record is checked for the keys a default record writes and for what its writer
// does with null, object and array targets:
//
//     testsupport::writerCase<ns::AttachedsInfo>("AttachedsInfo", {"dir", "type"});

#include "recordnullcheck.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <set>
#include <string>
#include <utility>

namespace testsupport {

template <class T, class View>
NullCase readerCase(std::string name, View view, std::set<std::string> keys,
    std::set<std::string> required, std::set<std::string> optional,
    std::set<std::string> startWhenAbsent = {}, const nlohmann::json& patch = nullptr)
{
    NullCase row;
    row.record = sampled(viewedCase<T>(std::move(name), std::move(view), std::move(keys),
                             std::move(required), std::move(optional)),
        patch);
    row.startWhenAbsent = std::move(startWhenAbsent);
    return row;
}

struct WriterCase {
    std::string name;
    std::set<std::string> written;
    std::function<nlohmann::json()> writeDefault;
    std::function<void()> checkTargets;
};

template <class T> WriterCase writerCase(std::string name, std::set<std::string> written)
{
    WriterCase c;
    c.name = name;
    c.written = std::move(written);
    c.writeDefault = [] { return testsupport::written(T {}); };
    c.checkTargets = [name] { checkWriterTargets<T>(name.c_str()); };
    return c;
}

inline void checkWriterCase(const WriterCase& c)
{
    SCOPED_TRACE(c.name);
    const nlohmann::json written = c.writeDefault();
    ASSERT_TRUE(written.is_object());
    EXPECT_EQ(keySet(written), c.written) << "keys written by a default " << c.name;
    c.checkTargets();
}

} // namespace testsupport
